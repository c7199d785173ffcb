// Wallglint under Wine: the real library and its desktop surface, with fake
// plant servers (FakePlantServer.exe) that log every hook code they get,
// driven by real mouse input (SendInput) and checked on the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/wallglint_win32.h"
#include "wallglint/edit_geometry.h"
#include "wallglint/surface_state.h"
#include "wine_support.h"

namespace vg {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// EditBox; without it a failed EXPECT_EQ on two boxes would print raw bytes.
void PrintTo(const EditBox& b, std::ostream* os) {
    *os << "{" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << "}";
}
}  // namespace vg

namespace {

using vg::EditBox;
using vg::EditLimits;

// The library's pointer is followed anew on each call, so a polling condition sees what the
// surface and the servers have written since the last look.
vg::WallglintShared& Shared() { return *Wallglint_SharedMem; }
// The shared section holds the handle as an integer, and 0 becomes a null HWND. The window changes
// when the surface restarts or reattaches, so tests that compare old and new keep their own copy
// of the old one.
HWND SurfaceWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(Shared().desktopWindow)); }
// Window handles carry only 32 significant bits even in a 64-bit process, so the narrowed value
// can be compared with the entries of the shared list.
uint32_t Handle(HWND w) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)); }

// Serves the windows that belong to the test's own thread, such as those of FakeShell; while a
// test waits, nothing else dispatches their messages.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The condition is tested before the clock, so one that already holds succeeds even with a time of
// 0. The unsigned subtraction stays right when GetTickCount wraps round. The condition runs about
// every 20 ms and should therefore be cheap and free of side effects that matter.
bool WaitUntil(const std::function<bool()>& condition, DWORD ms = 10000) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start > ms)
            return false;
        Pump();
        Sleep(20);
    }
}

// The condition is never true, so this waits the whole time while still dispatching messages,
// which a plain Sleep would not do.
void Settle(DWORD ms) { WaitUntil([] { return false; }, ms); }

// The environment variable wins; without it the programs are looked for beside the test's own
// executable. The fallback path ends without a backslash, which StartFake adds itself.
std::string InstallDir() {
    std::string dir = EnvPath("VG_INSTALL_DIR");
    if (!dir.empty())
        return dir;
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\'));
}

// Returns 0 both for an empty handle and for one left behind by a surface that was killed, hence
// the IsWindow check. The tests use 0 as the sign that no surface runs.
DWORD SurfaceProcessId() {
    DWORD pid = 0;
    HWND w = SurfaceWindow();
    if (w && IsWindow(w))
        GetWindowThreadProcessId(w, &pid);
    return pid;
}

// The surface's "drawing paused" word in its private section.
bool DrawingPausedNow() {
    // The section is opened afresh for each question, so the test holds no reference that would
    // keep it alive after the surface ends. No section means no surface, which counts as not
    // paused.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, vg::kPrivateSectionName);
    if (!mapping)
        return false;
    bool paused = false;
    // The view is unmapped inside the if, so only a view that was really mapped is released; the
    // mapping handle is closed either way.
    if (auto* state = static_cast<const vg::PrivateState*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
        paused = state->drawingPaused != 0;
        UnmapViewOfFile(state);
    }
    CloseHandle(mapping);
    return paused;
}

bool Listed(HWND w) {
    // The count comes from memory other processes write, so the second bound keeps the index below
    // 17, the number of places in the list, whatever the count says.
    for (int i = 0; i < Shared().serverCount && i < 17; i++)
        if (Shared().servers[i] == Handle(w))
            return true;
    return false;
}

// The same colour as StartFake's default "DC1E1E": DC is 220 and 1E is 30.
const COLORREF kRed = RGB(220, 30, 30);

// --- mouse ------------------------------------------------------------------

// The cursor is placed exactly; the buttons go through SendInput.
void SendMouse(DWORD buttons, int x, int y) {
    // The button event carries no coordinates, so it lands where the cursor is; the cursor must be
    // placed first. With buttons of 0 this is a plain move.
    SetCursorPos(x, y);
    if (buttons) {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = buttons;
        SendInput(1, &in, sizeof in);
    }
    // The surface runs in another process; the pause gives it time to handle this event before the
    // next one is made.
    Settle(30);
}

// Four button events with a short wait after each put the second press well inside the usual
// double-click time, at the very same point.
void DoubleClickAt(int x, int y) {
    SendMouse(0, x, y);
    for (int i = 0; i < 2; i++) {
        SendMouse(MOUSEEVENTF_LEFTDOWN, x, y);
        SendMouse(MOUSEEVENTF_LEFTUP, x, y);
    }
}

// Moves in five steps so that the surface sees a real drag and not a jump. Multiplying before
// dividing keeps the steps even and ends exactly on the target: from (110, 110) to (160, 150) the
// cursor passes (120, 118), (130, 126), (140, 134), (150, 142) and (160, 150).
void DragFromTo(int x0, int y0, int x1, int y1) {
    SendMouse(0, x0, y0);
    Settle(100);  // no double-click with an earlier click
    SendMouse(MOUSEEVENTF_LEFTDOWN, x0, y0);
    for (int step = 1; step <= 5; step++)
        SendMouse(0, x0 + (x1 - x0) * step / 5, y0 + (y1 - y0) * step / 5);
    SendMouse(MOUSEEVENTF_LEFTUP, x1, y1);
}

// Reads the screen itself, so it sees the final picture whichever process drew it, including a
// window that covers the plant.
COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

// --- fake plant servers -----------------------------------------------------

struct FakePlant {
    // Both handles are closed by the fixture's TearDown, not by this struct.
    PROCESS_INFORMATION process = {};
    // The log file is the way the server process reports back; the queries below read it again on
    // each call, so they can be polled.
    std::string log;
    // Taken from the "registered" line of the log; stays null if the server did not get that far.
    HWND window = nullptr;
    RECT rect = {};

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadWholeFile(log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Compares from the start of the line only, so "draw" matches whatever numbers follow it,
    // while "open 33" also pins the hook code.
    bool Logged(const std::string& prefix) const {
        for (const std::string& line : Lines())
            if (line.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    // Called just before the action under test, so that a later Logged can only be satisfied by
    // something that action caused. It is const because only the file changes.
    void ClearLog() const { WriteWholeFile(log, std::string()); }
    // The hook codes received, in order, of the kinds asked for.
    std::vector<int> Codes(const std::vector<std::string>& kinds) const {
        // A line of a kind asked for that has no number after it counts as code 0, since code
        // starts at 0 for each line.
        std::vector<int> codes;
        for (const std::string& line : Lines()) {
            std::istringstream in(line);
            std::string kind;
            int code = 0;
            in >> kind >> code;
            for (const std::string& k : kinds)
                if (k == kind)
                    codes.push_back(code);
        }
        return codes;
    }
    // The editRect logged with the last line of that kind.
    EditBox LastEditRect(const std::string& kind) const {
        // Searches from the end, and a line counts only if all seven fields parse; k is therefore
        // filled before it is compared. The width 31 leaves room for the terminator in k. With no
        // match a default box is returned, which makes the caller's comparison fail unless it
        // expects just that.
        std::vector<std::string> lines = Lines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            char k[32];
            unsigned code;
            long lParam;
            EditBox b;
            if (std::sscanf(it->c_str(), "%31s %u %ld edit %d %d %d %d", k, &code, &lParam, &b.left, &b.top,
                            &b.right, &b.bottom) == 7 &&
                kind == k)
                return b;
        }
        return EditBox{};
    }
    // The clip box and rectangle count of every draw (code 1) logged.
    struct Draw {
        RECT box;
        unsigned long rects;
    };
    std::vector<Draw> Draws() const {
        // The literal "draw 1 0 rects" in the format must match too, so draw lines of another
        // shape are left out of the result and not reported.
        std::vector<Draw> draws;
        for (const std::string& line : Lines()) {
            Draw d = {};
            if (std::sscanf(line.c_str(), "draw 1 0 rects %lu box %ld %ld %ld %ld", &d.rects, &d.box.left,
                            &d.box.top, &d.box.right, &d.box.bottom) == 5)
                draws.push_back(d);
        }
        return draws;
    }
    // The call is synchronous: when it returns in time the server has handled the code, so a test
    // may check the shared state right after it. The message number is read from the shared
    // section, and the time limit keeps a stuck server from hanging the test. If no answer comes,
    // the result is the initial 0.
    LRESULT Send(WPARAM code, LPARAM lParam = 0) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, Shared().hookMessage, code, lParam, SMTO_NORMAL, 5000, &result);
        return static_cast<LRESULT>(result);
    }
};

// Windows of this process registered directly, answered by a thread of
// their own so the surface's messages to them are served.
class PumpedWindows {
public:
    // The vector gets its full size before the thread starts, because the thread writes the
    // handles into its elements. Waiting for the event means the handles are there when the
    // constructor returns.
    explicit PumpedWindows(int count) {
        ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        windows.resize(count);
        thread = CreateThread(nullptr, 0, Run, this, 0, &threadId);
        WaitForSingleObject(ready, 10000);
    }
    // The windows are unregistered while their thread still answers messages; only then is the
    // thread told to quit. Tests may have unregistered some already, so the library gets calls
    // here for windows that are no longer listed.
    ~PumpedWindows() {
        for (HWND w : windows)
            Wallglint_Unregister(w);
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
        CloseHandle(ready);
    }
    HWND operator[](int i) const { return windows[i]; }

private:
    // Static because CreateThread takes a plain function; the object comes in through the argument
    // and must outlive the thread, which the wait in the destructor sees to.
    static DWORD WINAPI Run(LPVOID arg) {
        auto* self = static_cast<PumpedWindows*>(arg);
        // Of the plant servers' class: the library keeps only those listed.
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = vg::kPlantServerClass;
        // The class is not unregistered, so for a second PumpedWindows in the same process this
        // call fails and the existing class, with the same procedure, is used.
        RegisterClassA(&wc);
        // Message-only windows are not shown and have no place in the z-order, yet they can be
        // registered and sent messages like those of a real server.
        for (HWND& w : self->windows)
            w = CreateWindowA(vg::kPlantServerClass, "listed", WS_POPUP, 0, 0, 1, 1, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
        // Set only after the last window exists; the constructor hands out the handles from here
        // on.
        SetEvent(self->ready);
        MSG msg;
        // GetMessage gives 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on
        // both.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        // DestroyWindow works only on the thread that created the window, so the clean-up is done
        // here and not in the destructor.
        for (HWND w : self->windows)
            DestroyWindow(w);
        return 0;
    }
    // Needs no lock: the thread writes it before the event is set, and afterwards both threads
    // only read it.
    std::vector<HWND> windows;
    HANDLE ready = nullptr, thread = nullptr;
    DWORD threadId = 0;
};

class WallglintTest : public ::testing::Test {
protected:
    // Red square with a hole, 100 x 80 at (100, 100) unless told otherwise.
    const FakePlant& StartFake(RECT rect = {100, 100, 200, 180}, const char* colour = "DC1E1E") {
        // Allocated on its own so that the reference returned stays valid when a later StartFake
        // makes the vector grow. It ends with TearDown, after which the reference must not be
        // used.
        auto* fake = new FakePlant;
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The number of fakes already running makes the name differ between plants of one test;
        // the next test uses the same names again.
        fake->log = std::string(temp) + "wallglint_fake_" + std::to_string(fakes.size()) + ".log";
        fake->rect = rect;
        // A "registered" line left by an earlier test would end the wait below at once and give
        // the handle of a window long gone.
        fake->ClearLog();
        char cmd[1024];
        std::snprintf(cmd, sizeof cmd, "\"%s\\FakePlantServer.exe\" \"%s\" %ld %ld %ld %ld %s", InstallDir().c_str(),
                      fake->log.c_str(), rect.left, rect.top, rect.right, rect.bottom, colour);
        // Listed before the start is checked, so that TearDown also cleans up after a fake that
        // failed to start or register.
        fakes.push_back(fake);
        // EXPECT and not ASSERT, because ASSERT can be used only in functions returning void and
        // this one returns the plant.
        EXPECT_TRUE(StartProgram(cmd, SW_HIDE, &fake->process)) << cmd;
        EXPECT_TRUE(WaitUntil([&] { return fake->Logged("registered"); }, 20000)) << "fake did not register";
        // The handle is logged as a decimal number. Lines of other kinds do not match the format
        // and leave the variable as it is.
        unsigned long handle = 0;
        for (const std::string& line : fake->Lines())
            std::sscanf(line.c_str(), "registered %lu", &handle);
        fake->window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
        // A full-screen window left in front by something else would pause
        // the drawing that these tests look at.
        Settle(300);
        // Only a diagnosis: the test goes on, but the failure names the window in front, which
        // explains the missing draws that would follow.
        if (DrawingPausedNow()) {
            HWND fg = GetForegroundWindow();
            char cls[64] = {}, title[64] = {};
            GetClassNameA(fg, cls, sizeof cls);
            GetWindowTextA(fg, title, sizeof title);
            RECT r = {};
            GetWindowRect(fg, &r);
            DWORD pid = 0;
            GetWindowThreadProcessId(fg, &pid);
            ADD_FAILURE() << "drawing is paused: in front is \"" << title << "\" (" << cls << ") at " << r.left
                          << "," << r.top << "," << r.right << "," << r.bottom << ", process " << pid;
        }
        return *fake;
    }

    void TearDown() override {
        // Each server is asked to close first so that it can leave the list itself, and is ended
        // by force only after 5 s. One that never registered has no window to ask and goes
        // straight to the wait.
        for (FakePlant* fake : fakes) {
            if (fake->window)
                PostMessageA(fake->window, WM_CLOSE, 0, 0);
            if (fake->process.hProcess && !WaitForProcessExit(fake->process.hProcess, 5000))
                TerminateProcess(fake->process.hProcess, 9);
            CloseHandle(fake->process.hProcess);
            CloseHandle(fake->process.hThread);
            delete fake;
        }
        // Makes a second call harmless: the resize test calls TearDown itself after each case, and
        // the fixture then calls it once more with nothing left to free.
        fakes.clear();
        // The surface leaves with the last server.
        EXPECT_TRUE(WaitUntil([] { return SurfaceProcessId() == 0; }, 8000)) << "surface still runs";
    }

    // Owned here from StartFake to TearDown, in the order of starting, which the tests with
    // several plants rely on when they use an index.
    std::vector<FakePlant*> fakes;
};

// --- registration and the list ----------------------------------------------

TEST_F(WallglintTest, RegisteredServerIsListedAndTheSurfaceIsAFullScreenBottomWindow) {
    const FakePlant& fake = StartFake();
    EXPECT_TRUE(Listed(fake.window));
    HWND surface = SurfaceWindow();
    ASSERT_TRUE(IsWindow(surface));
    char cls[64] = {};
    GetClassNameA(surface, cls, sizeof cls);
    EXPECT_STREQ("WallglintSurface", cls);
    // The rectangle starts at (0, 0) and has the size of the primary screen; being full-screen,
    // the surface's coordinates are also screen coordinates, which the pixel checks in the other
    // tests build on.
    RECT r;
    GetWindowRect(surface, &r);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), r.right);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), r.bottom);
    EXPECT_TRUE(IsWindowVisible(surface));
    // Walks down the z-order from the surface. Hidden windows may lie below it; only a visible one
    // would show that the surface is not at the bottom.
    for (HWND below = GetWindow(surface, GW_HWNDNEXT); below; below = GetWindow(below, GW_HWNDNEXT))
        EXPECT_FALSE(IsWindowVisible(below)) << "a visible window lies below the surface";
    EXPECT_NE(surface, GetForegroundWindow());
}

TEST(WallglintList, UnregisterMovesTheLastServerIntoTheFreedSlot) {
    PumpedWindows w(4);
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(Wallglint_Register(w[i], "plant.plt"));
    // An exact count holds only if the list was empty before, so every test has to leave it empty,
    // as the destructor of PumpedWindows and TearDown do.
    ASSERT_EQ(4, Shared().serverCount);
    // Slots 0, 1, 2, 3 hold windows 0, 1, 2, 3. Removing window 1 moves the last one into its
    // place: 0, 3, 2. The order of registration is thus not kept by the list.
    Wallglint_Unregister(w[1]);
    ASSERT_EQ(3, Shared().serverCount);
    EXPECT_EQ(Handle(w[0]), Shared().servers[0]);
    EXPECT_EQ(Handle(w[3]), Shared().servers[1]);
    EXPECT_EQ(Handle(w[2]), Shared().servers[2]);
    Wallglint_Unregister(w[2]);  // the last one: nothing moves
    ASSERT_EQ(2, Shared().serverCount);
    EXPECT_EQ(Handle(w[0]), Shared().servers[0]);
    EXPECT_EQ(Handle(w[3]), Shared().servers[1]);
}

TEST(WallglintList, EighteenthRegistrationFailsAndAFreedPlaceIsTakenAgain) {
    PumpedWindows w(18);
    for (int i = 0; i < 17; i++)
        ASSERT_TRUE(Wallglint_Register(w[i], "plant.plt")) << i;
    EXPECT_EQ(17, Shared().serverCount);
    // The 18th window is turned away and must leave no trace: the count stays 17 and the window is
    // not in the list.
    EXPECT_FALSE(Wallglint_Register(w[17], "plant.plt"));
    EXPECT_EQ(17, Shared().serverCount);
    EXPECT_FALSE(Listed(w[17]));
    // Brings the count to 16, so the window refused before now fits and the count is 17 again.
    Wallglint_Unregister(w[5]);
    EXPECT_TRUE(Wallglint_Register(w[17], "plant.plt"));
    EXPECT_EQ(17, Shared().serverCount);
}

TEST(WallglintList, RegisteringTwiceListsTheWindowOnce) {
    PumpedWindows w(1);
    ASSERT_TRUE(Wallglint_Register(w[0], "plant.plt"));
    // The second call also succeeds, but it must not take a second place; otherwise one
    // unregistration would leave the window listed.
    ASSERT_TRUE(Wallglint_Register(w[0], "plant.plt"));
    EXPECT_EQ(1, Shared().serverCount);
}

TEST(WallglintList, SurfaceEndsAfterTheLastServerLeavesAndTheNextRegistrationStartsItAgain) {
    PumpedWindows w(1);
    ASSERT_TRUE(Wallglint_Register(w[0], "plant.plt"));
    // Asked for without any waiting: when Wallglint_Register returns true, the surface's window
    // already exists.
    DWORD first = SurfaceProcessId();
    ASSERT_NE(0u, first);
    // Opened while the process still runs. The handle keeps meaning this process even if its id is
    // given to another one, and SYNCHRONIZE is all that waiting needs.
    HANDLE firstProcess = OpenProcess(SYNCHRONIZE, FALSE, first);
    Wallglint_Unregister(w[0]);
    EXPECT_TRUE(WaitForProcessExit(firstProcess, 8000)) << "surface did not end";
    CloseHandle(firstProcess);
    // The field has to be cleared, not merely stale: SurfaceProcessId would report 0 in both
    // cases, so the raw value is checked.
    EXPECT_EQ(0u, Shared().desktopWindow);

    // The same window registers again, so nothing from its first stay may stand in the way of a
    // new surface.
    ASSERT_TRUE(Wallglint_Register(w[0], "plant.plt"));
    EXPECT_TRUE(IsWindow(SurfaceWindow()));
    EXPECT_NE(0u, SurfaceProcessId());
    Wallglint_Unregister(w[0]);
    EXPECT_TRUE(WaitUntil([] { return SurfaceProcessId() == 0; }, 8000));
}

// --- painting ---------------------------------------------------------------

TEST_F(WallglintTest, UpdateHasTheServerDrawItsPictureAtItsRectangle) {
    const FakePlant& fake = StartFake();
    ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); })) << "no code 1 after the first update";
    // Read together: a repaint of the surface shows its background for a
    // moment before the server draws again.
    COLORREF background = 0, corner1 = 0, corner2 = 0, hole = 0, outside = 0;
    bool shown = WaitUntil(
        [&] {
            // A point far from the plant gives the surface's own colour, so the test need not know
            // what that colour is.
            background = ScreenPixel(600, 600);
            // Two pixels inside opposite corners of the plant at (100, 100) to (200, 180);
            // together they show that the picture has the right place and size.
            corner1 = ScreenPixel(102, 102);
            corner2 = ScreenPixel(198, 178);
            hole = ScreenPixel(150, 140);
            outside = ScreenPixel(99, 99);
            return corner1 == kRed && corner2 == kRed && hole == background && outside == background;
        },
        5000);
    EXPECT_TRUE(shown);
    EXPECT_EQ(kRed, corner1) << "opaque corner";
    EXPECT_EQ(kRed, corner2) << "opaque corner";
    EXPECT_EQ(background, hole) << "the hole shows the surface";
    EXPECT_EQ(background, outside) << "outside the plant";
    // Guards the comparisons above: with a red background, the hole and the outside would match
    // without proving anything.
    EXPECT_NE(kRed, background);
    EXPECT_FALSE(TakeScreenshot("wallglint_fake_plant").empty());
}

struct ClipCase {
    const char* name;
    std::vector<RECT> areas;   // updated together
    RECT box;                  // what the clip regions the server gets cover
    unsigned long rects;       // rectangles of each region, or 0: fewer than the areas in all
};

// The surface may paint the areas in more than one go; what the server is
// given in all of them together is checked.
TEST_F(WallglintTest, ClipRegionIsTheUpdatedAreaOrItsBoundsWhenTooLarge) {
    // Single pixels, two apart, with every other row shifted by one: y = 100 starts at x = 100 and
    // y = 102 at x = 101. That is 40 rows of 50, or 2000 rectangles of 16 bytes each. The last row
    // is y = 178, so the bounds end at 179 and not at the plant's 180.
    std::vector<RECT> checkerboard;
    for (int y = 100; y < 180; y += 2)
        for (int x = 100 + (y / 2) % 2; x < 200; x += 2)
            checkerboard.push_back(RECT{x, y, x + 1, y + 1});
    // The expected boxes are the updated area cut to the plant at {100, 100, 200, 180}. For the
    // one over the edge, {50, 150, 130, 300} leaves {100, 150, 130, 180}.
    const ClipCase cases[] = {
        {"part of the plant", {{120, 100, 140, 120}}, {120, 100, 140, 120}, 1},
        {"overlapping the plant's edge", {{50, 150, 130, 300}}, {100, 150, 130, 180}, 1},
        // Without a shell the surface hands over the bounds of what it
        // painted: the display gets all of that area from it.
        {"three pieces", {{100, 100, 110, 110}, {130, 100, 140, 110}, {160, 100, 170, 110}}, {100, 100, 170, 110}, 1},
        {"2000 pieces, more than 4096 bytes", checkerboard, {100, 100, 200, 179}, 0},
    };
    // The most rectangles that fit behind the header in the buffer for the clip region. The header
    // takes 32 bytes and a RECT 16, so a buffer of 4096 bytes would hold (4096 - 32) / 16 = 254.
    constexpr unsigned long kMostRects = (vg::kClipRegionSize - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    const FakePlant& fake = StartFake();
    ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }));
    // Lets the draws of the start-up run out, so that they do not land in the log after it is
    // cleared for the first case.
    Settle(300);
    for (const ClipCase& c : cases) {
        fake.ClearLog();
        for (const RECT& area : c.areas)
            Wallglint_Update(&area);
        ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); })) << c.name;
        // The wait above ends with the first draw; the surface may paint in several goes, and the
        // rest must be logged before they are added up.
        Settle(300);
        RECT covered = {};
        unsigned long rects = 0;
        for (const FakePlant::Draw& d : fake.Draws()) {
            // UnionRect ignores an empty rectangle, so starting from an empty one gives the bounds
            // of the draws alone, without pulling in (0, 0).
            UnionRect(&covered, &covered, &d.box);
            rects += d.rects;
            EXPECT_LE(d.rects, kMostRects) << c.name;
            if (c.rects) {
                EXPECT_EQ(c.rects, d.rects) << c.name;
            }
        }
        EXPECT_TRUE(EqualRect(&c.box, &covered)) << c.name << ": covered " << covered.left << " " << covered.top
                                                 << " " << covered.right << " " << covered.bottom;
        // For the checkerboard the exact split is left open; it is enough that the regions
        // together have fewer than the 2000 rectangles that were updated.
        if (!c.rects) {
            EXPECT_LT(rects, c.areas.size()) << c.name << ": given as coarser regions";
        }
        // Both points lie in the opaque band above the hole, which begins at y = 120, so they are
        // red after every partial repaint.
        EXPECT_EQ(kRed, ScreenPixel(120, 105)) << c.name << ": the plant stays whole";
        EXPECT_EQ(kRed, ScreenPixel(150, 105)) << c.name << ": the plant stays whole";
    }
}

TEST_F(WallglintTest, UpdateElsewhereDoesNotAskTheServerToDraw) {
    const FakePlant& fake = StartFake();
    ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }));
    Settle(300);
    fake.ClearLog();
    RECT elsewhere = {400, 400, 500, 500};
    Wallglint_Update(&elsewhere);
    // There is no event to wait for when nothing should happen, so the test gives a wrong draw
    // half a second to show up.
    Settle(500);
    EXPECT_FALSE(fake.Logged("draw"));
}

// --- uncovered plants ---------------------------------------------------------

// The screen inside rect, read at once, as 0x00RRGGBB values row by row.
std::vector<uint32_t> ScreenRgb(const RECT& rect) {
    // Copies the screen in one BitBlt instead of many GetPixel calls, so the pixels belong to one
    // moment and a whole plant can be compared on each poll.
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so the first row in memory is the top row on
    // the screen.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows have no padding, so the bitmap can be copied as one block of w *
    // h * 4 bytes.
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY);
    // GDI may batch drawing calls; the copy has to be finished before the bits are read directly.
    GdiFlush();
    std::memcpy(pixels.data(), bits, pixels.size() * 4);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// A COLORREF has red in its lowest byte, a pixel of the bitmap has blue there. RGB(30, 140, 40) is
// 0x00288C1E and becomes 0x001E8C28.
uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Pixels of the fake's rectangle that differ from its picture: the square
// in its colour, the middle half the surface's background.
int WrongPlantPixels(const RECT& r, COLORREF colour, COLORREF background) {
    // The count is 0 only when the plant is whole; the callers poll for that and print the number
    // when it fails.
    std::vector<uint32_t> shown = ScreenRgb(r);
    int w = r.right - r.left, h = r.bottom - r.top, wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // A quarter is left on each side. For 100 x 80 the hole is x from 25 to 74 and y from
            // 20 to 59, that is 50 x 40 pixels. It has to match the picture the fake draws.
            bool hole = x >= w / 4 && x < w - w / 4 && y >= h / 4 && y < h - h / 4;
            wrong += shown[static_cast<size_t>(y) * w + x] != Rgb(hole ? background : colour);
        }
    return wrong;
}

// An ordinary captioned window with a white client area, on a thread of its
// own: Wine's move loop runs on the window's thread while the test drags.
class CoverWindow {
public:
    explicit CoverWindow(RECT rect, DWORD style = WS_OVERLAPPED | WS_CAPTION, const char* cls = "WallglintTestCover")
        : rect(rect), style(style), cls(cls) {
        ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = CreateThread(nullptr, 0, Run, this, 0, &threadId);
        // The thread stores the window before it sets the event, so the member can be used as soon
        // as the constructor returns.
        WaitForSingleObject(ready, 10000);
    }
    ~CoverWindow() {
        // Ends the message loop; the thread then destroys its window itself. Waiting for the
        // thread means the cover is gone when the destructor returns.
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
        CloseHandle(ready);
    }
    // Posted, so it returns at once. DefWindowProc answers WM_CLOSE by destroying the window,
    // while the thread runs on until the destructor.
    void Close() { PostMessageA(window, WM_CLOSE, 0, 0); }
    HWND window = nullptr;

private:
    static DWORD WINAPI Run(LPVOID arg) {
        auto* self = static_cast<CoverWindow*>(arg);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        // White differs from the plants and is the colour the tests look for to know that the
        // cover is on the screen.
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = self->cls;
        RegisterClassA(&wc);
        const RECT& r = self->rect;
        self->window = CreateWindowA(wc.lpszClassName, "Cover", self->style | WS_VISIBLE, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
        // The pause tests need the cover to be the window in front, not merely a visible one.
        SetForegroundWindow(self->window);
        SetEvent(self->ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        // The window may already be gone through Close, whereas WM_QUIT alone leaves it standing.
        if (IsWindow(self->window))
            DestroyWindow(self->window);
        return 0;
    }
    RECT rect;
    DWORD style;
    // Only the pointer is kept, and the thread reads it later, so callers pass string literals.
    const char* cls;
    HANDLE ready = nullptr, thread = nullptr;
    DWORD threadId = 0;
};

struct UncoverCase {
    const char* name;
    RECT start;                                  // the window over the plants
    std::function<void(CoverWindow&)> leave;     // how it goes away
};

// The fakes draw only when asked, so a plant left half-erased stays so:
// each must be whole again without any update of its own.
TEST_F(WallglintTest, PlantsAWindowLeavesAreWholeAgainAtOnce) {
    // The two colours of each row are the same value: "1E8C28" is (30, 140, 40). The fakes are
    // started in this order, so an index here is also the index in the fixture's list.
    const struct {
        RECT rect;
        const char* colour;
        COLORREF rgb;
    } plants[] = {
        {{100, 100, 200, 180}, "DC1E1E", RGB(220, 30, 30)},
        {{260, 120, 340, 220}, "1E8C28", RGB(30, 140, 40)},
        {{400, 90, 520, 170}, "2850C8", RGB(40, 80, 200)},
    };
    auto dragCaption = [](int dx, int dy) {
        // The values are captured by copy, because the function returned here is called long after
        // dragCaption has returned.
        return [dx, dy](CoverWindow& cover) {
            RECT r;
            GetWindowRect(cover.window, &r);
            // Takes the window by the middle of its caption; half the caption height plus 2 px for
            // the frame lands inside the bar.
            int x = (r.left + r.right) / 2, y = r.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2;
            DragFromTo(x, y, x + dx, y + dy);
        };
    };
    // Each way out clears all three plants. Dragged by 320 down, the window covers y from 380 to
    // 580, and the lowest plant ends at 220. Dragged by 560 to the right, it covers x from 580 to
    // 720, and the last plant ends at 520; on the way it passes over the plants.
    const UncoverCase cases[] = {
        {"closed", {60, 60, 580, 260}, [](CoverWindow& cover) { cover.Close(); }},
        {"hidden", {60, 60, 580, 260}, [](CoverWindow& cover) { ShowWindow(cover.window, SW_HIDE); }},
        {"dragged away", {60, 60, 580, 260}, dragCaption(0, 320)},
        {"dragged across", {20, 50, 160, 300}, dragCaption(560, 0)},
    };
    for (const auto& p : plants)
        StartFake(p.rect, p.colour);
    // The surface paints its background in the system's desktop colour; it is what shows through
    // the holes.
    const COLORREF background = GetSysColor(COLOR_DESKTOP);
    auto wrong = [&](int i) { return WrongPlantPixels(plants[i].rect, plants[i].rgb, background); };
    auto allWhole = [&] { return wrong(0) == 0 && wrong(1) == 0 && wrong(2) == 0; };
    ASSERT_TRUE(WaitUntil(allWhole)) << "the first frames are whole";
    for (const UncoverCase& c : cases) {
        {
            CoverWindow cover(c.start);
            // Without this the plants could still be whole from before, and the wait after leaving
            // would succeed although nothing had been uncovered. The white pixel shows that the
            // cover has painted itself, not just erased a plant.
            ASSERT_TRUE(WaitUntil([&] { return wrong(0) > 0 && ScreenPixel(c.start.left + 40, 150) == RGB(255, 255, 255); }))
                << c.name << ": the window is shown over the plants";
            Settle(200);
            // Cleared while the cover is up, so a draw found later was caused by uncovering.
            for (FakePlant* fake : fakes)
                fake->ClearLog();
            DWORD start = GetTickCount();
            c.leave(cover);
            bool whole = WaitUntil(allWhole, 5000);
            DWORD took = GetTickCount() - start;
            std::printf("[ measured ] %s: plants whole %lu ms after the window began to go\n", c.name,
                        static_cast<unsigned long>(took));
            EXPECT_TRUE(whole) << c.name << ": wrong pixels " << wrong(0) << ", " << wrong(1) << ", " << wrong(2);
            for (FakePlant* fake : fakes)
                EXPECT_TRUE(fake->Logged("draw")) << c.name << ": asked to draw what was uncovered";
            if (!whole)
                TakeScreenshot("wallglint_uncovered_plants");
        }
        // The cover is destroyed by now in every case, including the ones that were only hidden or
        // moved; that must not damage the plants either.
        ASSERT_TRUE(WaitUntil(allWhole, 5000)) << c.name;
    }
    EXPECT_FALSE(TakeScreenshot("wallglint_uncovered_plants").empty());
}

TEST_F(WallglintTest, PictureOfAServerThatDiedIsRemoved) {
    const FakePlant& dying = StartFake({100, 100, 200, 180}, "DC1E1E");
    const FakePlant& living = StartFake({300, 100, 400, 180}, "2850C8");
    const COLORREF background = GetSysColor(COLOR_DESKTOP);
    ASSERT_TRUE(WaitUntil([&] {
        return WrongPlantPixels(dying.rect, kRed, background) == 0 &&
               WrongPlantPixels(living.rect, RGB(40, 80, 200), background) == 0;
    }));
    // Killed, the server cannot unregister, so the surface has to find out by itself that its
    // window is gone.
    TerminateProcess(dying.process.hProcess, 9);
    ASSERT_TRUE(WaitForProcessExit(dying.process.hProcess, 5000));
    // Here the whole rectangle must be background, not only the hole.
    auto empty = [&] {
        std::vector<uint32_t> shown = ScreenRgb(dying.rect);
        for (uint32_t p : shown)
            if (p != Rgb(background))
                return false;
        return true;
    };
    EXPECT_TRUE(WaitUntil(empty, 5000)) << "the dead server's picture is gone";
    // Asked once and without waiting: the neighbour's picture must be intact at the moment the
    // dead one's has gone.
    EXPECT_EQ(0, WrongPlantPixels(living.rect, RGB(40, 80, 200), background)) << "the other stays";
    EXPECT_FALSE(Listed(dying.window));
}

// --- pause behind full-screen programs ------------------------------------------

bool DrawingPaused() { return DrawingPausedNow(); }

// While drawing is paused an update asks no server to draw; when it ends,
// every plant is drawn again at once.
void ExpectPausedThenWholeAgain(const FakePlant& fake, const char* name, const std::function<void()>& end) {
    // An ASSERT here leaves only this function, so the caller carries on after a failure.
    ASSERT_TRUE(WaitUntil(DrawingPaused, 3000)) << name << ": drawing pauses";
    Settle(300);
    fake.ClearLog();
    Wallglint_Update(&fake.rect);
    // Longer than an update usually needs to reach the server, so that silence means the pause
    // holds.
    Settle(600);
    EXPECT_FALSE(fake.Logged("draw")) << name << ": nothing is drawn while paused";
    DWORD start = GetTickCount();
    // The caller's way of ending the pause: closing the cover or sending the unlock notice. No
    // update follows, so the redraw has to come from the surface itself.
    end();
    const COLORREF background = GetSysColor(COLOR_DESKTOP);
    // Both parts matter: the picture from before the pause may still be on the screen, so a whole
    // plant alone would not prove that drawing goes on.
    EXPECT_TRUE(WaitUntil([&] { return !DrawingPaused() && WrongPlantPixels(fake.rect, kRed, background) == 0; },
                          5000))
        << name << ": the plant is whole again";
    std::printf("[ measured ] %s: plant whole %lu ms after the pause ended\n", name,
                static_cast<unsigned long>(GetTickCount() - start));
}

TEST_F(WallglintTest, DrawingPausesBehindAProgramCoveringItsMonitor) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The cases put the limit between 90 and 96 per cent of the screen. With a height of 768 the
    // covers are 691 and 737 px high. The last one fills the screen but is exempt through its
    // window class.
    const struct {
        const char* name;
        RECT rect;
        DWORD style;
        const char* cls;
        bool pauses;
    } cases[] = {
        {"full screen", {0, 0, sw, sh}, WS_POPUP, "WallglintTestGame", true},
        {"96 % of the screen", {0, 0, sw, sh * 96 / 100}, WS_POPUP, "WallglintTestGame", true},
        {"larger than the screen", {-8, -8, sw + 8, sh + 8}, WS_POPUP, "WallglintTestGame", true},
        {"90 % of the screen", {0, 0, sw, sh * 90 / 100}, WS_POPUP, "WallglintTestGame", false},
        {"the shell's own window", {0, 0, sw, sh}, WS_POPUP, "MultitaskingViewFrame", false},
    };
    const FakePlant& fake = StartFake();
    const COLORREF background = GetSysColor(COLOR_DESKTOP);
    ASSERT_TRUE(WaitUntil([&] { return WrongPlantPixels(fake.rect, kRed, background) == 0; }));
    for (const auto& c : cases) {
        // On the heap because deleting it is what ends the pause, at a moment chosen inside
        // ExpectPausedThenWholeAgain.
        auto* cover = new CoverWindow(c.rect, c.style, c.cls);
        if (c.pauses) {
            ExpectPausedThenWholeAgain(fake, c.name, [&] { delete cover; });
        } else {
            // Gives a wrong pause time to begin before the test states that there is none.
            Settle(800);
            EXPECT_FALSE(DrawingPaused()) << c.name;
            fake.ClearLog();
            Wallglint_Update(&fake.rect);
            EXPECT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }, 3000)) << c.name << ": still drawn";
            delete cover;
        }
    }
}

TEST_F(WallglintTest, DrawingPausesWhileTheSessionIsLocked) {
    const FakePlant& fake = StartFake();
    const COLORREF background = GetSysColor(COLOR_DESKTOP);
    ASSERT_TRUE(WaitUntil([&] { return WrongPlantPixels(fake.rect, kRed, background) == 0; }));
    // Wine never locks: the session notices are sent as Windows sends them.
    PostMessageA(SurfaceWindow(), WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1);
    ExpectPausedThenWholeAgain(fake, "locked", [] {
        PostMessageA(SurfaceWindow(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
    });
}

// --- mouse ------------------------------------------------------------------

TEST_F(WallglintTest, DoubleClickOpensTheDialogOnlyOnAnOpaquePixel) {
    struct {
        const char* name;
        POINT at;
        bool opens;
    } const cases[] = {
        {"the hole", {150, 140}, false},
        {"beside the plant", {300, 300}, false},
        {"the opaque square", {105, 105}, true},
    };
    const FakePlant& fake = StartFake();
    ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }));
    for (const auto& c : cases) {
        fake.ClearLog();
        Settle(600);  // no double-click with the previous case
        DoubleClickAt(c.at.x, c.at.y);
        if (c.opens) {
            EXPECT_TRUE(WaitUntil([&] { return fake.Logged("open 33"); }, 3000)) << c.name;
            EXPECT_EQ(Handle(fake.window), Shared().editingServer) << c.name;
        } else {
            Settle(800);
            EXPECT_FALSE(fake.Logged("open 33")) << c.name;
        }
        bool asked = fake.Logged("hit 4");
        // True for the hole and the square, false for (300, 300). In the hole the server is asked
        // and the dialog still stays shut, so its answer decides, not the rectangle.
        EXPECT_EQ(c.at.x < 200 && c.at.y < 180, asked) << c.name << ": hit test asked only inside the plant";
    }
}

TEST_F(WallglintTest, DoubleClickOnAnotherPlantClosesTheOpenDialogFirst) {
    const FakePlant& a = StartFake({100, 100, 200, 180});
    const FakePlant& b = StartFake({300, 100, 400, 180}, "1ECC1E");
    ASSERT_TRUE(WaitUntil([&] { return a.Logged("draw") && b.Logged("draw"); }));
    // Opens the dialog by the hook code directly; Send waits for the answer, so the shared field
    // can be checked on the next line.
    a.Send(vg::HookOpenDialog);
    ASSERT_EQ(Handle(a.window), Shared().editingServer);
    DoubleClickAt(305, 105);
    EXPECT_TRUE(WaitUntil([&] { return b.Logged("open 33"); }, 3000));
    // Not waited for: when the second dialog has opened, the first must already have been closed.
    EXPECT_TRUE(a.Logged("close 35"));
    EXPECT_EQ(Handle(b.window), Shared().editingServer);
}

TEST_F(WallglintTest, TopmostPlantGetsTheDoubleClickWhereTwoOverlap) {
    const FakePlant& under = StartFake({100, 100, 200, 180});
    const FakePlant& over = StartFake({150, 100, 250, 180}, "1E1ECC");
    ASSERT_TRUE(WaitUntil([&] { return under.Logged("draw") && over.Logged("draw"); }));
    EXPECT_TRUE(WaitUntil([] { return ScreenPixel(190, 105) == RGB(30, 30, 204); }, 5000))
        << "the later server is drawn on top";
    // The plants share x from 150 to 200. At (190, 105) both are opaque, above the hole of each,
    // so only their order decides who gets the click.
    DoubleClickAt(190, 105);
    EXPECT_TRUE(WaitUntil([&] { return over.Logged("open 33"); }, 3000));
    EXPECT_FALSE(under.Logged("open 33"));
}

TEST_F(WallglintTest, DragOfTheOpenPlantMovesItPausingTheWorker) {
    const FakePlant& fake = StartFake();
    ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }));
    fake.Send(vg::HookOpenDialog);
    // Three pixels outside the plant's corner, where without an open dialog the background would
    // show.
    EXPECT_TRUE(WaitUntil([] { return ScreenPixel(97, 97) == RGB(0, 0, 0); }, 3000))
        << "frame around the plant being edited";
    EXPECT_TRUE(WaitUntil([] { return ScreenPixel(102, 102) == kRed; }, 3000))
        << "the plant inside the frame";
    fake.ClearLog();
    // Starts 10 px inside the corner, clear of the edges, so the drag moves the plant and does not
    // resize it. The shift is 50 and 40 px, which takes {100, 100, 200, 180} to {150, 140, 250,
    // 220}.
    DragFromTo(110, 110, 160, 150);
    ASSERT_TRUE(WaitUntil([&] { return fake.Logged("resume 13"); }, 5000));
    // The order is the point: 12 comes before anything else and 13 last, with a single 8 after the
    // four codes 11. The new place is thus applied once at the end, not at each step.
    EXPECT_EQ((std::vector<int>{12, 11, 11, 11, 11, 8, 13}),
              fake.Codes({"pause", "limit", "apply", "resume"}));
    EXPECT_EQ((EditBox{150, 140, 250, 220}), fake.LastEditRect("apply"));
    // (102, 102) lies outside the new rectangle, so red there would be a remnant of the old
    // picture.
    EXPECT_TRUE(WaitUntil([] { return ScreenPixel(152, 142) == kRed && ScreenPixel(102, 102) != kRed; },
                          5000))
        << "the plant at its new place, its old place repainted";
    TakeScreenshot("wallglint_moved_plant");
}

TEST_F(WallglintTest, DragOfTheCornerResizesKeepingTheAspectWithinTheLimits) {
    // In the first case the mouse goes 40 px each way. 40 px of height on a plant of 100 x 80
    // equal 50 px of width, more than the 40 px pulled sideways, so the height decides.
    struct {
        const char* name;
        POINT from, to;
        EditBox expected;
    } const cases[] = {
        // 100 x 80 grows by the larger pull, 50 px: 150 x 120, top-left kept.
        {"bottom-right corner", {197, 177}, {237, 217}, {100, 100, 250, 220}},
        // The fake allows at most 200 x 200: 200 x 160.
        {"beyond the maximum", {197, 177}, {600, 600}, {100, 100, 300, 260}},
        // At least 20 x 20: 25 x 20, the bottom-right corner kept.
        {"top-left corner to the minimum", {102, 102}, {195, 175}, {175, 160, 200, 180}},
    };
    for (const auto& c : cases) {
        const FakePlant& fake = StartFake();
        ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); })) << c.name;
        fake.Send(vg::HookOpenDialog);
        fake.ClearLog();
        DragFromTo(c.from.x, c.from.y, c.to.x, c.to.y);
        ASSERT_TRUE(WaitUntil([&] { return fake.Logged("resume 13"); }, 5000)) << c.name;
        EXPECT_EQ(c.expected, fake.LastEditRect("apply")) << c.name;
        // Each case needs a plant at its first place and size, so the fake is ended and the
        // surface with it. The reference to the fake is invalid from here on.
        TearDown();
    }
}

TEST_F(WallglintTest, DragWithoutAnOpenDialogChangesNothing) {
    const FakePlant& fake = StartFake();
    ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }));
    fake.ClearLog();
    DragFromTo(110, 110, 160, 150);
    Settle(500);
    EXPECT_TRUE(fake.Codes({"pause", "limit", "apply", "resume"}).empty());
}

// --- recovery ---------------------------------------------------------------

TEST_F(WallglintTest, ServerReattachesThroughRehookWhenTheSurfaceDies) {
    const FakePlant& fake = StartFake();
    ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }));
    // Kept to tell the new surface from the old one, as the window may reappear quickly.
    DWORD pid = SurfaceProcessId();
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    ASSERT_TRUE(process);
    fake.ClearLog();
    // A killed surface clears nothing, so its window handle stays in the shared section; the
    // servers have to notice that it is dead.
    TerminateProcess(process, 9);
    WaitForProcessExit(process, 5000);
    CloseHandle(process);
    // Both are needed: the server has gone through its rehook, and a live surface window exists
    // again.
    EXPECT_TRUE(WaitUntil([&] { return fake.Logged("rehook") && SurfaceProcessId() != 0; }, 15000));
    EXPECT_NE(pid, SurfaceProcessId());
    EXPECT_TRUE(Listed(fake.window));
    EXPECT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }, 5000)) << "the plant is drawn again";
    EXPECT_TRUE(WaitUntil([] { return ScreenPixel(102, 102) == kRed; }, 5000));
}

// A stand-in shell for this process: "Progman" holding "SHELLDLL_DefView",
// as the Windows desktop has them.
class FakeShell {
public:
    // The windows belong to the thread that constructs this object, so their messages are served
    // only while the test waits in WaitUntil or Settle.
    FakeShell() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Progman";
        RegisterClassA(&wc);
        wc.lpszClassName = "SHELLDLL_DefView";
        RegisterClassA(&wc);
        progman = CreateWindowA("Progman", "Program Manager", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
        CreateWindowA("SHELLDLL_DefView", "", WS_CHILD, 0, 0, 10, 10, progman, nullptr, wc.hInstance, nullptr);
    }
    ~FakeShell() {
        // A test may have destroyed the window itself to play the end of the shell.
        if (IsWindow(progman))
            DestroyWindow(progman);
        // Possible only once no window of the class is left, hence after DestroyWindow. Later
        // tests then start without a desktop shell again.
        UnregisterClassA("Progman", GetModuleHandleA(nullptr));
        UnregisterClassA("SHELLDLL_DefView", GetModuleHandleA(nullptr));
    }
    HWND progman = nullptr;
};

TEST_F(WallglintTest, ShellStartReattachesTheSurfaceColourKeyedAndOwnedByTheDesktop) {
    const FakePlant& fake = StartFake();
    ASSERT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }));
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    HWND first = SurfaceWindow();

    // No shell before and none now (a DPI change): the surface stays.
    PostMessageA(first, taskbarCreated, 0, 0);
    Settle(500);
    EXPECT_EQ(first, SurfaceWindow());

    // Created only after the check without a shell; from here to the end of the test there is a
    // desktop to be found.
    FakeShell shell;
    fake.ClearLog();
    PostMessageA(first, taskbarCreated, 0, 0);
    // A new window is expected, not the old one restyled, so both the change of the handle and its
    // being alive are checked.
    ASSERT_TRUE(WaitUntil([&] { return SurfaceWindow() != first && IsWindow(SurfaceWindow()); }, 5000));
    HWND second = SurfaceWindow();
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(first); }, 2000)) << "the old window goes";
    EXPECT_EQ(shell.progman, GetWindow(second, GW_OWNER));
    EXPECT_TRUE(GetWindowLongA(second, GWL_EXSTYLE) & WS_EX_LAYERED);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(second, &key, &alpha, &flags));
    EXPECT_EQ(RGB(255, 0, 255), key);
    EXPECT_TRUE(flags & LWA_COLORKEY);
    EXPECT_TRUE(WaitUntil([&] { return fake.Logged("refresh 9") && fake.Logged("draw"); }, 5000))
        << "servers are asked to refresh and draw into the new window";
    EXPECT_TRUE(Listed(fake.window));

    // The same shell announced again: nothing changes.
    PostMessageA(second, taskbarCreated, 0, 0);
    // An idle wait, after which the handle must be the same: a needless rebuild would make the
    // plants flicker.
    Settle(500);
    EXPECT_EQ(second, SurfaceWindow());

    // The shell's desktop goes: a bottom-most window of its own takes over.
    fake.ClearLog();
    // Windows destroys owned windows together with their owner, so the surface needs a new window
    // here; the child with the icons goes as well.
    DestroyWindow(shell.progman);
    ASSERT_TRUE(WaitUntil([&] { return SurfaceWindow() != second && IsWindow(SurfaceWindow()); }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(second); }, 2000));
    // Back to the state without a shell: no owner and no key colour.
    EXPECT_EQ(nullptr, GetWindow(SurfaceWindow(), GW_OWNER));
    EXPECT_FALSE(GetWindowLongA(SurfaceWindow(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(WaitUntil([&] { return fake.Logged("draw"); }, 5000));
}

// --- drag geometry ------------------------------------------------------------

TEST(WallglintEditGeometry, ZoneUnderTheMouse) {
    // The cases mark how far the edges reach: 3 px above the top still counts, while 4 px below
    // the bottom and 5 px to the left do not. A corner is the two sides' flags combined.
    const EditBox r{100, 100, 200, 180};
    struct {
        int x, y, zone;
    } const cases[] = {
        {150, 140, vg::ZoneMove},           {101, 140, vg::ZoneLeft},
        {198, 140, vg::ZoneRight},          {150, 97, vg::ZoneTop},
        {150, 182, vg::ZoneBottom},         {99, 99, vg::ZoneLeft | vg::ZoneTop},
        {199, 179, vg::ZoneRight | vg::ZoneBottom}, {95, 140, vg::ZoneNone},
        {150, 184, vg::ZoneNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.zone, vg::EditZoneAt(r, c.x, c.y, 6, 4)) << c.x << "," << c.y;
}

TEST(WallglintEditGeometry, ResizeKeepsTheAspectTheLimitsAndTheOppositeSide) {
    // The aspect is height divided by width, 80 / 100, and is passed to ResizeEditBox separately.
    const EditBox start{100, 100, 200, 180};  // aspect 0.8
    const EditLimits none;
    EditLimits tight;
    tight.minWidth = 50;
    tight.maxWidth = 120;
    tight.minHeight = 20;
    tight.maxHeight = 200;
    // Right edge by 50: the width becomes 150 and the height 150 * 0.8 = 120, so with the bottom
    // kept at 180 the top is 60. With the maximum of 120 the height is 96 and the top 84. Pulled
    // by -90 the width would be 10; the minimum makes it 50 x 40. Dragging the bottom by 40 gives
    // 150 x 120 around the centre x = 150, from 75 to 225.
    struct {
        const char* name;
        int zone, dx, dy;
        EditLimits limits;
        EditBox expected;
    } const cases[] = {
        {"right edge keeps left and bottom", vg::ZoneRight, 50, 0, none, {100, 60, 250, 180}},
        {"left edge keeps right and bottom", vg::ZoneLeft, 50, 0, none, {150, 140, 200, 180}},
        {"bottom edge keeps top and centre", vg::ZoneBottom, 0, 40, none, {75, 100, 225, 220}},
        {"top edge keeps bottom and centre", vg::ZoneTop, 0, -40, none, {75, 60, 225, 180}},
        {"maximum width", vg::ZoneRight, 500, 0, tight, {100, 84, 220, 180}},
        {"minimum width", vg::ZoneRight, -90, 0, tight, {100, 140, 150, 180}},
        {"never below one pixel", vg::ZoneRight, -500, 0, none, {100, 179, 101, 180}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, vg::ResizeEditBox(start, c.zone, c.dx, c.dy, 0.8, c.limits)) << c.name;
}

TEST(WallglintEditGeometry, MoveKeepsThePlantOnTheSurface) {
    // The size stays 100 x 80 in each case. A move too far stops at the border: at the lower right
    // the box ends at (1024, 768) and so starts at (924, 688).
    const EditBox start{100, 100, 200, 180};
    EXPECT_EQ((EditBox{150, 120, 250, 200}), vg::MoveEditBox(start, 50, 20, 1024, 768));
    EXPECT_EQ((EditBox{0, 0, 100, 80}), vg::MoveEditBox(start, -500, -500, 1024, 768));
    EXPECT_EQ((EditBox{924, 688, 1024, 768}), vg::MoveEditBox(start, 5000, 5000, 1024, 768));
}

}  // namespace
