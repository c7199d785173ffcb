// Plants on every monitor. Wine shows its programs one monitor, so the
// servers get a test list of monitors (VG_TEST_MONITORS) and the stand-in
// surface covers that list's virtual screen: a plant on the second monitor
// is placed there and its dialog opens there; started again with one
// monitor, the plant is back on the first one, its size kept.
#include <windows.h>

#include <memory>

#include "common/wallglint_shared.h"
#include "server/plant_file.h"
#include "tests/wine/server_support.h"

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

    void Start() {
        MarkWriteTime(path);
        server = std::make_unique<ServerProcess>();
        ASSERT_TRUE(server->Start(path));
        ASSERT_TRUE(server->WaitRegistered(bench)) << "the server did not register";
        ASSERT_TRUE(WaitUntil([&] { return SavedSinceMark(path); }, 10000)) << "no first save";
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

TEST_F(MonitorPlacement, OnTheSecondMonitorThenBackOnTheFirstWhenItIsGone) {
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    PlantRecipe recipe;
    recipe.place = {1400, 300, 1500, 420};
    ASSERT_TRUE(WritePlant(path, MakePlant(recipe)));
    Plant written;
    ASSERT_TRUE(ReadPlant(path, written));
    {
        TestMonitors two("0,0,1024,768,0,0,1024,728;1024,0,2048,768,1024,0,2048,700");
        CoverDesktop({0, 0, 2048, 768});
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_EQ(PlantRect(), recipe.place) << "placed on the second monitor";
        const RECT frame = DialogFrame();
        EXPECT_TRUE(Inside(frame, {1024, 0, 2048, 700})) << "the dialog " << frame
                                                         << " opens in the second monitor's work area";
        Stop();
    }
    Plant kept = Saved();
    for (Field<double> f : {PlantHeader::placeLeft, PlantHeader::placeTop, PlantHeader::placeRight,
                            PlantHeader::placeBottom, PlantHeader::anchorX, PlantHeader::anchorY})
        EXPECT_EQ(Get(kept.header.data(), f), Get(written.header.data(), f)) << "kept as it was stored";

    // Started again with Wine's one monitor: on its right edge, same size.
    CoverDesktop({0, 0, 1024, 768});
    ASSERT_NO_FATAL_FAILURE(Start());
    const RECT back = PlantRect();
    EXPECT_EQ(back, (RECT{924, 300, 1024, 420})) << "brought back onto the first monitor";
    const RECT frame = DialogFrame();
    EXPECT_TRUE(Inside(frame, SystemWorkArea())) << "the dialog " << frame << " opens on the first monitor";
    Stop();
    Plant moved = Saved();
    const uint8_t* h = moved.header.data();
    EXPECT_DOUBLE_EQ(Get(h, PlantHeader::placeLeft), 924.0 / 1024);
    EXPECT_DOUBLE_EQ(Get(h, PlantHeader::placeRight), 1.0);
    EXPECT_EQ(Get(h, PlantHeader::placeTop), Get(written.header.data(), PlantHeader::placeTop));
    EXPECT_DOUBLE_EQ(Get(h, PlantHeader::anchorX),
                     Get(written.header.data(), PlantHeader::anchorX) - 476.0 / 1024)
        << "the anchor moved with the plant";
    EXPECT_EQ(Get(h, PlantHeader::anchorY), Get(written.header.data(), PlantHeader::anchorY));
}

// A monitor left of the primary: the desktop window starts at its corner,
// while the stored places stay screen positions.
TEST_F(MonitorPlacement, MonitorLeftOfThePrimaryKeepsScreenPositions) {
    PlantRecipe recipe;
    recipe.place = {-600, 300, -500, 420};  // on the left monitor, screen coordinates
    ASSERT_TRUE(WritePlant(path, MakePlant(recipe)));
    Plant written;
    ASSERT_TRUE(ReadPlant(path, written));
    TestMonitors two("0,0,1024,768,0,0,1024,728;-1024,0,0,768,-1024,0,0,740");
    CoverDesktop({-1024, 0, 1024, 768});
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(PlantRect(), (RECT{424, 300, 524, 420})) << "desktop coordinates start at the left monitor";
    const RECT frame = DialogFrame();
    EXPECT_TRUE(Inside(frame, {-1024, 0, 0, 740})) << "the dialog " << frame
                                                  << " opens in the left monitor's work area";
    Stop();
    Plant kept = Saved();
    for (Field<double> f : {PlantHeader::placeLeft, PlantHeader::placeTop, PlantHeader::placeRight,
                            PlantHeader::placeBottom, PlantHeader::anchorX, PlantHeader::anchorY})
        EXPECT_EQ(Get(kept.header.data(), f), Get(written.header.data(), f)) << "kept as it was stored";
}

}  // namespace
}  // namespace vgtest
