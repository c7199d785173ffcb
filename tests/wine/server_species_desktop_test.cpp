// The shipped species planted together on the desktop, one VGServer each:
// young (as compiled, VG_SPECIES_DIR) and after six weeks of care
// (VG_SPECIES_DIR\sixweeks). Every plant is drawn at its own place, the
// rectangles the servers store do not overlap and stay on the screen.
#include <string>
#include <vector>

#include "common/wallglint_win32.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

// Copies each plant file of a species folder into a fresh folder, runs one server per copy and
// checks the desktop they share. The servers list their windows in the hook library's shared
// memory, where each window is found by its process id. The anchor read before the start tells
// which pixel to watch; the place read back after the exit gives the rectangle to compare. The
// order matters: start all, wait for the listing and the first save, look at the screen, close
// all, and only then read the files.
bool Registered(const WallglintShared* shared, ServerProcess& server) {
    for (int32_t i = 0; i < shared->serverCount && i < int32_t(kMaxServers); i++) {
        HWND w = HWND(uintptr_t(shared->servers[i]));
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == server.Id()) server.window = w;
    }
    return server.window != nullptr;
}

// Places are fractions of the screen; adding 0.5 before the cut to LONG rounds values from zero up
// to the nearest pixel. A placeLeft of 0.3 on a screen 1024 wide gives 307.2 + 0.5, cut to 307.
RECT StoredRect(const Plant& p) {
    double sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const uint8_t* h = p.header.data();
    return RECT{LONG(sw * Get(h, PlantHeader::placeLeft) + 0.5), LONG(sh * Get(h, PlantHeader::placeTop) + 0.5),
                LONG(sw * Get(h, PlantHeader::placeRight) + 0.5),
                LONG(sh * Get(h, PlantHeader::placeBottom) + 0.5)};
}

// Just above the world origin: the saucer and pot of every species.
POINT PotPoint(const Plant& p) {
    // The 12 comes off after the cut to whole pixels: an anchorY of 0.75 on a screen 768 high
    // gives 576 - 12 = 564.
    const uint8_t* h = p.header.data();
    return POINT{LONG(GetSystemMetrics(SM_CXSCREEN) * Get(h, PlantHeader::anchorX)),
                 LONG(GetSystemMetrics(SM_CYSCREEN) * Get(h, PlantHeader::anchorY)) - 12};
}

class SpeciesDesktop : public ::testing::TestWithParam<const char*> {};

TEST_P(SpeciesDesktop, AllShippedSpeciesStandSideBySide) {
    WallglintShared* shared = Wallglint_SharedMem;
    ASSERT_NE(shared, nullptr) << "the hook library is loaded in this process";
    std::string source = EnvPath("VG_SPECIES_DIR");
    if (source.empty()) GTEST_SKIP() << "VG_SPECIES_DIR is not set";
    // The parameter is appended as it stands, so it is either empty or begins with its own
    // backslash.
    source += GetParam();
    const std::vector<std::string> names = PlantNames(source);
    ASSERT_GE(names.size(), 4u) << "STARTER1 and at least three more in " << source;

    const std::string folder = FreshFolder(std::string("species") + (GetParam()[0] ? "_sixweeks" : "_young"));
    std::vector<std::string> paths;
    std::vector<Plant> plants(names.size());
    // The destructors of these end any server still running when an ASSERT leaves the test early.
    std::vector<ServerProcess> servers(names.size());
    for (size_t k = 0; k < names.size(); k++) {
        paths.push_back(folder + "\\" + names[k]);
        ASSERT_TRUE(CopyFileA((source + "\\" + names[k]).c_str(), paths[k].c_str(), FALSE)) << names[k];
        ASSERT_TRUE(ReadPlant(paths[k], plants[k])) << names[k];
        MarkWriteTime(paths[k]);
        ASSERT_TRUE(servers[k].Start(paths[k], TestProgramDir() + "\\VGServer.exe")) << names[k];
    }
    // Registered also stores the window it finds, which the WM_CLOSE posted below needs.
    for (size_t k = 0; k < names.size(); k++) {
        EXPECT_TRUE(WaitUntil([&] { return Registered(shared, servers[k]); }, 20000)) << names[k];
        EXPECT_TRUE(WaitUntil([&] { return SavedSinceMark(paths[k]); }, 20000)) << names[k] << " saved";
    }

    // Each plant shows at its own place before the picture is taken.
    HDC screen = GetDC(nullptr);
    // One pixel near the corner stands for the bare desktop; a plant counts as drawn once its own
    // pixel has another colour.
    const COLORREF background = GetPixel(screen, 2, 2);
    for (size_t k = 0; k < names.size(); k++) {
        POINT p = PotPoint(plants[k]);
        EXPECT_TRUE(WaitUntil([&] { return GetPixel(screen, p.x, p.y) != background; }, 20000))
            << names[k] << " drawn at " << p.x << ", " << p.y;
    }
    ReleaseDC(nullptr, screen);
    TakeScreenshot(GetParam()[0] ? "species_desktop_sixweeks" : "species_desktop_young");

    // All are told to close before the first is waited for, so they shut down side by side.
    for (ServerProcess& server : servers) server.Post(WM_CLOSE);
    for (ServerProcess& server : servers) EXPECT_EQ(server.WaitExit(), 0u);

    const LONG sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    std::vector<RECT> rects;
    for (size_t k = 0; k < names.size(); k++) {
        Plant stored;
        ASSERT_TRUE(ReadPlant(paths[k], stored)) << names[k];
        RECT r = StoredRect(stored);
        EXPECT_GE(r.left, 0) << names[k] << " " << r;
        EXPECT_GE(r.top, 0) << names[k] << " " << r;
        EXPECT_LE(r.right, sw) << names[k] << " " << r;
        EXPECT_LE(r.bottom, sh) << names[k] << " " << r;
        // Each rectangle meets only those before it, so every pair is compared once. Touching
        // edges pass: a right of 300 beside a left of 300 is no overlap.
        for (size_t o = 0; o < rects.size(); o++) {
            const RECT& q = rects[o];
            EXPECT_TRUE(r.right <= q.left || q.right <= r.left || r.bottom <= q.top || q.bottom <= r.top)
                << names[k] << " " << r << " overlaps " << names[o] << " " << q;
        }
        rects.push_back(r);
    }
}

INSTANTIATE_TEST_SUITE_P(Ages, SpeciesDesktop, ::testing::Values("", "\\sixweeks"),
                         [](const auto& info) { return std::string(info.param[0] ? "SixWeeks" : "Young"); });

}  // namespace
}  // namespace vgtest
