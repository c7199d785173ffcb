// VGServer with the real hook library: it registers in the shared section,
// its plant appears on the desktop surface, and it leaves the list at the end.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <ctime>
#include <thread>

#include "common/wallglint_win32.h"
#include "resources/vgserver_ids.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

// Runs real VGServer processes against the hook library loaded in this process and judges them
// from outside: by the shared section, the pixels on the screen, the saved plant file and the
// frame counts. A test writes its plants into a fresh folder, starts a server on each, and waits
// until the server's window is known from the shared list before it sends anything there. It ends
// the servers with WM_CLOSE and expects exit code 0. The desktop, the shared section and the
// surface are common to the tests, so what one leaves behind can reach the next.
bool Listed(const WallglintShared* shared, HWND window) {
    for (int32_t i = 0; i < shared->serverCount && i < int32_t(kMaxServers); i++)
        if (shared->servers[i] == uint32_t(uintptr_t(window))) return true;
    return false;
}

// plantRect as the server stored it in the placement fractions.
RECT StoredRect(const Plant& p) {
    // The placement is kept as fractions of the primary screen; adding 0.5 before the cut to LONG
    // rounds to the nearest pixel. On a screen 1024 wide, 0.7 gives 716.8, then 717.3, so 717,
    // where a plain cut would give 716.
    double sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const uint8_t* h = p.header.data();
    return RECT{LONG(sw * Get(h, PlantHeader::placeLeft) + 0.5), LONG(sh * Get(h, PlantHeader::placeTop) + 0.5),
                LONG(sw * Get(h, PlantHeader::placeRight) + 0.5),
                LONG(sh * Get(h, PlantHeader::placeBottom) + 0.5)};
}

TEST(ServerDesktop, RegistersDrawsOnTheSurfaceAndLeavesAtTheEnd) {
    WallglintShared* shared = Wallglint_SharedMem;
    ASSERT_NE(shared, nullptr) << "the hook library is loaded in this process";
    std::string path = FreshFolder("desktop") + "\\DESKTOP.PLT";
    ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(PlantRecipe{})));
    // Taken after the test's own write, so that SavedSinceMark answers for a save by the server
    // and not for this one.
    MarkWriteTime(path);

    ServerProcess server;
    ASSERT_TRUE(server.Start(path, TestProgramDir() + "\\VGServer.exe"));
    ASSERT_TRUE(server.WaitListed(shared, 15000)) << "listed in the shared section";
    // Kept apart for the check after the exit that the list no longer holds this window.
    HWND window = server.window;
    HWND surface = HWND(uintptr_t(shared->desktopWindow));
    EXPECT_TRUE(IsWindow(surface));

    ASSERT_TRUE(WaitUntil([&] { return SavedSinceMark(path); }, 10000));
    // The first frame on the screen: plant pixels around its placement
    // (every fourth pixel each way: reading the screen pixel by pixel is slow).
    EXPECT_TRUE(WaitUntil(
        [] {
            HDC screen = GetDC(nullptr);
            // The pixel near the screen's corner stands for the empty desktop; whatever differs
            // from it counts as plant.
            COLORREF background = GetPixel(screen, 2, 2);
            int plant = 0;
            // 68 rows of 75 samples, 5100 in all; more than 5 of them must differ from the
            // background.
            for (LONG y = 200; y < 470; y += 4)
                for (LONG x = 300; x < 600; x += 4) plant += GetPixel(screen, x, y) != background;
            ReleaseDC(nullptr, screen);
            return plant > 5;
        },
        15000))
        << "the first frame is on the screen";
    TakeScreenshot("server_desktop_first_frame");
    // The final rectangle is known only after the server has ended, and by then the screen need
    // not show the plant any more. So the frame is copied into a bitmap now and probed later.
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, sw, sh);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, sw, sh, screen, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);

    // The final save holds the rectangle of the frame on the screen.
    server.Post(WM_CLOSE);
    // The file is read only after the exit, when the final save is complete.
    EXPECT_EQ(server.WaitExit(), 0u);
    EXPECT_FALSE(Listed(shared, window));
    Plant stored;
    ASSERT_TRUE(ReadPlant(path, stored));
    RECT rect = StoredRect(stored);

    COLORREF background = GetPixel(copy, 2, 2);
    // The centre must be plant and a point 3 pixels off each side must not be. That distance keeps
    // a rounding error of one pixel in StoredRect from deciding the result.
    LONG cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    EXPECT_NE(GetPixel(copy, cx, cy), background) << "plant in the middle of " << rect;
    EXPECT_EQ(GetPixel(copy, rect.left - 3, cy), background) << "background beside it";
    EXPECT_EQ(GetPixel(copy, rect.right + 3, cy), background);
    EXPECT_EQ(GetPixel(copy, cx, rect.bottom + 3), background) << "and below it";
    EXPECT_EQ(GetPixel(copy, cx, rect.top - 3), background);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
}


// Carries the wanted process id into the EnumWindows callback and the match out of it; found stays
// null when no window matches.
struct DialogSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND w, LPARAM lParam) {
    auto* s = reinterpret_cast<DialogSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    // Longer class names are cut to 15 characters, which still cannot equal the six of the dialog
    // class.
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (owner == s->pid && IsWindowVisible(w) && std::string(cls) == "#32770") {
        s->found = w;
        // FALSE stops the enumeration at the first match. EnumWindows then returns 0 as it does on
        // failure, so the caller goes by found instead.
        return FALSE;
    }
    return TRUE;
}

// The visible dialog of a process (the plant dialog), or null.
HWND VisibleDialogOf(DWORD pid) {
    DialogSearch search = {pid, nullptr};
    EnumWindows(MatchDialog, LPARAM(&search));
    return search.found;
}

// The middle of a tab, in screen coordinates, read from the server's process.
bool TabCentre(HANDLE process, HWND tabs, int index, POINT* out) {
    // The system does not carry the rectangle of a tab control message across processes: the
    // control writes through the pointer in its own address space. The buffer therefore has to lie
    // in the server's process and be read back from there.
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    if (!remote) return false;
    RECT item = {};
    bool ok = SendMessageA(tabs, TCM_GETITEMRECT, index, LPARAM(remote)) &&
              ReadProcessMemory(process, remote, &item, sizeof item, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    *out = POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    // The item rectangle is in the tab control's client coordinates. The point is written on
    // failure too, so it may be used only when the result is true.
    return ok && ClientToScreen(tabs, out);
}

// Clicks with real input instead of posted messages, so that the system picks the window under the
// pointer; a window lying over the dialog would take the click. The pauses pump messages between
// the move, the press and the release.
void ClickScreen(POINT p) {
    SetCursorPos(p.x, p.y);
    PumpFor(50);
    for (DWORD flags : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        SendInput(1, &in, sizeof in);
        PumpFor(30);
    }
}

bool Above(HWND upper, HWND lower) {
    // GW_HWNDPREV leads to the next higher window, so the walk goes from lower up to the top of
    // the order. A window does not count as above itself.
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == upper) return true;
    return false;
}

// A surface that dies while a plant dialog is open is replaced at the
// bottom: the dialog stays in front and takes the user's clicks.
TEST(ServerDesktop, NewSurfaceGoesBelowTheOpenPlantDialog) {
    WallglintShared* shared = Wallglint_SharedMem;
    ASSERT_NE(shared, nullptr);
    std::string path = FreshFolder("desktop_dialog") + "\\DIALOG.PLT";
    ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(PlantRecipe{})));
    ServerProcess server;
    ASSERT_TRUE(server.Start(path, TestProgramDir() + "\\VGServer.exe"));
    ASSERT_TRUE(server.WaitListed(shared, 15000));
    DWORD_PTR answer = 0;
    // The time limit keeps a server that does not answer from hanging the test. The answer is not
    // looked at: the wait for a visible dialog decides.
    SendMessageTimeoutA(server.window, shared->hookMessage, HookOpenDialog, 0, SMTO_NORMAL, 5000, &answer);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = VisibleDialogOf(server.Id())) != nullptr; }, 10000));
    HWND tabs = GetDlgItem(dialog, IDC_PAGE_TABS);
    ASSERT_TRUE(tabs);

    HWND old = HWND(uintptr_t(shared->desktopWindow));
    DWORD oldPid = 0;
    // The surface's process is remembered because its id is what tells the replacement from the
    // window that was killed.
    GetWindowThreadProcessId(old, &oldPid);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, oldPid);
    ASSERT_TRUE(process);
    // The process gets no chance to run any code of its own, so desktopWindow can go on holding
    // the dead handle for a while. The wait below therefore checks the window and its owner, not
    // just that the field is set.
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
    HWND surface = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            surface = HWND(uintptr_t(shared->desktopWindow));
            DWORD pid = 0;
            if (surface && IsWindow(surface)) GetWindowThreadProcessId(surface, &pid);
            return pid && pid != oldPid && IsWindowVisible(surface);
        },
        30000))
        << "the server starts a new surface; on the screen:\n" << DescribeVisibleWindows();
    EXPECT_TRUE(WaitUntil([&] { return Above(dialog, surface); }, 15000))
        << "the dialog is in front of the new surface; on the screen:\n" << DescribeVisibleWindows();
    // Walks from the surface down to the bottom of the order; hidden windows may lie there,
    // visible ones may not.
    for (HWND below = GetWindow(surface, GW_HWNDNEXT); below; below = GetWindow(below, GW_HWNDNEXT))
        EXPECT_FALSE(IsWindowVisible(below)) << "a visible window lies below the surface; on the screen:\n"
                                             << DescribeVisibleWindows();
    TakeScreenshot("server_desktop_dialog_over_new_surface");

    // Once the click on tab 2 has been confirmed, the one on tab 0 has to change the selection, so
    // it cannot pass just because that tab was current already.
    for (int index : {2, 0}) {
        POINT p;
        ASSERT_TRUE(TabCentre(server.info.hProcess, tabs, index, &p));
        // Checked before the click, so that a failure names the covering window's place and not
        // only a click that went missing.
        EXPECT_EQ(tabs, WindowFromPoint(p)) << "the tab is on top at " << p.x << "," << p.y << "; on the screen:\n"
                                            << DescribeVisibleWindows();
        ClickScreen(p);
        EXPECT_TRUE(WaitUntil([&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == index; }, 10000))
            << "a click on tab " << index << " reaches the dialog";
    }
    server.Post(WM_CLOSE);
    EXPECT_EQ(server.WaitExit(), 0u);
}


// A captioned white window on a thread of its own, over the plants.
struct CoverThread {
    explicit CoverThread(RECT r) : rect(r) {
        // The event must exist before the thread starts, as Run signals it. Waiting for it means
        // that window is set when the constructor returns.
        ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = CreateThread(nullptr, 0, Run, this, 0, &threadId);
        WaitForSingleObject(ready, 10000);
    }
    ~CoverThread() {
        // WM_QUIT ends the loop in Run. The thread has a message queue by then, because it created
        // its window before it signalled ready.
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
        CloseHandle(ready);
    }
    static DWORD WINAPI Run(LPVOID arg) {
        auto* self = static_cast<CoverThread*>(arg);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "ServerDesktopCover";
        RegisterClassA(&wc);
        const RECT& r = self->rect;
        self->window = CreateWindowA(wc.lpszClassName, "Cover", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, r.left,
                                     r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance,
                                     nullptr);
        SetEvent(self->ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        // A WM_CLOSE from the test has destroyed the window already; otherwise it is destroyed
        // here, since only the thread that created a window can do that.
        if (IsWindow(self->window)) DestroyWindow(self->window);
        return 0;
    }
    RECT rect;
    HWND window = nullptr;
    HANDLE ready = nullptr, thread = nullptr;
    DWORD threadId = 0;
};

// Three real servers: what each shows is read from the screen once it is
// steady; a window closed over them leaves them as they were, pixel for
// pixel, without waiting for their next tick.
TEST(ServerDesktop, PlantsAWindowCoveredAreWholeAgainWhenItCloses) {
    WallglintShared* shared = Wallglint_SharedMem;
    ASSERT_NE(shared, nullptr);
    const RECT places[] = {{100, 150, 220, 330}, {380, 150, 500, 330}, {660, 150, 780, 330}};
    std::vector<ServerProcess> servers(3);
    std::string folder = FreshFolder("desktop_cover");
    for (int i = 0; i < 3; i++) {
        PlantRecipe recipe;
        recipe.place = places[i];
        std::string path = folder + "\\COVER" + std::to_string(i) + ".PLT";
        ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(recipe)));
        ASSERT_TRUE(servers[i].Start(path, TestProgramDir() + "\\VGServer.exe"));
    }
    // Each plant's area as its server stored it, grown by a margin: the
    // renderer may keep the rectangle a little off the placement.
    RECT area = {60, 110, 820, 370};
    std::vector<COLORREF> shown;
    // Compares the area with the previous call's copy and then replaces that copy, so the first
    // call is false. The count of more than 300 plant pixels, out of 760 x 260, keeps an empty
    // desktop that does not change from passing as steady.
    auto steady = [&] {
        std::vector<COLORREF> now = ScreenPixels(area);
        bool same = now == shown;
        shown = now;
        COLORREF background = GetSysColor(COLOR_DESKTOP);
        int plants = 0;
        for (COLORREF c : now) plants += c != background;
        return same && plants > 300;
    };
    // Servers may register in another order than they were started, so each listed window is
    // matched to its server by process id.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int32_t i = 0; i < shared->serverCount && i < int32_t(kMaxServers); i++) {
                HWND w = HWND(uintptr_t(shared->servers[i]));
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                for (ServerProcess& server : servers)
                    if (pid == server.Id()) server.window = w;
            }
            for (ServerProcess& server : servers)
                if (!server.window) return false;
            return true;
        },
        20000));
    // Two equal readings at least 700 ms apart count as settled; shown then holds the picture that
    // has to come back.
    ASSERT_TRUE(WaitUntil([&] { PumpFor(700); return steady(); }, 20000)) << "the first frames settle";
    std::vector<COLORREF> before = shown;
    {
        // The cover reaches beyond the compared area on all sides. The probed pixel, 160,240, is
        // the middle of the first plant's place, so white there shows that the cover has been
        // painted.
        CoverThread cover(RECT{40, 80, 860, 420});
        ASSERT_TRUE(WaitUntil([&] { return ScreenPixels(RECT{160, 240, 161, 241})[0] == RGB(255, 255, 255); },
                              5000));
        PumpFor(200);
        // The default window procedure destroys the window on WM_CLOSE. Its thread keeps looping
        // until the destructor, so the end of the thread does not enter into the measured time.
        PostMessageA(cover.window, WM_CLOSE, 0, 0);
        DWORD start = GetTickCount();
        bool whole = WaitUntil([&] { return ScreenPixels(area) == before; }, 5000);
        std::printf("[ measured ] three servers' plants whole %lu ms after the window closed\n",
                    static_cast<unsigned long>(GetTickCount() - start));
        EXPECT_TRUE(whole) << "the plants are as they were";
    }
    TakeScreenshot("server_desktop_uncovered");
    // All are asked to close before the first wait, so that they save and exit side by side.
    for (ServerProcess& s : servers) s.Post(WM_CLOSE);
    for (ServerProcess& s : servers) EXPECT_EQ(s.WaitExit(), 0u);
}

// The server's frame counts as it writes them (VG_FRAME_STATS); -1 each
// while the file is not there yet.
struct FrameStats {
    long rendered = -1, skipped = -1;
};

FrameStats ReadFrameStats(const std::string& path) {
    FrameStats stats;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        // A file caught half written may fill only the first count. Both are then set back:
        // "frames_rendered 12" alone gives -1 and -1, not 12 and -1.
        if (std::fscanf(in, "frames_rendered %ld frames_skipped %ld", &stats.rendered, &stats.skipped) != 2)
            stats = FrameStats();
        std::fclose(in);
    }
    return stats;
}

bool SurfacePaused() {
    // No mapping reads as not paused, so false alone does not prove that a surface is running.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "WallglintSurfaceState");
    if (!mapping) return false;
    bool paused = false;
    // The private state: the surface's process id, then drawingPaused.
    if (auto* state = static_cast<const uint32_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
        paused = state[1] != 0;
        UnmapViewOfFile(state);
    }
    CloseHandle(mapping);
    return paused;
}

// A window over the whole screen in front, as a game or a video shows.
class FullScreenProgram {
public:
    FullScreenProgram() {
        // Started in the body, when all members have their first values. As an initialiser of
        // thread, which is declared first, it could run before window and threadId were set, and
        // their initialisers would then wipe what the thread had stored.
        thread = std::thread([this] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            wc.lpszClassName = "ServerDesktopFullScreen";
            RegisterClassA(&wc);
            window = CreateWindowA(wc.lpszClassName, "Game", WS_POPUP | WS_VISIBLE, 0, 0,
                                   GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                   wc.hInstance, nullptr);
            SetForegroundWindow(window);
            // Stored after the window is created and brought to the front, because the constructor
            // takes a nonzero id as the sign that both are done.
            threadId = GetCurrentThreadId();
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
            // Done on the thread that created the window, and before the class is unregistered,
            // which fails while a window of it exists.
            DestroyWindow(window);
            UnregisterClassA(wc.lpszClassName, wc.hInstance);
        });
        WaitUntil([&] { return threadId != 0; }, 10000);
    }
    ~FullScreenProgram() { Close(); }
    void Close() {
        // After the first call the thread is joined and no longer joinable, so the destructor may
        // follow an explicit Close.
        if (!thread.joinable()) return;
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        thread.join();
    }

private:
    std::thread thread;
    HWND window = nullptr;
    volatile DWORD threadId = 0;
};

// Returns TRUE for matches too, so that the enumeration goes on and a second surface would be
// counted.
BOOL CALLBACK CountSurface(HWND w, LPARAM count) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) == kWallglintSurfaceClass) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int SurfaceWindowCount() {
    int count = 0;
    EnumWindows(CountSurface, LPARAM(&count));
    return count;
}

// Each server sets the surface starting as soon as it runs, and registers
// later: servers that start together, with no surface up, still share one.
TEST(ServerDesktop, ServersStartedTogetherShareOneNewSurface) {
    WallglintShared* shared = Wallglint_SharedMem;
    ASSERT_NE(shared, nullptr);
    // A surface left from before would simply be used again, and the servers would never have to
    // agree on a new one.
    ASSERT_TRUE(WaitUntil([] { return SurfaceWindowCount() == 0; }, 20000))
        << "the surface of an earlier test is still up; on the screen:\n" << DescribeVisibleWindows();
    const std::string folder = FreshFolder("desktop_together");
    constexpr int kServers = 4;
    ServerProcess servers[kServers];
    for (int i = 0; i < kServers; i++) {
        PlantRecipe recipe;
        // Places 100 wide at 240 apart: the four start at 40, 280, 520 and 760, so no two plants
        // overlap.
        recipe.place = RECT{LONG(40 + 240 * i), 300, LONG(140 + 240 * i), 420};
        const std::string path = folder + "\\TOGETHER" + std::to_string(i) + ".PLT";
        ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(recipe)));
        ASSERT_TRUE(servers[i].Start(path, TestProgramDir() + "\\VGServer.exe"));
    }
    for (ServerProcess& server : servers) ASSERT_TRUE(server.WaitListed(shared, 30000)) << "every server is listed";
    EXPECT_EQ(SurfaceWindowCount(), 1) << "on the screen:\n" << DescribeVisibleWindows();
    HWND surface = HWND(uintptr_t(shared->desktopWindow));
    EXPECT_TRUE(IsWindow(surface));
    // An exact count, so an entry left in the list by an earlier server fails here as well.
    EXPECT_EQ(shared->serverCount, kServers);
    for (ServerProcess& server : servers) EXPECT_TRUE(Listed(shared, server.window));
    for (ServerProcess& server : servers) server.Post(WM_CLOSE);
    for (ServerProcess& server : servers) EXPECT_EQ(server.WaitExit(), 0u);
    EXPECT_TRUE(WaitUntil([] { return SurfaceWindowCount() == 0; }, 20000)) << "the surface ends with its servers";
}

// Behind a full-screen program nobody sees the plant: the server renders no
// frames while the plant goes on growing, and renders again after it.
TEST(ServerDesktop, BehindAFullScreenProgramNoFramesAreRenderedAndTheyComeBackAfterIt) {
    WallglintShared* shared = Wallglint_SharedMem;
    ASSERT_NE(shared, nullptr);
    const std::string folder = FreshFolder("desktop_full_screen");
    const std::string path = folder + "\\GAME.PLT";
    const std::string stats = folder + "\\frames.txt";
    PlantRecipe recipe;
    recipe.tickSeconds = 2;
    ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(recipe)));
    // The server inherits the variable when it is started. It is cleared right after, and before
    // started is asserted, so that a failed start cannot leave it set for the servers of later
    // tests.
    SetEnvironmentVariableA("VG_FRAME_STATS", stats.c_str());
    ServerProcess server;
    const bool started = server.Start(path, TestProgramDir() + "\\VGServer.exe");
    SetEnvironmentVariableA("VG_FRAME_STATS", nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(server.WaitListed(shared, 15000));
    ASSERT_TRUE(WaitUntil([&] { return ReadFrameStats(stats).rendered >= 2; }, 20000)) << "frames before";
    ASSERT_FALSE(SurfacePaused());

    FullScreenProgram game;
    ASSERT_TRUE(WaitUntil(SurfacePaused, 5000)) << "the surface pauses; on the screen:\n" << DescribeVisibleWindows();
    // The counts and the tick number are read after the pause has begun; what follows is measured
    // against them.
    const FrameStats before = ReadFrameStats(stats);
    Plant grown;
    ASSERT_TRUE(ReadPlant(path, grown));
    const uint32_t ticksBefore = Get(grown.header.data(), PlantHeader::tickCount);
    // With a tick every 2 seconds, three more skipped frames take about 6 of the 20 seconds
    // allowed.
    ASSERT_TRUE(WaitUntil([&] { return ReadFrameStats(stats).skipped >= before.skipped + 3; }, 20000))
        << "ticks behind the program render nothing";
    const FrameStats paused = ReadFrameStats(stats);
    EXPECT_LE(paused.rendered, before.rendered + 1) << "at most one frame under way as the pause began";
    EXPECT_TRUE(WaitUntil(
        [&] {
            // A read that fails, for instance while the server is saving, only means another try.
            Plant now;
            return ReadPlant(path, now) && Get(now.header.data(), PlantHeader::tickCount) >= ticksBefore + 2;
        },
        20000))
        << "the plant goes on growing";

    game.Close();
    ASSERT_TRUE(WaitUntil([] { return !SurfacePaused(); }, 5000));
    // Compared with the count taken during the pause, so that a frame still under way when the
    // pause began does not pass for a new one.
    EXPECT_TRUE(WaitUntil([&] { return ReadFrameStats(stats).rendered > paused.rendered; }, 10000))
        << "rendered again after the program";
    server.Post(WM_CLOSE);
    EXPECT_EQ(server.WaitExit(), 0u);
}

}  // namespace
}  // namespace vgtest
