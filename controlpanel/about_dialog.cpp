// The About box (resource 114): product name, version and the link to the
// maker's web site; Help opens the documentation.
#include "common/win32/dialog_helpers.h"
#include "common/win32/dpi.h"
#include "controlpanel/hyperlink.h"
#include "controlpanel/panel.h"
#include "resources/verdigrove_ids.h"

namespace vg {

namespace {

// Shared by the dialog's messages; WM_DESTROY clears both for the next opening.
Hyperlink aboutLink;
DialogDpiLayout aboutLayout;

INT_PTR OnInitDialog(HWND dialog) {
    ApplyBoldFont(dialog, panel.boldFont);
    SetFocus(dialog);
    aboutLink.Attach(dialog, IDC_ABOUT_LINK, kMakerWebAddress);
    SendDlgItemMessageA(dialog, IDC_VERSION, WM_SETFONT, WPARAM(panel.boldFont), FALSE);
    TakeOverDialogScaling(dialog);
    // Captured last, so that the bold fonts given above are noted and scaled too.
    aboutLayout.Capture(dialog, WindowDpi(dialog));
    // FALSE keeps the focus set above; TRUE would let the dialog manager give it to the first
    // control.
    return FALSE;
}

INT_PTR OnCommand(HWND dialog, int command) {
    switch (command) {
    case IDC_HELP_BUTTON:
        OpenGuide(dialog);
        return TRUE;
    case IDOK:
    case IDCANCEL:
        EndDialog(dialog, command);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_HELP:
        // F1 takes the same way as the Help button, through OnCommand.
        SendMessageA(dialog, WM_COMMAND, IDC_HELP_BUTTON, 0);
        return TRUE;
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam));
    case WM_DESTROY:
        aboutLink.Detach();
        aboutLayout.Reset();
        return FALSE;
    case WM_DPICHANGED:
        // OnInitDialog has already captured the layout, so this only scales it.
        return OnDialogDpiChanged(aboutLayout, dialog, wParam, lParam);
    case WM_CTLCOLORSTATIC:
        // Passed back to the static itself, so that a control with its own procedure can choose
        // its colours. The brush it answers with is returned directly, as dialogs do for this
        // message.
        return INT_PTR(SendMessageA(HWND(lParam), WM_CTLCOLORSTATIC, wParam, lParam));
    default:
        return FALSE;
    }
}

}  // namespace

void ShowAboutBox() {
    DialogBoxParamA(panel.instance, MAKEINTRESOURCEA(IDD_ABOUT), panel.mainDialog, AboutProc, 0);
}

}  // namespace vg
