// The link to the maker's web site in the main dialog and the About box:
// its size and place, the hand cursor, opening the address by a click or
// the space bar only while it has the focus, the focus rectangle, and a
// fresh link window for each opening of the About box.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/wine/control_panel_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

constexpr const char* kAddress = "http://www.verdigrove.example/";
constexpr const char* kLinkText = "www.verdigrove.example";

HWND FocusOf(HWND dialog) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    return info.hwndFocus;
}

// Black (or nearly: the dots are drawn by inverting) pixels on the top row
// of the link: the focus rectangle. The text is blue and does not reach it.
bool FocusRectangleShown(HWND link) {
    RECT r;
    GetWindowRect(link, &r);
    const int width = r.right - r.left;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP row = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, row);
    BitBlt(memory, 0, 0, width, 1, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    bool black = false;
    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    for (int x = 0; x < width && !black; x++) {
        const uint32_t p = pixels[x];
        black = (p & 0xFF) < 64 && ((p >> 8) & 0xFF) < 64 && ((p >> 16) & 0xFF) < 64;
    }
    SelectObject(memory, old);
    DeleteObject(row);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return black;
}

class ControlPanelLink : public ControlPanelTest {
protected:
    void SetUp() override {
        ControlPanelTest::SetUp();
        ASSERT_TRUE(browser.ok);
        ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
        dialog = panel.WaitMainDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000));
        link = GetDlgItem(dialog, 1011);
        ASSERT_NE(link, nullptr);
        SetForegroundWindow(dialog);
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }, 10000));
    }
    // Settles the panel, then tells how many times the address was opened.
    size_t Opened() {
        SettleWindow(dialog);
        size_t n = 0;
        for (const std::string& line : browser.Starts()) n += line.find(kAddress) != std::string::npos;
        return n;
    }
    RecordingBrowser browser;
    PanelProcess panel;
    HWND dialog = nullptr, link = nullptr;
};

TEST_F(ControlPanelLink, IsAsLargeAsItsTextAndHasACursorOfItsOwn) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "Times New Roman");
    HGDIOBJ old = SelectObject(dc, font);
    RECT text = {0, 0, 0, 0};
    DrawTextA(dc, kLinkText, -1, &text, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    const RECT r = RectInParent(link);
    EXPECT_EQ(r.right - r.left, text.right + 4);
    EXPECT_EQ(r.bottom - r.top, text.bottom + 2);

    RECT onScreen;
    GetWindowRect(link, &onScreen);
    SetCursorPos((onScreen.left + onScreen.right) / 2, (onScreen.top + onScreen.bottom) / 2);
    CURSORINFO cursor = {};
    cursor.cbSize = sizeof cursor;
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_TRUE(WaitUntil(
        [&] {
            // A small move makes the window under the mouse set its cursor.
            mouse_event(MOUSEEVENTF_MOVE, 1, 0, 0, 0);
            GetCursorInfo(&cursor);
            return cursor.hCursor && cursor.hCursor != arrow;
        },
        10000));
}

TEST_F(ControlPanelLink, AClickOpensTheAddressOnce) {
    ClickAt(link);
    ASSERT_TRUE(browser.WaitStarts(1));
    EXPECT_EQ(Opened(), 1u);
    EXPECT_EQ(FocusOf(dialog), link) << "the press gave it the focus";
}

TEST_F(ControlPanelLink, AReleaseWithoutTheFocusOpensNothing) {
    ASSERT_NE(FocusOf(dialog), link);
    RECT r;
    GetClientRect(link, &r);
    PostMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
    EXPECT_EQ(Opened(), 0u);
    // With the focus the same release opens it: the one start above is this.
    ClickAt(link);
    ASSERT_TRUE(browser.WaitStarts(1));
    EXPECT_EQ(Opened(), 1u);
}

TEST_F(ControlPanelLink, TabShowsTheFocusRectangleAndOnlyTheSpaceBarOpens) {
    SettleWindow(dialog);
    EXPECT_FALSE(FocusRectangleShown(link));
    for (int presses = 0; presses < 30 && FocusOf(dialog) != link; presses++) {
        HWND before = FocusOf(dialog);
        PressKey(VK_TAB);
        WaitUntil([&] { return FocusOf(dialog) != before; }, 5000);
    }
    ASSERT_EQ(FocusOf(dialog), link) << "Tab does not reach the link";
    SettleWindow(dialog);
    EXPECT_TRUE(WaitUntil([&] { return FocusRectangleShown(link); }, 5000));
    TakeScreenshot("control_panel_link_focused");

    PressKey('A');
    PressKey('X');
    EXPECT_EQ(Opened(), 0u) << "other keys do nothing";
    ASSERT_EQ(FocusOf(dialog), link);
    PressKey(VK_SPACE);
    ASSERT_TRUE(browser.WaitStarts(1));
    EXPECT_EQ(Opened(), 1u);
}

TEST_F(ControlPanelLink, EachAboutBoxGetsAFreshLink) {
    HWND firstLink = nullptr;
    RECT firstPlace = {};
    for (int opening = 0; opening < 2; opening++) {
        PostMessageA(dialog, WM_COMMAND, 6, 0);
        HWND about = panel.WaitDialogWith(1108, nullptr);
        ASSERT_NE(about, nullptr) << "opening " << opening;
        HWND aboutLink = GetDlgItem(about, 1108);
        char className[32] = {};
        GetClassNameA(aboutLink, className, sizeof className);
        EXPECT_STREQ(className, "CHyperlinkWnd");
        if (opening == 0) {
            firstLink = aboutLink;
            firstPlace = RectInParent(aboutLink);
        } else {
            EXPECT_FALSE(IsWindow(firstLink)) << "the first link went with its box";
            EXPECT_EQ(RectInParent(aboutLink), firstPlace);
        }
        PostMessageA(about, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about); }, 10000));
    }
}

}  // namespace
}  // namespace vgtest
