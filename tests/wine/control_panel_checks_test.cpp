// The control panel's desktop checks: the Active Desktop warning (a shell
// window of class "Progman" with web content, stood in for by this test),
// the colour warning on a screen of 8 bits per pixel (its own bench), and
// the wallpaper name kept in the user's desktop settings.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/wine/control_panel_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

// A top-level "Progman" window with a descendant whose class begins with
// "Internet Explorer_Server" (letter case differing).
class ActiveDesktop {
public:
    // The server window is a grandchild of the shell window, so a look at direct children alone
    // would miss it. When an earlier test in the same process has registered these classes,
    // RegisterClassA fails and the existing ones serve, which is why its result is not checked.
    ActiveDesktop() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Progman";
        RegisterClassA(&wc);
        wc.lpszClassName = "Shell Embedding";
        RegisterClassA(&wc);
        wc.lpszClassName = "internet explorer_server2";
        RegisterClassA(&wc);
        shell = CreateWindowA("Progman", "Program Manager", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
        HWND embedding = CreateWindowA("Shell Embedding", "", WS_CHILD, 0, 0, 5, 5, shell, nullptr,
                                       wc.hInstance, nullptr);
        CreateWindowA("internet explorer_server2", "", WS_CHILD, 0, 0, 5, 5, embedding, nullptr, wc.hInstance,
                      nullptr);
    }
    // The two inner windows are destroyed along with the shell window; the classes stay registered
    // for the next instance.
    ~ActiveDesktop() { DestroyWindow(shell); }
    HWND shell = nullptr;
};

struct WarningCase {
    const char* name;
    bool tick;
    bool escape;  // Esc key instead of a click on OK
    // Value of showActiveDesktopWarning expected afterwards: 0 when the box was ticked, 1 when it
    // was not, however the warning was closed.
    int32_t stored;
};

class ControlPanelActiveDesktop : public ControlPanelTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(ControlPanelActiveDesktop, WarningSetsItsFlagFromTheBoxOnOkOrEsc) {
    const WarningCase& c = GetParam();
    ActiveDesktop desktop;
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND warning = panel.WaitDialogWith(1009, "Active Desktop:");
    ASSERT_NE(warning, nullptr) << "no warning";
    EXPECT_EQ(panel.mainDialog, nullptr);
    EXPECT_EQ(panel.WaitMainDialog(0), nullptr) << "the main dialog comes after the warning";
    if (c.tick) ClickAt(GetDlgItem(warning, 1007));
    if (c.tick) {
        // The panel runs in its own process and handles the click in its own time. Without this
        // wait, the closing click or key could be sent before the tick has been seen to take
        // effect.
        ASSERT_TRUE(WaitUntil(
            [&] { return SendMessageA(GetDlgItem(warning, 1007), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 10000));
    }
    if (c.escape) {
        SetForegroundWindow(warning);
        // Key presses go to the foreground window, so Esc must wait until the warning is in front.
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == warning; }, 10000));
        PressKey(VK_ESCAPE);
    } else {
        ClickAt(GetDlgItem(warning, IDOK));
    }
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr) << "the start goes on";
    EXPECT_FALSE(IsWindow(warning));
    vg::OptionsRecord stored;
    // Kept at once, not only with the next OK or Quit.
    EXPECT_TRUE(Settings().ReadOptions(&stored));
    EXPECT_EQ(stored.showActiveDesktopWarning, c.stored);
    // Command 7 is the main dialog's Quit button.
    PostMessageA(dialog, WM_COMMAND, 7, 0);
    ASSERT_EQ(panel.WaitExit(), 0u);
    // The flag is read again after the exit, because a panel that saved a stale copy of its
    // options on quitting would undo what the warning stored.
    ASSERT_TRUE(Settings().ReadOptions(&stored));
    EXPECT_EQ(stored.showActiveDesktopWarning, c.stored);
    // The colour warning has a flag of its own, which must keep its 1 whatever happens to the box
    // here.
    EXPECT_EQ(stored.showColorWarning, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlPanelActiveDesktop,
                         ::testing::Values(WarningCase{"TickedOk", true, false, 0},
                                           WarningCase{"UntickedOk", false, false, 1},
                                           WarningCase{"TickedEsc", true, true, 0},
                                           WarningCase{"UntickedEsc", false, true, 1}),
                         [](const ::testing::TestParamInfo<WarningCase>& info) {
                             return std::string(info.param.name);
                         });

// This test shares the fixture but has no parameter, so GetParam must not be called in it.
TEST_F(ControlPanelActiveDesktop, WarningMatchesItsTableAndIsNotShownWhenSwitchedOff) {
    ActiveDesktop desktop;
    {
        // The inner scope destroys this PanelProcess before the options are rewritten and a second
        // panel is started.
        PanelProcess panel;
        ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
        HWND warning = panel.WaitDialogWith(1009, "Active Desktop:");
        ASSERT_NE(warning, nullptr);
        ExpectDialogMatches(warning, ActiveDesktopWarningTable());
        SettleWindow(warning);
        TakeScreenshot("control_panel_active_desktop_warning");
        PostMessageA(warning, WM_COMMAND, IDOK, 0);
        ASSERT_NE(panel.WaitMainDialog(), nullptr);
    }
    vg::OptionsRecord off;
    off.showActiveDesktopWarning = 0;
    Settings().WriteOptions(off);
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    // The warning comes before the main dialog, so once the main dialog is there a warning would
    // already have had its turn.
    ASSERT_NE(panel.WaitMainDialog(), nullptr);
    EXPECT_EQ(panel.WaitDialogWith(1009, "Active Desktop:", 0), nullptr);
}

// --- colour depth: only on a screen of 8 bits per pixel ---------------------------

int ScreenBits() {
    HDC dc = GetDC(nullptr);
    // Depth is bits per pixel times planes, since a screen may spread its colour over several
    // planes: 8 x 1 gives 8, and 32 x 1 gives 32.
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
    return bits;
}

class ControlPanelEightBit : public ControlPanelTest {
protected:
    // The skip returns before the base SetUp, so on a deeper screen nothing is prepared and the
    // body does not run. gtest still calls TearDown after a skip.
    void SetUp() override {
        if (ScreenBits() > 8) GTEST_SKIP() << "needs a screen of 8 bits per pixel (test control_panel_8bit)";
        ControlPanelTest::SetUp();
    }
};

TEST_F(ControlPanelEightBit, ColourWarningIsShownUntilItsBoxWasTickedAndSaved) {
    {
        PanelProcess panel;
        ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
        HWND warning = panel.WaitDialogWith(1009, "Color warning:");
        ASSERT_NE(warning, nullptr) << "no colour warning";
        ExpectDialogMatches(warning, ColourWarningTable());
        SettleWindow(warning);
        TakeScreenshot("control_panel_colour_warning");
        // BM_CLICK is sent, not posted, so the box has dealt with it before the click on OK
        // follows; no polling is needed.
        SendMessageA(GetDlgItem(warning, 1007), BM_CLICK, 0, 0);
        ClickAt(GetDlgItem(warning, IDOK));
        HWND dialog = panel.WaitMainDialog();
        ASSERT_NE(dialog, nullptr);
        PostMessageA(dialog, WM_COMMAND, 7, 0);
        ASSERT_EQ(panel.WaitExit(), 0u);
    }
    vg::OptionsRecord stored;
    ASSERT_TRUE(Settings().ReadOptions(&stored));
    EXPECT_EQ(stored.showColorWarning, 0);

    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    ASSERT_NE(panel.WaitMainDialog(), nullptr) << "straight to the main dialog";
    EXPECT_EQ(panel.WaitDialogWith(1009, "Color warning:", 0), nullptr);
}

// Two starts are needed: the first closes the warning through IDCANCEL with the box untouched, and
// the second proves that this stored nothing to suppress it.
TEST_F(ControlPanelEightBit, UntickedWarningComesBackAtTheNextStart) {
    for (int start = 0; start < 2; start++) {
        PanelProcess panel;
        ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
        HWND warning = panel.WaitDialogWith(1009, "Color warning:");
        ASSERT_NE(warning, nullptr) << "start " << start;
        PostMessageA(warning, WM_COMMAND, IDCANCEL, 0);
        HWND dialog = panel.WaitMainDialog();
        ASSERT_NE(dialog, nullptr);
        PostMessageA(dialog, WM_COMMAND, 7, 0);
        ASSERT_EQ(panel.WaitExit(), 0u);
    }
}

// --- the wallpaper name -----------------------------------------------------------

class WallpaperValue {
public:
    WallpaperValue() { had = Read(&saved); }
    ~WallpaperValue() {
        if (had) Write(saved);
        else Delete();
    }
    static bool Read(std::string* value) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        char buffer[MAX_PATH] = {};
        // One byte is held back from the zeroed buffer, so a registry string stored without its
        // terminator still ends in a null.
        DWORD size = sizeof buffer - 1;
        const bool ok = RegQueryValueExA(key, "Wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                                         &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        if (ok) value->assign(buffer);
        return ok;
    }
    static void Write(const std::string& value) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        // The size of a REG_SZ value includes the terminator, hence the + 1; an empty string is
        // written as one byte.
        RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD(value.size() + 1));
        RegCloseKey(key);
    }
    static void Delete() {
        HKEY key = nullptr;
        // If the key cannot be opened there is nothing to delete here, so the function just
        // returns.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return;
        RegDeleteValueA(key, "Wallpaper");
        RegCloseKey(key);
    }

private:
    std::string saved;
    bool had = false;
};

// Counts the wallpaper announcements that reach a top-level window here.
int wallpaperNotices = 0;
std::string lastNotice;

LRESULT CALLBACK NoticeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // wp names the setting that changed; other announcements on the desktop use the same message
    // and must not be counted.
    if (m == WM_WININICHANGE && wp == SPI_SETDESKWALLPAPER) {
        wallpaperNotices++;
        // The text behind lp is only good while the message is being handled, so it is copied. A
        // null lp is recorded as an empty string.
        lastNotice = lp ? reinterpret_cast<const char*>(lp) : "";
    }
    return DefWindowProcA(w, m, wp, lp);
}

struct WallpaperCase {
    const char* name;
    const char* before;  // null: no value
    const char* after;
    // Announcements expected: 1 when the panel has to fill in the name, 0 when it leaves the value
    // alone.
    int notices;
};

class ControlPanelWallpaper : public ControlPanelTest, public ::testing::WithParamInterface<WallpaperCase> {};

TEST_P(ControlPanelWallpaper, AnUnsetNameBecomesVerdigroveAndIsAnnouncedOnce) {
    const WallpaperCase& c = GetParam();
    // Declared before the panel, so it is destroyed after it: the user's value returns only once
    // the PanelProcess object is gone.
    WallpaperValue keep;
    if (c.before) WallpaperValue::Write(c.before);
    else WallpaperValue::Delete();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = NoticeProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VgTestWallpaperNotices";
    RegisterClassA(&wc);
    // A top-level window is needed because broadcasts do not go to child windows; it may stay
    // hidden.
    HWND listener = CreateWindowA(wc.lpszClassName, "notices", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    wallpaperNotices = 0;
    lastNotice.clear();

    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    // The panel answers its own announcement too; let that pass.
    SettleWindow(dialog);
    PumpFor(0);
    std::string now;
    ASSERT_TRUE(WallpaperValue::Read(&now));
    EXPECT_EQ(now, c.after);
    EXPECT_EQ(wallpaperNotices, c.notices);
    if (c.notices) {
        EXPECT_EQ(lastNotice, "HKEY_CURRENT_USER\\Control Panel\\Desktop\\Wallpaper");
    }
    DestroyWindow(listener);
}

// An empty value, a missing one and "(None)" all count as unset. The single character "x" is the
// shortest name tried that must survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlPanelWallpaper,
    ::testing::Values(WallpaperCase{"Empty", "", "Verdigrove", 1}, WallpaperCase{"Missing", nullptr, "Verdigrove", 1},
                      WallpaperCase{"Parenthesised", "(None)", "Verdigrove", 1},
                      WallpaperCase{"OneCharacter", "x", "x", 0},
                      WallpaperCase{"PictureFile", "C:\\windows\\fern.bmp", "C:\\windows\\fern.bmp", 0}),
    [](const ::testing::TestParamInfo<WallpaperCase>& info) { return std::string(info.param.name); });

TEST_F(ControlPanelWallpaper, AnAnnouncedChangeThatClearsTheNameIsUndone) {
    WallpaperValue keep;
    WallpaperValue::Write("C:\\windows\\fern.bmp");
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWMINNOACTIVE));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    WallpaperValue::Write("");
    static const char kChanged[] = "HKEY_CURRENT_USER\\Control Panel\\Desktop\\Wallpaper";
    DWORD_PTR ignored = 0;
    // The call returns only after the dialog has handled the message, so the registry can be read
    // straight away. SMTO_NORMAL lets this thread go on receiving sent messages while it waits,
    // and the ten seconds turn a hung panel into a failure.
    ASSERT_TRUE(SendMessageTimeoutA(dialog, WM_WININICHANGE, SPI_SETDESKWALLPAPER, LPARAM(kChanged), SMTO_NORMAL,
                                    10000, &ignored));
    std::string now;
    ASSERT_TRUE(WallpaperValue::Read(&now));
    EXPECT_EQ(now, "Verdigrove");
    // Another setting's change leaves the value alone.
    WallpaperValue::Write("");
    // The value is empty again, yet this announcement carries a different action in wParam, so the
    // panel must not touch it.
    ASSERT_TRUE(SendMessageTimeoutA(dialog, WM_WININICHANGE, SPI_SETDESKPATTERN, 0, SMTO_NORMAL, 10000, &ignored));
    ASSERT_TRUE(WallpaperValue::Read(&now));
    EXPECT_EQ(now, "");
}

}  // namespace
}  // namespace vgtest
