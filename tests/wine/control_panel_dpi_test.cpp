// The control panel at the screen's DPI (Wine's LogPixels: 96 in the main
// bench, 144 in the bench of dialog_dpi_144): the real Verdigrove.exe shows
// every control inside its dialog; its dialogs made here from its resources
// show every text inside its control in the panel's fonts. Wine
// has one DPI for every monitor and never sends WM_DPICHANGED, so the move
// to a monitor of another DPI is the message sent by the test with a new
// DPI and rectangle, as Windows sends it: what the dialogs do with it is
// shown, not that Windows sends it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/win32/dialog_helpers.h"
#include "common/win32/dpi.h"
#include "resources/verdigrove_ids.h"
#include "tests/wine/control_panel_support.h"
#include "tests/wine/dpi_support.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

// --- the control panel --------------------------------------------------------------------

// Memory at the same address here and in the panel's process, so that a
// message's RECT is found whether Wine carries it across or not.
class SharedAddress {
public:
    SharedAddress(HANDLE process, const RECT& rect) : process_(process) {
        // Tried from the top of the address space down and from the bottom up.
        for (DWORD order : {DWORD(MEM_TOP_DOWN), DWORD(0)}) {
            std::vector<void*> taken;
            for (int attempt = 0; attempt < 64 && !there_; attempt++) {
                here_ = VirtualAlloc(nullptr, 65536, MEM_COMMIT | MEM_RESERVE | order, PAGE_READWRITE);
                if (!here_) break;
                there_ = VirtualAllocEx(process, here_, 65536, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
                if (!there_) {
                    taken.push_back(here_);  // kept until the end, so the next try is elsewhere
                    here_ = nullptr;
                }
            }
            for (void* p : taken) VirtualFree(p, 0, MEM_RELEASE);
            if (there_) break;
        }
        if (!there_) return;
        *static_cast<RECT*>(here_) = rect;
        WriteProcessMemory(process, there_, &rect, sizeof rect, nullptr);
    }
    ~SharedAddress() {
        if (here_) VirtualFree(here_, 0, MEM_RELEASE);
        if (there_) VirtualFreeEx(process_, there_, 0, MEM_RELEASE);
    }
    LPARAM Address() const { return LPARAM(here_); }

private:
    HANDLE process_;
    void* there_ = nullptr;
    void* here_ = nullptr;
};

class ControlPanelDpi : public ControlPanelTest {
protected:
    void SetUp() override {
        BecomeDpiAware();
        ControlPanelTest::SetUp();
        dpi_ = ScreenDpi();
    }
    UINT dpi_ = 96;
};

// The live panel: its controls inside the dialog, its link inside its
// place; the screenshot shows the rest.
TEST_F(ControlPanelDpi, MainDialogShowsEverythingAtTheScreensDpi) {
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    SettleWindow(dialog);
    ExpectChildrenInside(dialog, "main dialog");
    PumpFor(300);
    TakeScreenshot(DpiName("control-panel", dpi_).c_str());
}

// Moved to a monitor of half again the DPI: the suggested rectangle taken,
// every control scaled with it, nothing outside; and back again exactly.
TEST_F(ControlPanelDpi, MainDialogFollowsAMoveToAMonitorOfAnotherDpi) {
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    SettleWindow(dialog);
    RECT before;
    GetWindowRect(dialog, &before);
    std::vector<HWND> controls;
    std::vector<RECT> rects;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back(child);
        rects.push_back(RectInParent(child));
    }
    const UINT to = dpi_ * 3 / 2;
    const RECT suggested = {0, 0, MulDiv(before.right - before.left, int(to), int(dpi_)),
                            MulDiv(before.bottom - before.top, int(to), int(dpi_))};
    {
        SharedAddress place(panel.info.hProcess, suggested);
        ASSERT_NE(place.Address(), 0);
        DWORD_PTR answer = 0;
        ASSERT_TRUE(SendMessageTimeoutA(dialog, WM_DPICHANGED, MAKEWPARAM(to, to), place.Address(), SMTO_ABORTIFHUNG,
                                        10000, &answer));
    }
    SettleWindow(dialog);
    RECT after;
    GetWindowRect(dialog, &after);
    EXPECT_EQ(Describe(after), Describe(suggested));
    for (size_t i = 0; i < controls.size(); i++) {
        const RECT r = RectInParent(controls[i]);
        const RECT& was = rects[i];
        if (GetDlgCtrlID(controls[i]) == IDC_MAIN_LINK) continue;  // sized by its text, below
        EXPECT_LE(std::abs(r.left - MulDiv(was.left, int(to), int(dpi_))), 1) << GetDlgCtrlID(controls[i]);
        EXPECT_LE(std::abs(r.bottom - MulDiv(was.bottom, int(to), int(dpi_))), 1) << GetDlgCtrlID(controls[i]);
    }
    ExpectChildrenInside(dialog, "main dialog moved");
    PumpFor(300);
    TakeScreenshot(DpiName("control-panel-moved-to", to).c_str());

    {
        SharedAddress place(panel.info.hProcess, before);
        DWORD_PTR answer = 0;
        ASSERT_TRUE(SendMessageTimeoutA(dialog, WM_DPICHANGED, MAKEWPARAM(dpi_, dpi_), place.Address(),
                                        SMTO_ABORTIFHUNG, 10000, &answer));
    }
    SettleWindow(dialog);
    GetWindowRect(dialog, &after);
    EXPECT_EQ(Describe(after), Describe(before));
    for (size_t i = 0; i < controls.size(); i++)
        EXPECT_EQ(Describe(RectInParent(controls[i])), Describe(rects[i])) << "control " << GetDlgCtrlID(controls[i]);
}

// Fonts live in their process, so the texts are measured on the panel's
// dialogs made here from Verdigrove.exe's resources with the panel's bold
// font (the message font for the DPI, weight 700) where the panel gives it,
// at the screen's DPI and scaled by the panel's layout to half again.
class ControlPanelDialogsDpi : public ::testing::TestWithParam<int> {};

INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_P(ControlPanelDialogsDpi, TextsFitAtTheScreensDpiAndAfterAMove) {
    BecomeDpiAware();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HMODULE module = LoadLibraryExA((EnvPath("VG_INSTALL_DIR") + "\\Verdigrove.exe").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const UINT dpi = ScreenDpi();
    LOGFONTA bold = {};
    ASSERT_TRUE(vg::MessageFontForDpi(&bold, dpi));
    bold.lfWeight = FW_BOLD;
    HFONT font = CreateFontIndirectA(&bold);
    HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(GetParam()), nullptr, Quiet, 0);
    ASSERT_NE(dialog, nullptr);
    vg::ApplyBoldFont(dialog, font);
    if (HWND version = GetDlgItem(dialog, IDC_VERSION)) SendMessageA(version, WM_SETFONT, WPARAM(font), FALSE);
    if (HWND heading = GetDlgItem(dialog, IDC_WARNING_HEADING)) SendMessageA(heading, WM_SETFONT, WPARAM(font), FALSE);
    const std::string what = "dialog " + std::to_string(GetParam());
    ExpectTextsFit(dialog, what + " at " + std::to_string(dpi));
    ExpectChildrenInside(dialog, what);
    EXPECT_EQ(FontOf(dialog).lfHeight, TemplateFontHeight(dpi)) << what;

    std::vector<std::pair<HWND, LONG>> heights;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        heights.emplace_back(child, FontOf(child).lfHeight);
    vg::DialogDpiLayout layout;
    layout.Capture(dialog, dpi);
    const UINT to = dpi * 3 / 2;
    ASSERT_TRUE(layout.Apply(to, nullptr));
    ExpectTextsFit(dialog, what + " moved to " + std::to_string(to));
    ExpectChildrenInside(dialog, what + " moved");
    for (const auto& [child, height] : heights)
        EXPECT_EQ(FontOf(child).lfHeight, vg::ScaleFontHeight(height, to, dpi)) << what << " control " << GetDlgCtrlID(child);
    DestroyWindow(dialog);
    layout.Reset();
    DeleteObject(font);
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ControlPanelDialogsDpi,
                         ::testing::Values(IDD_MAIN, IDD_ABOUT, IDD_ACTIVE_DESKTOP_WARNING, IDD_COLOR_WARNING));

}  // namespace
}  // namespace vgtest
