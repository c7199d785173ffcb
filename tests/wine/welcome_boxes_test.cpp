// The plants of a fresh installation (young, their welcome still to come)
// started together, one VGServer each on the real hook library: each shows
// its welcome box beside its own plant, placed as the plant dialog is, and
// no two boxes lie on top of each other.
#include <string>
#include <vector>

#include "common/wallglint_win32.h"
#include "plantdialog/plant_dialog.h"
#include "server/win32/server_core.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

TEST(WelcomeBoxes, EachBesideItsOwnPlantNoneOnAnother) {
    ASSERT_NE(Wallglint_SharedMem, nullptr) << "the hook library is loaded in this process";
    const std::string species = EnvPath("VG_SPECIES_DIR");
    ASSERT_FALSE(species.empty()) << "VG_SPECIES_DIR is not set";
    const std::string source = species + "\\..\\plants";  // the plants as installed
    const std::vector<std::string> names = PlantNames(source);
    ASSERT_GE(names.size(), 4u) << "the young plants in " << source;

    const std::string folder = FreshFolder("welcome_boxes");
    const LONG sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    std::vector<RECT> plantRects;
    std::vector<ServerProcess> servers(names.size());
    for (size_t k = 0; k < names.size(); k++) {
        const std::string path = folder + "\\" + names[k];
        ASSERT_TRUE(CopyFileA((source + "\\" + names[k]).c_str(), path.c_str(), FALSE)) << names[k];
        Plant plant;
        ASSERT_TRUE(ReadPlant(path, plant)) << names[k];
        ASSERT_FALSE(Get(plant.header.data(), PlantHeader::flags) & WelcomeShown) << names[k];
        plantRects.push_back(PlantRectFromPlacement(plant.header.data(), sw, sh));
        ASSERT_TRUE(servers[k].Start(path, TestProgramDir() + "\\VGServer.exe")) << names[k];
    }

    std::vector<RECT> boxes;
    for (size_t k = 0; k < names.size(); k++) {
        HWND box = FindProcessWindow(servers[k].Id(), "Welcome to Verdigrove", 30000);
        ASSERT_NE(box, nullptr) << "no welcome box for " << names[k];
        // Found as it is created: it shows once its set-up has placed it.
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(box) != FALSE; }, 15000)) << names[k];
        RECT r = {};
        GetWindowRect(box, &r);
        boxes.push_back(r);
    }
    TakeScreenshot("welcome_boxes");

    for (size_t k = 0; k < names.size(); k++) {
        const RECT& box = boxes[k];
        // The rule the plant dialog follows, from where the box stands now:
        // a box already beside its plant stays where it is.
        const POINT expected = FramePositionBesidePlant(box, sw, sh, plantRects[k]);
        EXPECT_EQ(box.left, expected.x) << names[k] << " box " << box << ", plant " << plantRects[k];
        EXPECT_EQ(box.top, expected.y) << names[k] << " box " << box << ", plant " << plantRects[k];
        // Its corner at the plant's centre, unless that would leave the screen.
        const LONG cx = (plantRects[k].left + plantRects[k].right) / 2;
        const LONG cy = (plantRects[k].top + plantRects[k].bottom) / 2;
        EXPECT_TRUE(box.left == cx || box.right == cx || box.left == 0 || box.right == sw)
            << names[k] << " box " << box << ", plant centre x " << cx;
        EXPECT_TRUE(box.top == cy || box.bottom == cy || box.top == 0 || box.bottom == sh)
            << names[k] << " box " << box << ", plant centre y " << cy;
        for (size_t o = 0; o < k; o++) {
            const RECT& other = boxes[o];
            EXPECT_FALSE(box == other) << names[k] << " and " << names[o] << " share " << box;
            EXPECT_GE(std::abs(box.left - other.left) + std::abs(box.top - other.top), 100)
                << names[k] << " " << box << " lies on " << names[o] << " " << other;
        }
    }

    for (size_t k = 0; k < names.size(); k++) {
        servers[k].window = FindProcessWindow(servers[k].Id(), "Verdigrove", 10000);  // the main window
        EXPECT_NE(servers[k].window, nullptr) << names[k];
        servers[k].Post(WM_CLOSE);
    }
    for (ServerProcess& server : servers) EXPECT_EQ(server.WaitExit(), 0u);
}

}  // namespace
}  // namespace vgtest
