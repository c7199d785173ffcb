// Plants on every monitor. Wine shows its programs one monitor, so the
// servers get a test list of monitors (VG_TEST_MONITORS) and the stand-in
// surface covers that list's virtual screen: a plant on the second monitor
// is placed there and its dialog opens there; started again with one
// monitor, the plant is back on the first one, its size kept.
#include <windows.h>

#include <memory>

#include "common/wallglint_win32.h"
#include "server/plant_file.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

constexpr const char* kPlantTitle = "Test Plant";

// The monitors the servers started from now on see; Wine's own at the end.
class TestMonitors {
public:
    explicit TestMonitors(const char* list) { SetEnvironmentVariableA("VG_TEST_MONITORS", list); }
    ~TestMonitors() { SetEnvironmentVariableA("VG_TEST_MONITORS", nullptr); }
};

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT SystemWorkArea() {
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

class MonitorPlacement : public ::testing::Test {
protected:
    void TearDown() override { Stop(); }

    // The stand-in desktop window over the virtual screen, as the surface is.
    void CoverDesktop(const RECT& all) {
        SetWindowPos(bench.surface, nullptr, all.left, all.top, all.right - all.left, all.bottom - all.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Starts the server and waits for its first frame (the update after the
    // one at registration): plantRect is settled.
    void Start() {
        MarkWriteTime(path);
        const auto updates = bench.log->updateCalls;
        server = std::make_unique<ServerProcess>();
        ASSERT_TRUE(server->Start(path));
        ASSERT_TRUE(server->WaitRegistered(bench)) << "the server did not register";
        ASSERT_TRUE(WaitUntil([&] { return SavedSinceMark(path); }, 10000)) << "no first save";
        ASSERT_TRUE(WaitUntil([&] { return bench.log->updateCalls >= updates + 2; }, 10000)) << "no first frame";
    }

    void Stop() {
        if (!server) return;
        server->Post(WM_CLOSE);
        EXPECT_EQ(server->WaitExit(), 0u);
        server.reset();
    }

    // plantRect, as the server reports it with code 9 (desktop coordinates).
    RECT PlantRect() {
        server->Hook(bench, HookRefresh);
        const int32_t* r = bench.log->lastUpdate;
        return RECT{r[0], r[1], r[2], r[3]};
    }

    // The plant dialog's frame on the screen, or an empty rectangle.
    RECT DialogFrame() {
        server->Hook(bench, HookOpenDialog);
        HWND dialog = FindProcessWindow(server->Id(), kPlantTitle, 5000);
        RECT frame = {};
        if (!dialog || !WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 3000)) return frame;
        GetWindowRect(dialog, &frame);
        server->Hook(bench, HookCloseDialog);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
        return frame;
    }

    Plant Saved() {
        Plant plant;
        EXPECT_TRUE(WaitUntil([&] { return ReadPlant(path, plant); }, 5000));
        return plant;
    }

    HookBench bench;
    std::string path = FreshFolder("monitors") + "\\TEST.PLT";
    std::unique_ptr<ServerProcess> server;
};

// The stored place as a rectangle in the coordinates of a desktop window
// whose (0, 0) is at originX on the screen (the screen is 1024 x 768).
RECT StoredRect(const Plant& p, LONG originX) {
    const uint8_t* h = p.header.data();
    return RECT{LONG(1024 * Get(h, PlantHeader::placeLeft)) - originX, LONG(768 * Get(h, PlantHeader::placeTop)),
                LONG(1024 * Get(h, PlantHeader::placeRight)) - originX,
                LONG(768 * Get(h, PlantHeader::placeBottom))};
}

double Anchor(const Plant& p, Field<double> f) { return Get(p.header.data(), f); }

TEST_F(MonitorPlacement, OnTheSecondMonitorThenBackOnTheFirstWhenItIsGone) {
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    PlantRecipe recipe;
    recipe.place = {1400, 300, 1500, 420};  // anchor at (1450, 420), on the second monitor
    ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(recipe)));
    Plant written;
    ASSERT_TRUE(ReadPlant(path, written));
    RECT there;
    {
        TestMonitors two("0,0,1024,768,0,0,1024,728;1024,0,2048,768,1024,0,2048,700");
        CoverDesktop({0, 0, 2048, 768});
        ASSERT_NO_FATAL_FAILURE(Start());
        there = PlantRect();
        EXPECT_TRUE(Inside(there, {1024, 0, 2048, 768})) << there << " is on the second monitor";
        EXPECT_LT(there.left, 1450);
        EXPECT_GT(there.right, 1450);
        EXPECT_GT(there.right - there.left, 10) << "the plant is drawn";
        const RECT frame = DialogFrame();
        EXPECT_TRUE(Inside(frame, {1024, 0, 2048, 700}))
            << "the dialog " << frame << " opens in the second monitor's work area";
        Stop();
    }
    Plant kept = Saved();
    EXPECT_EQ(StoredRect(kept, 0), there) << "stored where it was";
    EXPECT_EQ(Anchor(kept, PlantHeader::anchorX), Anchor(written, PlantHeader::anchorX));
    EXPECT_EQ(Anchor(kept, PlantHeader::anchorY), Anchor(written, PlantHeader::anchorY));

    // Started again with Wine's one monitor: at its right edge, same size.
    CoverDesktop({0, 0, 1024, 768});
    ASSERT_NO_FATAL_FAILURE(Start());
    const RECT back = PlantRect();
    const LONG w = there.right - there.left;
    EXPECT_EQ(back, (RECT{1024 - w, there.top, 1024, there.bottom})) << "brought back onto the first monitor";
    const RECT frame = DialogFrame();
    EXPECT_TRUE(Inside(frame, SystemWorkArea())) << "the dialog " << frame << " opens on the first monitor";
    Stop();
    Plant moved = Saved();
    EXPECT_EQ(StoredRect(moved, 0), back) << "its new place is saved";
    EXPECT_DOUBLE_EQ(Anchor(moved, PlantHeader::anchorX),
                     Anchor(written, PlantHeader::anchorX) + double(back.left - there.left) / 1024)
        << "the anchor moved with the plant";
    EXPECT_EQ(Anchor(moved, PlantHeader::anchorY), Anchor(written, PlantHeader::anchorY));
}

// A monitor left of the primary: the desktop window starts at its corner,
// while the stored places stay screen positions.
TEST_F(MonitorPlacement, MonitorLeftOfThePrimaryKeepsScreenPositions) {
    PlantRecipe recipe;
    recipe.place = {-600, 300, -500, 420};  // on the left monitor, screen coordinates
    ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(recipe)));
    Plant written;
    ASSERT_TRUE(ReadPlant(path, written));
    TestMonitors two("0,0,1024,768,0,0,1024,728;-1024,0,0,768,-1024,0,0,740");
    CoverDesktop({-1024, 0, 1024, 768});
    ASSERT_NO_FATAL_FAILURE(Start());
    const RECT there = PlantRect();
    EXPECT_TRUE(Inside(there, {0, 0, 1024, 768})) << there << ": desktop coordinates start at the left monitor";
    EXPECT_LT(there.left, 474);
    EXPECT_GT(there.right, 474);
    const RECT frame = DialogFrame();
    EXPECT_TRUE(Inside(frame, {-1024, 0, 0, 740}))
        << "the dialog " << frame << " opens in the left monitor's work area";
    Stop();
    Plant kept = Saved();
    EXPECT_EQ(StoredRect(kept, -1024), there) << "stored as a screen position";
    EXPECT_LT(Get(kept.header.data(), PlantHeader::placeLeft), 0);
    EXPECT_EQ(Anchor(kept, PlantHeader::anchorX), Anchor(written, PlantHeader::anchorX));
    EXPECT_EQ(Anchor(kept, PlantHeader::anchorY), Anchor(written, PlantHeader::anchorY));
}

HWND ServerWindowOf(const WallglintShared* shared, DWORD pid) {
    for (int32_t i = 0; i < shared->serverCount && i < int32_t(kMaxServers); i++) {
        HWND w = HWND(uintptr_t(shared->servers[i]));
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid) return w;
    }
    return nullptr;
}

bool WindowRectIs(HWND window, const RECT& expected) {
    RECT r;
    return IsWindow(window) && GetWindowRect(window, &r) && r == expected;
}

// Plant pixels (not the surface's background) in a part of the screen.
int PlantPixels(const RECT& area) {
    HDC screen = GetDC(nullptr);
    COLORREF background = GetPixel(screen, 2, 2);
    int plant = 0;
    for (LONG y = area.top; y < area.bottom; y += 4)
        for (LONG x = area.left; x < area.right; x += 4) plant += GetPixel(screen, x, y) != background;
    ReleaseDC(nullptr, screen);
    return plant;
}

// The real surface and server with a monitor left of the primary: the
// surface covers both, starting at -1024, and a plant on the primary is
// drawn at its screen place (the servers' origin matches the surface's).
TEST(MonitorSurface, CoversTheVirtualScreenAndPlantsKeepTheirScreenPlace) {
    WallglintShared* shared = Wallglint_SharedMem;
    ASSERT_NE(shared, nullptr) << "the hook library is loaded in this process";
    const RECT all = {-1024, 0, 1024, 768};
    std::string path = FreshFolder("monitor_surface") + "\\SURFACE.PLT";
    ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(PlantRecipe{})));
    ServerProcess server;
    {
        TestMonitors two("0,0,1024,768;-1024,0,0,768");
        ASSERT_TRUE(server.Start(path, TestProgramDir() + "\\VGServer.exe"));
    }
    ASSERT_TRUE(WaitUntil([&] { return (server.window = ServerWindowOf(shared, server.Id())) != nullptr; },
                          15000));
    // A surface left by an earlier test knows only Wine's monitor: end it,
    // and the server starts one with its own (test) monitors.
    HWND surface = HWND(uintptr_t(shared->desktopWindow));
    if (!WindowRectIs(surface, all)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(surface, &pid);
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(process, 9);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
    EXPECT_TRUE(WaitUntil(
        [&] {
            surface = HWND(uintptr_t(shared->desktopWindow));
            return WindowRectIs(surface, all);
        },
        15000))
        << "the surface covers both monitors";
    RECT client = {};
    GetClientRect(surface, &client);
    EXPECT_EQ(client, (RECT{0, 0, 2048, 768}));
    EXPECT_TRUE(WaitUntil([] { return PlantPixels({300, 200, 600, 470}) > 5; }, 15000))
        << "the plant is drawn at its place on the primary monitor";
    TakeScreenshot("monitor_surface_left_monitor");
    server.Post(WM_CLOSE);
    EXPECT_EQ(server.WaitExit(), 0u);
    // Its surface ends with its last server; the next test gets Wine's.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(surface); }, 15000));
}

}  // namespace
}  // namespace vgtest
