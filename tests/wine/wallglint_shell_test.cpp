// The desktop surface beside a desktop shell: StandInShell.exe builds the
// window trees of the Windows 10 and Windows 11 24H2 desktops (Wine has
// none), restarts as Explorer does and shows the desktop as Win+D does.
// One fake plant server (FakePlantServer.exe) is on the desktop.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "common/wallglint_win32.h"
#include "wine_support.h"

namespace {

vg::WallglintShared& Shared() { return *Wallglint_SharedMem; }
HWND SurfaceWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(Shared().desktopWindow)); }

bool WaitFor(const std::function<bool()>& condition, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start > ms)
            return condition();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
    }
}

std::string TempFile(const char* name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + name;
}

bool HasLine(const std::string& log, const std::string& prefix) {
    std::istringstream in(ReadWholeFile(log));
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

DWORD ProcessOf(HWND w) {
    DWORD pid = 0;
    if (w)
        GetWindowThreadProcessId(w, &pid);
    return pid;
}

// The window of the desktop that holds the icons' view.
HWND IconsHolder() {
    HWND progman = FindWindowA("Progman", nullptr);
    if (progman && FindWindowExA(progman, nullptr, "SHELLDLL_DefView", nullptr))
        return progman;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "WorkerW", nullptr)) != nullptr;)
        if (FindWindowExA(w, nullptr, "SHELLDLL_DefView", nullptr))
            return w;
    return nullptr;
}

bool Below(HWND lower, HWND upper) {
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == lower)
            return true;
    return false;
}

std::string InstallDir() { return EnvPath("VG_INSTALL_DIR"); }

// A program of the bench, ended at the end of the test.
struct Program {
    PROCESS_INFORMATION info = {};
    ~Program() { End(); }
    bool Start(const std::string& cmd) { return StartProgram(cmd, SW_HIDE, &info); }
    void End() {
        if (!info.hProcess)
            return;
        if (!WaitForProcessExit(info.hProcess, 0))
            TerminateProcess(info.hProcess, 9);
        WaitForProcessExit(info.hProcess, 5000);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
        info = {};
    }
};

// The shell's process id, from its taskbar, as the surface compares it.
DWORD ShellProcess() { return ProcessOf(FindWindowA("Shell_TrayWnd", nullptr)); }

class WallglintShell : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        shellLog = TempFile("standin_shell.log");
        fakeLog = TempFile("standin_fake.log");
        WriteWholeFile(shellLog, std::string());
        WriteWholeFile(fakeLog, std::string());
        ASSERT_TRUE(shell.Start("\"" + InstallDir() + "\\StandInShell.exe\" " + GetParam() + " \"" + shellLog + "\""));
        ASSERT_TRUE(WaitFor([&] { return HasLine(shellLog, "ready"); }, 15000)) << "the stand-in shell is up";
        shellPid = ShellProcess();
        ASSERT_TRUE(fake.Start("\"" + InstallDir() + "\\FakePlantServer.exe\" \"" + fakeLog + "\" 400 300 500 380"));
        ASSERT_TRUE(WaitFor([&] { return HasLine(fakeLog, "draw"); }, 20000)) << "the plant is drawn";
    }
    void TearDown() override {
        unsigned long handle = 0;
        std::istringstream in(ReadWholeFile(fakeLog));
        for (std::string line; std::getline(in, line);)
            std::sscanf(line.c_str(), "registered %lu", &handle);
        if (handle)
            PostMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)), WM_CLOSE, 0, 0);
        if (fake.info.hProcess)
            WaitForProcessExit(fake.info.hProcess, 5000);
        fake.End();
        // The restarted shell is a process of its own: end whichever runs.
        if (HWND control = FindWindowA("VGStandInShellControl", nullptr)) {
            HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ProcessOf(control));
            if (p) {
                TerminateProcess(p, 0);
                WaitForProcessExit(p, 5000);
                CloseHandle(p);
            }
        }
        shell.End();
        EXPECT_TRUE(WaitFor([] { return !IsWindow(SurfaceWindow()); }, 8000)) << "the surface ends with the plant";
    }

    static bool Attached() {
        HWND surface = SurfaceWindow(), desktop = IconsHolder();
        return IsWindow(surface) && desktop && GetWindow(surface, GW_OWNER) == desktop &&
               IsWindowVisible(surface) && Below(desktop, surface);
    }

    // The surface is attached to this shell: owned by the window holding
    // the icons, colour-keyed, above that window.
    void ExpectAttached(const char* when) {
        HWND surface = SurfaceWindow();
        ASSERT_TRUE(IsWindow(surface)) << when;
        HWND desktop = IconsHolder();
        ASSERT_TRUE(desktop) << when;
        EXPECT_EQ(desktop, GetWindow(surface, GW_OWNER)) << when;
        EXPECT_TRUE(GetWindowLongA(surface, GWL_EXSTYLE) & WS_EX_LAYERED) << when;
        EXPECT_TRUE(IsWindowVisible(surface)) << when;
        EXPECT_TRUE(Below(desktop, surface)) << when << ": the surface is above the desktop";
    }

    Program shell, fake;
    std::string shellLog, fakeLog;
    DWORD shellPid = 0;
};

TEST_P(WallglintShell, SurfaceAttachesToTheDesktopThatHoldsTheIcons) {
    ASSERT_TRUE(WaitFor([] { return GetWindow(SurfaceWindow(), GW_OWNER) != nullptr; }, 5000));
    ExpectAttached("at start");
    // Clicks where no plant is fall through the key colour to the icons on
    // Windows; Wine hit-tests a layered window as a whole, so the stand-in
    // cannot show it: the key colour is what is checked.
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(SurfaceWindow(), &key, &alpha, &flags));
    EXPECT_TRUE(flags & LWA_COLORKEY);
    EXPECT_EQ(RGB(255, 0, 255), key);
    TakeScreenshot((std::string("wallglint_shell_") + GetParam()).c_str());
}

TEST_P(WallglintShell, SurfaceReattachesAfterTheShellRestarts) {
    ASSERT_TRUE(WaitFor([] { return GetWindow(SurfaceWindow(), GW_OWNER) != nullptr; }, 5000));
    WriteWholeFile(fakeLog, std::string());
    PostMessageA(FindWindowA("VGStandInShellControl", nullptr), WM_APP + 1, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return ShellProcess() != 0 && ShellProcess() != shellPid; }, 10000))
        << "a new shell process runs";
    DWORD start = GetTickCount();
    EXPECT_TRUE(WaitFor(Attached, 5000)) << "attached to the new shell within 5 s";
    std::printf("[ measured ] attached %lu ms after the new shell appeared\n",
                static_cast<unsigned long>(GetTickCount() - start));
    EXPECT_TRUE(WaitFor([&] { return HasLine(fakeLog, "draw"); }, 5000)) << "the plant is drawn again";
}

TEST_P(WallglintShell, PlantStaysThroughShowTheDesktop) {
    ASSERT_TRUE(WaitFor([] { return GetWindow(SurfaceWindow(), GW_OWNER) != nullptr; }, 5000));
    HWND surface = SurfaceWindow();
    PostMessageA(FindWindowA("VGStandInShellControl", nullptr), WM_APP + 2, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return HasLine(shellLog, "show-desktop"); }, 5000));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(surface, SurfaceWindow()) << "the surface window stays";
    ExpectAttached("after show desktop");
    // Still listed and asked to draw.
    WriteWholeFile(fakeLog, std::string());
    RECT plant = {400, 300, 500, 380};
    Wallglint_Update(&plant);
    EXPECT_TRUE(WaitFor([&] { return HasLine(fakeLog, "draw"); }, 5000));
}

// Nothing the surface does waits for the shell: a hung desktop thread
// leaves the plants drawn.
TEST_P(WallglintShell, HungShellDoesNotHoldUpTheSurface) {
    ASSERT_TRUE(WaitFor([] { return GetWindow(SurfaceWindow(), GW_OWNER) != nullptr; }, 5000));
    PostMessageA(FindWindowA("VGStandInShellControl", nullptr), WM_APP + 3, 0, 8000);
    ASSERT_TRUE(WaitFor([&] { return HasLine(shellLog, "hang "); }, 5000));
    WriteWholeFile(fakeLog, std::string());
    RECT plant = {400, 300, 500, 380};
    Wallglint_Update(&plant);
    EXPECT_TRUE(WaitFor([&] { return HasLine(fakeLog, "draw"); }, 3000)) << "drawn while the shell hangs";
    // A "TaskbarCreated" of the same shell while it hangs changes nothing.
    HWND surface = SurfaceWindow();
    PostMessageA(surface, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(surface, SurfaceWindow());
    EXPECT_FALSE(HasLine(shellLog, "hang-over")) << "the shell was still hung";
}

INSTANTIATE_TEST_SUITE_P(Layouts, WallglintShell,
                         ::testing::Values("win10", "win10-split", "win11-24h2", "icons-hidden"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
