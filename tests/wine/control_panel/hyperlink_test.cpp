// The link window in this process, over placeholders of its own: size and
// place for short and long texts, its place in the tab order, attaching
// again and detaching, and the hand cursor of its class.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "controlpanel/hyperlink.h"

namespace {

constexpr int kPlaceholderId = 1011;
const RECT kPlaceholder = {70, 40, 270, 58};  // x from 70, 200 wide, 18 high

// Each test gets a real, visible parent window, because attaching a link means finding a control
// by its id, reading its rectangle and taking its place among its siblings. The parent's children
// are built in a fixed order, which the tab order check relies on.
class HyperlinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = CreateWindowExA(0, "Static", "parent", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        // New child windows go to the bottom of the z-order, which is also the tab order. Created
        // first, this button ends up directly ahead of whatever Placeholder adds.
        before = CreateWindowExA(0, "Button", "before", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 20, parent,
                                 HMENU(INT_PTR(1)), nullptr, nullptr);
    }
    // Destroying the parent destroys its child windows with it. The link objects are locals of the
    // test bodies, so they are gone before this runs.
    void TearDown() override { DestroyWindow(parent); }

    HWND Placeholder(const std::string& text) {
        HWND p = CreateWindowExA(0, "Static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, kPlaceholder.left,
                                 kPlaceholder.top, kPlaceholder.right - kPlaceholder.left,
                                 kPlaceholder.bottom - kPlaceholder.top, parent, HMENU(INT_PTR(kPlaceholderId)),
                                 nullptr, nullptr);
        // A button behind the placeholder gives the order before, placeholder, after. A link that
        // was merely appended would follow this button and fail the GW_HWNDPREV check.
        CreateWindowExA(0, "Button", "after", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 100, 50, 20, parent,
                        HMENU(INT_PTR(2)), nullptr, nullptr);
        return p;
    }
    static RECT InParent(HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        // A count of 2 makes the call treat the RECT as its two corner points; a null source
        // window means they start as screen coordinates.
        MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static SIZE TextSize(const std::string& text) {
        HDC dc = GetDC(nullptr);
        // The positive 16 asks for a cell height, not a character height, and the one TRUE is the
        // underline flag. The expected sizes hold only while this font equals the one the link
        // measures with.
        HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "Times New Roman");
        HGDIOBJ old = SelectObject(dc, font);
        RECT r = {0, 0, 0, 0};
        // DT_CALCRECT measures without drawing. DT_NOPREFIX counts an ampersand as a character;
        // without it "plants & pots" would measure too narrow.
        DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX | DT_CALCRECT);
        // A font must not be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
        return {r.right, r.bottom};
    }

    HWND parent = nullptr, before = nullptr;
};

struct TextCase {
    const char* name;
    std::string text;
};

class HyperlinkPlace : public HyperlinkTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HyperlinkPlace, CentredOverThePlaceholderAndAsLargeAsItsText) {
    const std::string& text = GetParam().text;
    HWND placeholder = Placeholder(text);
    vg::Hyperlink link;
    ASSERT_TRUE(link.Attach(parent, kPlaceholderId, "http://www.verdigrove.example/"));
    EXPECT_FALSE(IsWindow(placeholder));
    HWND window = link.Window();
    ASSERT_NE(window, nullptr);
    // The link answers to the placeholder's id, so code that looks the control up by id finds the
    // link after the swap.
    EXPECT_EQ(GetDlgItem(parent, kPlaceholderId), window);
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_TABSTOP, 0);

    const SIZE size = TextSize(text);
    const RECT r = InParent(window);
    // The window is the text plus a fixed margin of 4 across and 2 down: a text measuring 150 by
    // 16 needs a window of 154 by 18.
    EXPECT_EQ(r.right - r.left, size.cx + 4);
    EXPECT_EQ(r.bottom - r.top, size.cy + 2);
    EXPECT_EQ(r.top, kPlaceholder.top);
    // The placeholder's centre is (70 + 270) / 2 = 170, so centres from 168 to 172 pass; the slack
    // absorbs the rounding when a width is halved.
    EXPECT_NEAR((r.left + r.right) / 2.0, (kPlaceholder.left + kPlaceholder.right) / 2.0, 2.0);
    // A text wider than 200 pixels must stick out on both sides, left of 70 and right of 270,
    // rather than grow to the right alone.
    if (size.cx > kPlaceholder.right - kPlaceholder.left) {
        EXPECT_LT(r.left, kPlaceholder.left);
        EXPECT_GT(r.right, kPlaceholder.right);
    }
    // It takes the placeholder's place in the tab order.
    EXPECT_EQ(GetWindow(window, GW_HWNDPREV), before);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HyperlinkPlace,
    ::testing::Values(TextCase{"Short", "www.verdigrove.example"},
                      TextCase{"LongerThanThePlaceholder",
                               "www.verdigrove.example/a/rather/long/address/for/one/line.htm"},
                      TextCase{"Ampersand", "plants & pots"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST_F(HyperlinkTest, AttachingAgainReplacesTheWindowAndDetachRemovesIt) {
    Placeholder("www.verdigrove.example");
    vg::Hyperlink link;
    ASSERT_TRUE(link.Attach(parent, kPlaceholderId, "http://www.verdigrove.example/"));
    HWND first = link.Window();
    // The first link window is now the placeholder of the second.
    ASSERT_TRUE(link.Attach(parent, kPlaceholderId, "http://www.verdigrove.example/"));
    EXPECT_FALSE(IsWindow(first));
    HWND second = link.Window();
    EXPECT_TRUE(IsWindow(second));
    link.Detach();
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(link.Window(), nullptr);
    link.Detach();  // twice is harmless
}

TEST_F(HyperlinkTest, TheClassHasAHandCursorWithItsHotSpotAtTheFingerTip) {
    vg::Hyperlink link;  // registers the class
    WNDCLASSA wc = {};
    // The lookup uses this executable's module handle, so the class must have been registered
    // under the same instance to be found.
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "CHyperlinkWnd", &wc));
    EXPECT_EQ(wc.style, 0u);
    // A class background may be a system colour index plus one, cast to a brush handle, instead of
    // a real brush.
    EXPECT_EQ(wc.hbrBackground, HBRUSH(COLOR_BTNFACE + 1));
    EXPECT_EQ(wc.hIcon, nullptr);
    ASSERT_NE(wc.hCursor, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(wc.hCursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 1u);
    BITMAP mask = {};
    ASSERT_NE(GetObjectA(info.hbmMask, sizeof mask, &mask), 0);
    EXPECT_EQ(mask.bmWidth, 32);
    EXPECT_EQ(mask.bmBitsPixel, 1);
    // GetIconInfo hands out copies of the bitmaps, which the caller has to delete.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    // A second object registers nothing new and keeps the class.
    vg::Hyperlink another;
    WNDCLASSA again = {};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "CHyperlinkWnd", &again));
    // An equal handle shows that the class still holds the cursor of its first registration.
    EXPECT_EQ(again.hCursor, wc.hCursor);
}

}  // namespace
