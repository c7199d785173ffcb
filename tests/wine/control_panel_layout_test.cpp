// The live windows of the control panel's dialogs against their tables:
// every control's id, class, style, text and rectangle in dialog units,
// and each dialog's caption, size and font.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/wine/control_panel_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {

// One expected child window. The rows are compared by position, not looked up by id, which is why
// several may share the id -1.
struct ControlRow {
    int id;  // -1: no id of its own
    const char* className;
    // Only the bits in styleMask are compared, and style must lie within them; a bit of style
    // outside the mask could never match.
    DWORD styleMask, style;
    const char* text;  // null: not compared (icons)
    RECT units;        // x, y, w, h in dialog units
    // Selects how the rectangle is compared: Plain exactly, Icon by its top left corner, Link by
    // its centre and top.
    enum Kind { Plain, Icon, Link } kind;
};

struct DialogTable {
    const char* caption;
    // The size of the client area in dialog units, without caption and frame.
    int width, height;
    const char* fontFace;  // 8 pt
    // Listed in the z-order of the children. A row added or removed in the middle shifts every
    // later comparison.
    std::vector<ControlRow> controls;
};

// Dialog units of a dialog in the table's font, worked out here as the
// dialog manager does (the dialog's own memory is not ours to ask): the
// average width of the 52 letters and the font's height. A dialog in
// another font gets other rectangles.
struct DialogUnits {
    int baseX = 0, baseY = 0;
    explicit DialogUnits(const char* face) {
        HDC dc = GetDC(nullptr);
        // A negative height asks for the character height. Eight points at 96 DPI are 8 * 96 / 72
        // = 10.67, rounded to 11; at 144 DPI they are 16.
        HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                 FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, face);
        HGDIOBJ old = SelectObject(dc, font);
        static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent = {};
        GetTextExtentPoint32A(dc, kLetters, 52, &extent);
        TEXTMETRICA metrics = {};
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
        // Divides the extent by 52 with rounding, in two steps: an extent of 338 gives 338 / 26 =
        // 13, then (13 + 1) / 2 = 7, where plain division would give 6.
        baseX = (extent.cx / 26 + 1) / 2;
        baseY = metrics.tmHeight;
    }
    // (x, y, w, h) in dialog units to a rectangle in pixels.
    RECT Map(RECT r) const {
        const int x = MulDiv(r.left, baseX, 4), y = MulDiv(r.top, baseY, 8);
        return {x, y, x + MulDiv(r.right, baseX, 4), y + MulDiv(r.bottom, baseY, 8)};
    }
};

namespace {

constexpr DWORD kButtonType = 0x0F;
constexpr DWORD kStaticType = SS_TYPEMASK;
// Each of these list view bits is also set in the row that uses the mask, so the test demands all
// of them. LVS_TYPEMASK covers the view type, which must be LVS_REPORT.
const DWORD kListStyle = LVS_TYPEMASK | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING | LVS_NOCOLUMNHEADER;

ControlRow Group(const char* text, int x, int y, int w, int h) {
    return {-1, "Button", kButtonType, BS_GROUPBOX, text, {x, y, w, h}, ControlRow::Plain};
}
// A static control with SS_ICON takes the size of its icon, so w and h are not compared; the null
// text is skipped too.
ControlRow IconAt(int x, int y, int w, int h) {
    return {-1, "Static", kStaticType, SS_ICON, nullptr, {x, y, w, h}, ControlRow::Icon};
}
ControlRow Text(int id, DWORD align, const char* text, int x, int y, int w, int h) {
    return {id, "Static", kStaticType, align, text, {x, y, w, h}, ControlRow::Plain};
}
ControlRow Button(int id, DWORD type, const char* text, int x, int y, int w, int h) {
    return {id, "Button", kButtonType, type, text, {x, y, w, h}, ControlRow::Plain};
}
// The row describes the link window that has replaced its placeholder. The empty text is never
// compared, and only the tab stop and visibility bits of the style are.
ControlRow LinkAt(int id, int x, int y, int w, int h) {
    return {id, "CHyperlinkWnd", WS_TABSTOP | WS_VISIBLE, WS_TABSTOP | WS_VISIBLE, "", {x, y, w, h},
            ControlRow::Link};
}

// The degree sign is split from the letter after it because a hex escape takes in every hex digit
// that follows, and both C and F are hex digits.
const DialogTable kMainDialog = {
    "Verdigrove", 269, 273, "MS Shell Dlg",
    {
        Group("Information", 7, 5, 255, 51),
        IconAt(19, 22, 20, 20),
        Text(1009, SS_CENTER, "Verdigrove V1.8.2", 70, 17, 100, 8),
        Text(1010, SS_CENTER, "\xA9 2026 Verdigrove", 70, 28, 100, 8),
        LinkAt(1011, 70, 38, 100, 9),
        Button(9, BS_PUSHBUTTON, "Help", 204, 16, 50, 14),
        Button(6, BS_PUSHBUTTON, "About", 204, 34, 50, 14),
        Group("Options", 7, 63, 255, 65),
        Button(1004, BS_AUTOCHECKBOX, "Automatically start with Windows", 16, 77, 132, 10),
        Button(1002, BS_AUTOCHECKBOX, "Only use idle CPU time", 15, 91, 96, 10),
        Button(1005, BS_AUTOCHECKBOX, "Follow screen mode", 156, 77, 90, 10),
        Button(1003, BS_AUTOCHECKBOX, "Compatibility mode", 156, 91, 90, 10),
        Text(-1, SS_LEFT, "Temperature unit:", 15, 109, 70, 8),
        Button(1007, BS_AUTORADIOBUTTON, "Centigrade \xB0" "C", 88, 109, 64, 10),
        Button(1008, BS_AUTORADIOBUTTON, "Fahrenheit \xB0" "F", 156, 109, 64, 10),
        Group("Available Plants", 7, 135, 255, 112),
        {1024, "SysListView32", kListStyle,
         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING | LVS_NOCOLUMNHEADER, "",
         {16, 149, 179, 90}, ControlRow::Plain},
        Button(3, BS_PUSHBUTTON, "Add...", 204, 149, 50, 14),
        Button(4, BS_PUSHBUTTON, "Delete", 204, 168, 50, 14),
        Button(7, BS_PUSHBUTTON, "Quit", 7, 253, 50, 14),
        Button(1, BS_DEFPUSHBUTTON, "OK", 158, 253, 50, 14),
        Button(2, BS_PUSHBUTTON, "Cancel", 212, 253, 50, 14),
    }};

// Ids need only be unique within a dialog: 9, 1 and 1009 occur in the main dialog as well, while
// 1108 is found only here.
const DialogTable kAboutBox = {
    "About", 191, 146, "MS Sans Serif",
    {
        Group("Product information", 5, 2, 181, 51),
        IconAt(14, 16, 20, 20),
        IconAt(155, 16, 20, 20),
        Text(1009, SS_CENTER, "Verdigrove V1.8.2", 38, 16, 115, 9),
        Text(-1, SS_CENTER, "\xA9 2026 Verdigrove", 38, 27, 115, 9),
        LinkAt(1108, 38, 37, 115, 11),
        Button(9, BS_PUSHBUTTON, "Help", 5, 127, 32, 14),
        Button(1, BS_DEFPUSHBUTTON, "OK", 137, 127, 50, 14),
    }};

}  // namespace

// Has external linkage, unlike the two tables above, because the desktop checks compare their live
// warning with it. The table is built at the first call and the reference stays valid afterwards.
const DialogTable& ActiveDesktopWarningTable() {
    static const DialogTable table = {
        "Verdigrove", 207, 81, "MS Sans Serif",
        {
            IconAt(5, 5, 21, 20),
            Text(1009, SS_LEFT, "Active Desktop:", 35, 5, 130, 10),
            Text(-1, SS_LEFT,
                 "Your desktop is configured to display web items. Verdigrove will not be displayed in this "
                 "mode! Please turn off the Active Desktop to display your plants. For help, please read the "
                 "section \"Troubleshooting\" of the documentation.",
                 35, 15, 164, 42),
            Button(1007, BS_AUTOCHECKBOX, "Don't show this message again", 12, 62, 115, 10),
            Button(1, BS_DEFPUSHBUTTON, "OK", 150, 60, 50, 14),
        }};
    return table;
}

// Shares the ids 1009, 1007 and 1 with the other warning, so a test has to tell the two apart by
// the heading text.
const DialogTable& ColourWarningTable() {
    static const DialogTable table = {
        "Verdigrove", 197, 73, "MS Shell Dlg",
        {
            IconAt(5, 5, 20, 20),
            Text(1009, SS_LEFT, "Color warning:", 35, 5, 130, 10),
            Text(-1, SS_LEFT,
                 "Verdigrove requires at least 65 thousand colors to work correctly. Please change your "
                 "display settings to \"High Color\" or \"True Color\".",
                 35, 15, 155, 34),
            Button(1007, BS_AUTOCHECKBOX, "Don't show this message again", 12, 56, 125, 10),
            Button(1, BS_DEFPUSHBUTTON, "OK", 140, 54, 50, 14),
        }};
    return table;
}

// Compares a live dialog with its table; the children in their order.
void ExpectDialogMatches(HWND dialog, const DialogTable& table) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(dialog), table.caption);
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    // WS_CAPTION consists of two bits, so the masked style is compared for equality; a plain
    // nonzero test would accept either one.
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), LONG(WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0) << "modal frame";

    const DialogUnits units(table.fontFace);
    // A base of 0 would shrink the expected rectangles to nothing, so the comparison stops here.
    ASSERT_GT(units.baseX, 0);
    const RECT size = units.Map({0, 0, table.width, table.height});
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    size_t row = 0;
    // Walks the siblings from the top of the z-order down, which is the order in which the
    // dialog's controls were created. The link has to sit in its placeholder's position, or the
    // rows after it would be matched with the wrong windows.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++row) {
        // Checked before the row is used, so an extra control ends the comparison instead of
        // reading past the table.
        ASSERT_LT(row, table.controls.size()) << "more controls than the table";
        const ControlRow& c = table.controls[row];
        SCOPED_TRACE(::testing::Message() << "row " << row << ", id " << c.id);
        char className[64] = {};
        GetClassNameA(child, className, sizeof className);
        EXPECT_STREQ(className, c.className);
        // Only the low 16 bits count: -1 becomes 0xFFFF whether the window reports its id as 65535
        // or as -1.
        EXPECT_EQ(GetDlgCtrlID(child) & 0xFFFF, c.id & 0xFFFF);
        EXPECT_EQ(DWORD(GetWindowLongA(child, GWL_STYLE)) & c.styleMask, c.style);
        if (c.text && c.kind != ControlRow::Link) {
            EXPECT_EQ(WindowText(child), c.text);
        }

        const RECT expected = units.Map(c.units);
        const RECT actual = RectInParent(child);
        if (c.kind == ControlRow::Link) {
            // Centred over the placeholder's area, at its top.
            EXPECT_NEAR((actual.left + actual.right) / 2.0, (expected.left + expected.right) / 2.0, 2.0);
            EXPECT_EQ(actual.top, expected.top);
            // The link's width follows its text and font, so only a lower bound is set, enough to
            // catch a window that was never sized.
            EXPECT_GT(actual.right - actual.left, 20);
        } else if (c.kind == ControlRow::Icon) {
            EXPECT_EQ(actual.left, expected.left);
            EXPECT_EQ(actual.top, expected.top);
        } else {
            EXPECT_EQ(actual, expected);
        }
    }
    // After the loop row equals the number of children, so a smaller value than the table's size
    // means controls are missing.
    EXPECT_EQ(row, table.controls.size()) << "fewer controls than the table";
}

namespace {

class ControlPanelLayout : public ControlPanelTest {};

TEST_F(ControlPanelLayout, MainDialogMatchesItsTable) {
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    // Having the handle does not mean that the dialog is on the screen yet, so its visibility is
    // polled.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000));
    ExpectDialogMatches(dialog, kMainDialog);
    SettleWindow(dialog);
    TakeScreenshot("control_panel_main_dialog");
}

TEST_F(ControlPanelLayout, AboutBoxMatchesItsTableAndIsOwnedByTheMainDialog) {
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    // Posted, because a sent command would hold this thread for as long as its handler runs, and
    // the test has to go on and work with the box.
    PostMessageA(dialog, WM_COMMAND, 6, 0);
    // The main dialog has no control 1108, so this id cannot match it by mistake.
    HWND about = panel.WaitDialogWith(1108, nullptr);
    ASSERT_NE(about, nullptr) << "no About box";
    EXPECT_EQ(GetWindow(about, GW_OWNER), dialog);
    ExpectDialogMatches(about, kAboutBox);
    SettleWindow(about);
    TakeScreenshot("control_panel_about_box");
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    // The OK command was only posted, so the box may take a moment to go.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }, 10000));
}

}  // namespace
}  // namespace vgtest
