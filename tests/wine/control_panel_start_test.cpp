// The control panel's start and end: hidden start with show command 7, one
// instance per user through "(DFC)Running", stale handles, Quit, a missing
// install record, OK with and without the restart message, Cancel, help.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>

#include "controlpanel/panel.h"
#include "tests/wine/control_panel_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

// Starts the control panel as processes of its own and judges it from outside, by its windows, its
// exit codes and the settings it leaves. A test first prepares the stored state (the Running
// value, the install record, plant files), then starts a PanelProcess, waits for its dialog and
// drives it with messages, clicks and keys. Since the other process acts in its own time, most
// results are polled with WaitUntil. Settings() reads the store the panel writes, so it serves
// both to set a test up and to prove its outcome. The parameterised suites run one body over
// several show commands, stale handles, option boxes and ways to ask for help.
class ControlPanelStart : public ControlPanelTest {};

// The Startup shortcut that Save writes or deletes.
bool StartupShortcutThere() {
    char folder[MAX_PATH] = {};
    // FALSE asks for the path without creating the folder, so the look changes nothing. A failed
    // lookup counts as no shortcut.
    if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_STARTUP, FALSE)) return false;
    const std::string path = std::string(folder) + "\\Verdigrove.lnk";
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(ControlPanelStart, ShowCommand7KeepsTheDialogHiddenAndRegistersIt) {
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWMINNOACTIVE));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    // The setting holds 32 bits. Window handles have no more than 32 significant bits even in
    // 64-bit Windows, so the cast loses nothing and the two values can be compared.
    ASSERT_TRUE(WaitUntil([&] { return Settings().Running() == uint32_t(uintptr_t(dialog)); }, 10000));
    // The process has settled once its loop answers; nothing may show.
    SettleWindow(dialog);
    EXPECT_FALSE(panel.AnyWindowVisible());
    // A wait of 0 ms is only a look: STILL_ACTIVE means that the process runs on, hidden, instead
    // of having ended without a window.
    EXPECT_EQ(panel.WaitExit(0), STILL_ACTIVE);
}

// A second start that is not hidden shows the running instance: started by
// the user (SW_SHOWNORMAL) or by the plant dialog's button (SW_SHOW).
class ControlPanelSecondStart : public ControlPanelTest, public ::testing::WithParamInterface<int> {};

TEST_P(ControlPanelSecondStart, ShowsTheHiddenInstanceAndEndsWith0) {
    PanelProcess first;
    ASSERT_TRUE(first.Start(SW_SHOWMINNOACTIVE));
    HWND dialog = first.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    // Kept from before the second start, so that the comparison at the end shows that the second
    // process neither registered itself nor cleared the value.
    const uint32_t handle = uint32_t(uintptr_t(dialog));
    ASSERT_TRUE(WaitUntil([&] { return Settings().Running() == handle; }, 10000));
    // Without this a dialog that was visible from the beginning would pass the check below.
    ASSERT_FALSE(IsWindowVisible(dialog));

    PanelProcess second;
    ASSERT_TRUE(second.Start(GetParam()));
    EXPECT_EQ(second.WaitExit(), 0u);
    // The dialog belongs to the first process, which may still be busy showing it when the second
    // has already ended, so this is polled.
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000));
    EXPECT_EQ(Settings().Running(), handle) << "left as it was";
    EXPECT_EQ(first.WaitExit(0), STILL_ACTIVE);
}

INSTANTIATE_TEST_SUITE_P(ShowCommands, ControlPanelSecondStart, ::testing::Values(SW_SHOWNORMAL, SW_SHOW),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SW_SHOW ? std::string("SwShow") : std::string("SwShowNormal");
                         });

// "(DFC)Running" naming something that is not a running control panel.
LRESULT CALLBACK StrangerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // All other messages must go on to DefWindowProcA. A 0 returned for WM_NCCREATE, for one,
    // would make CreateWindowA fail.
    if (m == 33785) return 12345;  // answers, but not with the panel's value
    return DefWindowProcA(w, m, wp, lp);
}

// DeadWindow is the handle of a window destroyed before the start. AnotherProgramsWindow is a live
// window of this test process with default handling only. AnotherWindowOfTheSameAnswer is a live
// one that answers 12345. Zero stores 0, although a plain window exists then too.
enum class Stale { DeadWindow, AnotherProgramsWindow, AnotherWindowOfTheSameAnswer, Zero };

class ControlPanelStaleHandle : public ControlPanelTest, public ::testing::WithParamInterface<Stale> {};

TEST_P(ControlPanelStaleHandle, IsIgnoredAndReplaced) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = GetParam() == Stale::AnotherWindowOfTheSameAnswer ? StrangerProc : DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    // Two class names, because a class keeps the window procedure it was first registered with.
    // With one name, a later case in the same process would get the procedure of an earlier one.
    // Registering the same name again just fails, and the class that is there serves.
    wc.lpszClassName = GetParam() == Stale::AnotherWindowOfTheSameAnswer ? "VgTestStranger" : "VgTestPlain";
    RegisterClassA(&wc);
    HWND stranger = CreateWindowA(wc.lpszClassName, "stranger", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(stranger, nullptr);
    // Taken before the window may be destroyed: DeadWindow needs the old handle value after the
    // window itself has gone.
    uint32_t stored = uint32_t(uintptr_t(stranger));
    // The null also keeps the DestroyWindow at the end from being called on a handle that is no
    // longer ours.
    if (GetParam() == Stale::DeadWindow) DestroyWindow(stranger), stranger = nullptr;
    if (GetParam() == Stale::Zero) stored = 0;
    Settings().SetRunning(stored);

    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    // The lookup asks our window; answer while waiting.
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return Settings().Running() == uint32_t(uintptr_t(dialog)); }, 10000));
    if (stranger) DestroyWindow(stranger);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlPanelStaleHandle,
                         ::testing::Values(Stale::DeadWindow, Stale::AnotherProgramsWindow,
                                           Stale::AnotherWindowOfTheSameAnswer, Stale::Zero),
                         [](const ::testing::TestParamInfo<Stale>& info) {
                             // The report names what the window does, not the enumerator:
                             // AnotherWindowOfTheSameAnswer shows up as
                             // Cases/ControlPanelStaleHandle.IsIgnoredAndReplaced/WrongAnswer.
                             switch (info.param) {
                             case Stale::DeadWindow: return std::string("DeadWindow");
                             case Stale::AnotherProgramsWindow: return std::string("SilentWindow");
                             case Stale::AnotherWindowOfTheSameAnswer: return std::string("WrongAnswer");
                             default: return std::string("Zero");
                             }
                         });

// A window that identifies itself as the control panel, after a pause as a
// busy one would: the new start shows it and ends.
LRESULT CALLBACK SlowPanelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == vg::kIdentifyMessage) {
        // A window procedure runs on the thread that created the window, here the test's own, so
        // the test stands still for these 4 seconds as well.
        Sleep(4000);  // busy, but not yet taken for hung (5 s)
        return vg::kIdentifyAnswer;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(ControlPanelStart, ABusyButAnsweringInstanceIsShownAndTheNewStartEnds) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = SlowPanelProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VgTestSlowPanel";
    RegisterClassA(&wc);
    // Created without WS_VISIBLE, so that a visible window later on can only be the work of the
    // new start.
    HWND running = CreateWindowA(wc.lpszClassName, "Verdigrove", WS_POPUP | WS_CAPTION, 10, 10, 200, 100, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    ASSERT_NE(running, nullptr);
    ASSERT_FALSE(IsWindowVisible(running));
    Settings().SetRunning(uint32_t(uintptr_t(running)));

    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    DWORD exitCode = STILL_ACTIVE;
    // The window that is asked belongs to this thread, so the exit code is polled with waits of 0
    // instead of blocking in one long wait. The 20 seconds cover the 4 of SlowPanelProc and the
    // start of the process.
    EXPECT_TRUE(WaitUntil([&] { return (exitCode = panel.WaitExit(0)) != STILL_ACTIVE; }, 20000));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(running) != 0; }, 5000)) << "shown";
    EXPECT_EQ(Settings().Running(), uint32_t(uintptr_t(running))) << "left as it was";
    DestroyWindow(running);
}

TEST_F(ControlPanelStart, QuitSavesWritesRunning0AndEndsWith0) {
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000));
    ClickAt(GetDlgItem(dialog, 7));
    EXPECT_EQ(panel.WaitExit(), 0u);
    // 0 is the value that the Zero case of the stale handles shows a later start passing over.
    EXPECT_EQ(Settings().Running(), 0u);
    vg::OptionsRecord stored;
    ASSERT_TRUE(Settings().ReadOptions(&stored));
    EXPECT_EQ(stored.autoStart, 1);
    EXPECT_EQ(stored.idleCpuOnly, 1);
    EXPECT_EQ(stored.showColorWarning, 1);
    const std::string list = ReadWholeFile(Settings().Path("StartPlants"));
    // The list is a block of 32 slots of 16 bytes, one file name in each. The name in slot 0 has
    // 12 characters and must be followed by a zero byte, where c_str() ends, so the comparison
    // below covers the first slot alone.
    ASSERT_EQ(list.size(), 512u);
    EXPECT_STREQ(list.c_str(), "STARTER1.PLT") << "the default start list, saved again";
    EXPECT_TRUE(StartupShortcutThere()) << "autoStart 1";
}

// At a hidden start at logon nobody could read a message: exit 1 silently.
TEST_F(ControlPanelStart, MissingInstallRecordAtAHiddenStartEndsWithCode1AndNoWindow) {
    ASSERT_TRUE(record.Remove());
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWMINNOACTIVE));
    bool windowSeen = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Remembered from poll to poll, since a window that came and went would not be found
            // after the end. AnyWindow is asked, not AnyWindowVisible, so a hidden window counts
            // too.
            windowSeen = windowSeen || panel.AnyWindow();
            return panel.WaitExit(0) != STILL_ACTIVE;
        },
        15000));
    EXPECT_EQ(panel.WaitExit(0), 1u);
    EXPECT_FALSE(windowSeen);
    // This is what Running() gives while no value is stored. It differs from the 0 that Quit
    // leaves, so an orderly end would be noticed here.
    EXPECT_EQ(Settings().Running(), 0xFFFFFFFFu) << "nothing written";
}

// Started from the Start menu: the user is told what to do, then exit 1.
TEST_F(ControlPanelStart, MissingInstallRecordAtANormalStartIsToldThenEndsWithCode1) {
    ASSERT_TRUE(record.Remove());
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND box = panel.WaitMessageBox();
    ASSERT_NE(box, nullptr) << "a message";
    EXPECT_EQ(WindowText(box), "Verdigrove");
    // 0xFFFF is the control id of the text in a system message box.
    const std::string text = WindowText(GetDlgItem(box, 0xFFFF));
    EXPECT_NE(text.find("install Verdigrove again"), std::string::npos) << text;
    EXPECT_EQ(panel.WaitExit(0), STILL_ACTIVE) << "waits for the user";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(panel.WaitExit(), 1u);
    EXPECT_EQ(Settings().Running(), 0xFFFFFFFFu) << "nothing written";
}

// A record with per-user folders: the shared plants are copied for a new
// user once, writable; a user who deleted them all keeps an empty folder.
TEST_F(ControlPanelStart, SharedPlantsAreCopiedOnlyIntoANewUserFolder) {
    // Zeroed first, because the two memcpy calls below copy the paths without their terminating
    // zeros. The bytes left at 0 end the strings, provided each path is shorter than its field.
    uint8_t bytes[vg::kInstallRecordSize] = {};
    bytes[vg::InstallRecord::perUser] = 1;
    std::memcpy(bytes + vg::InstallRecord::installDir, installDir.c_str(), installDir.size());
    std::memcpy(bytes + vg::InstallRecord::dataDir, dataDir.c_str(), dataDir.size());
    HKEY key = nullptr;
    // KEY_WOW64_32KEY picks the 32-bit view of the registry, whether the test itself is built for
    // 32 or 64 bits.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Veltrane", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Verdigrove", 0, REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
    RegCloseKey(key);
    char user[256] = "";
    DWORD length = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &length));
    const std::string userDir = dataDir + "\\" + user;
    const std::string shared = dataDir + "\\STARTER1.PLT", own = userDir + "\\STARTER1.PLT";
    ASSERT_TRUE(WritePlant(shared, MakePlant(PlantRecipe())));
    // Read-only on purpose: a plain file copy takes this attribute along, so the check for a
    // writable copy below has something to find.
    ASSERT_TRUE(SetFileAttributesA(shared.c_str(), FILE_ATTRIBUTE_READONLY));

    // The order of the rounds matters. The first makes the user's folder and the copy in it; the
    // second deletes that copy but leaves the folder, and expects no new copy.
    struct Round {
        const char* name;
        bool deleteOwnFirst;
        bool copied;
    } rounds[] = {{"new user", false, true}, {"every plant deleted", true, false}};
    for (const Round& r : rounds) {
        if (r.deleteOwnFirst) {
            ASSERT_TRUE(DeleteFileA(own.c_str()));
        }
        PanelProcess panel;
        ASSERT_TRUE(panel.Start(SW_SHOWMINNOACTIVE));
        ASSERT_NE(panel.WaitMainDialog(), nullptr) << r.name;
        // Looked at once, without polling, so the test relies on the copying being done by the
        // time the dialog exists.
        EXPECT_EQ(GetFileAttributesA(own.c_str()) != INVALID_FILE_ATTRIBUTES, r.copied) << r.name;
        if (r.copied) {
            EXPECT_FALSE(GetFileAttributesA(own.c_str()) & FILE_ATTRIBUTE_READONLY) << "the server saves the copy";
            // Its server has come, so that the panel's Quit ends it.
            EXPECT_TRUE(WaitUntil([&] { return ServersOf(own).size() == 1; }, 30000));
        }
        PostMessageA(panel.mainDialog, WM_COMMAND, 7, 0);
        EXPECT_EQ(panel.WaitExit(60000), 0u);
        EXPECT_TRUE(ListedServers().empty());
    }
    // Windows refuses to delete a read-only file, so the attribute would get in the way of
    // clearing the data folder.
    SetFileAttributesA(shared.c_str(), FILE_ATTRIBUTE_NORMAL);
}

struct OkCase {
    const char* name;
    int control;          // clicked before OK
    bool restartMessage;  // message 108 expected, dialog stays
};

class ControlPanelOk : public ControlPanelTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(ControlPanelOk, SavesAndAsksForARestartOnlyWhenNeeded) {
    const OkCase& c = GetParam();
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000));
    // Sent, so that the box has changed before OK arrives. OK itself is posted, because a sent one
    // would not return until the restart message was closed.
    SendMessageA(GetDlgItem(dialog, c.control), BM_CLICK, 0, 0);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);

    vg::OptionsRecord stored;
    // No options are stored before the first save, so a successful read is the sign that OK has
    // saved.
    ASSERT_TRUE(WaitUntil([&] { return Settings().ReadOptions(&stored); }, 10000));
    if (c.restartMessage) {
        HWND box = panel.WaitMessageBox();
        ASSERT_NE(box, nullptr) << "no restart message";
        EXPECT_EQ(WindowText(box), "Verdigrove");
        EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)),
                  "Verdigrove must be restarted to activate the new settings.\n"
                  "Please press \"Quit\" and restart the program.");
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";
        // The dialog as owner keeps the message above it and takes no input until the message is
        // answered.
        EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
        SettleWindow(dialog);
        SettleWindow(box);
        TakeScreenshot((std::string("control_panel_restart_message_") + c.name).c_str());
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
        EXPECT_TRUE(IsWindowVisible(dialog));
    } else {
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }, 10000)) << "OK hides the dialog";
        EXPECT_EQ(panel.WaitMessageBox(0), nullptr) << "no message";
    }
    const vg::OptionsRecord defaults;
    // All five fields are checked in each case, so a click that changed a second option would
    // fail. With control 1002, for example, idleCpuOnly must be 0, temperatureUnit,
    // compatibilityMode and followScreenMode 0, and autoStart its default.
    EXPECT_EQ(stored.temperatureUnit, c.control == 1008 ? 1 : 0);
    EXPECT_EQ(stored.autoStart, c.control == 1004 ? 0 : defaults.autoStart);
    EXPECT_EQ(stored.idleCpuOnly, c.control == 1002 ? 0 : defaults.idleCpuOnly);
    EXPECT_EQ(stored.compatibilityMode, c.control == 1003 ? 1 : 0);
    EXPECT_EQ(stored.followScreenMode, c.control == 1005 ? 1 : 0);
    // The shortcut must exist exactly when the saved autoStart is not 0, so AutoStartOnly is the
    // case that expects none.
    EXPECT_EQ(StartupShortcutThere(), stored.autoStart != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlPanelOk,
    ::testing::Values(OkCase{"TemperatureUnit", 1008, true}, OkCase{"IdleCpuOnly", 1002, true},
                      OkCase{"CompatibilityMode", 1003, true}, OkCase{"FollowScreenMode", 1005, true},
                      OkCase{"AutoStartOnly", 1004, false}),
    [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

TEST_F(ControlPanelStart, CancelHidesAndSavesNothing) {
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000));
    // The change that Cancel has to throw away. Without it the checks at the end would hold even
    // if Esc did nothing but hide the dialog.
    SendMessageA(GetDlgItem(dialog, 1008), BM_CLICK, 0, 0);
    SetForegroundWindow(dialog);
    // PressKey names no window, so the key goes to whatever is in front. The dialog must be there
    // first.
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }, 10000));
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }, 10000)) << "Esc hides the dialog";
    EXPECT_EQ(ReadWholeFile(Settings().Path("Options")), "") << "nothing saved";
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, 1008), BM_GETCHECK, 0, 0), BST_UNCHECKED)
        << "the boxes show again what was applied";
    // 1007 is the other choice beside 1008. Seeing it checked shows that the old choice came back,
    // not just that the new one was cleared.
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, 1007), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Help: the button and F1 open <installDir>\Verdigrove.htm by its short
// name, without quotes; the About box's Help does the same.
class ControlPanelHelp : public ControlPanelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ControlPanelHelp, OpensTheDocumentationByItsShortPath) {
    const std::string how = GetParam();
    // The space in the folder name makes the long and the short path differ, so opening the long
    // one would be noticed.
    installDir = dataDir + "\\Program Folder";
    ASSERT_TRUE(FreshDirectory(installDir));
    ASSERT_TRUE(WriteWholeFile(installDir + "\\Verdigrove.htm", std::string("<html></html>")));
    ASSERT_TRUE(record.Write(installDir, dataDir));
    RecordingBrowser browser;
    ASSERT_TRUE(browser.ok);
    char shortPath[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameA((installDir + "\\Verdigrove.htm").c_str(), shortPath, MAX_PATH), 0u);
    // On a volume that makes no short names the space would still be there and the comparison at
    // the end would prove nothing, so the test stops here.
    ASSERT_EQ(std::strchr(shortPath, ' '), nullptr);

    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWNORMAL));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000));
    if (how == "F1") {
        // Posted to the plant list, not to the dialog, as if the list had the focus. The last
        // argument is the usual key data: repeat count 1, scan code 0x3B, and for the release the
        // two top bits set.
        PostMessageA(GetDlgItem(dialog, 1024), WM_KEYDOWN, VK_F1, 0x003B0001);
        PostMessageA(GetDlgItem(dialog, 1024), WM_KEYUP, VK_F1, 0xC03B0001);
    } else if (how == "HelpButton") {
        ClickAt(GetDlgItem(dialog, 9));
    } else {
        PostMessageA(dialog, WM_COMMAND, 6, 0);
        HWND about = panel.WaitDialogWith(1108, nullptr);
        ASSERT_NE(about, nullptr);
        if (how == "AboutF1") {
            SetForegroundWindow(about);
            ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == about; }, 10000));
            PressKey(VK_F1);
        } else {
            ClickAt(GetDlgItem(about, 9));
        }
    }
    ASSERT_TRUE(browser.WaitStarts(1)) << "nothing was opened";
    // Gives a second, unwanted opening time to be recorded before the starts are counted.
    SettleWindow(dialog);
    EXPECT_EQ(browser.Starts().size(), 1u) << "opened once";
    const std::string line = browser.Starts()[0];
    // Skips ".exe" and one character more, a space or a closing quote. A line ending in x.exe
    // C:\A.HTM leaves C:\A.HTM; with "x.exe" in quotes a space stays in front. Both forms are
    // accepted below, but quotes around the document's path are not.
    const std::string tail = line.substr(line.find(".exe") + 5);
    char expected[MAX_PATH] = {};
    GetShortPathNameA((installDir + "\\Verdigrove.htm").c_str(), expected, MAX_PATH);
    EXPECT_TRUE(tail == expected || tail == std::string(" ") + expected) << line;
}

INSTANTIATE_TEST_SUITE_P(Ways, ControlPanelHelp, ::testing::Values("F1", "HelpButton", "AboutHelpButton", "AboutF1"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace vgtest
