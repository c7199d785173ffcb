// VGServer start-up seen from outside: the error box for a plant file that
// cannot be loaded, and how the command line names the plant.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/wine/support/wine_support.h"
#include "tests/wine/server_support.h"

namespace vgtest {
namespace {

// Starts the server on plants it must refuse and watches it from outside: the error box is found
// by process and title, its static texts are compared, OK is posted and the exit code read. One
// suite varies the command line, where tail follows the program name unchanged and shownPath is
// what the box must name; the other damages a single value of a valid plant. In both, the bench is
// set up before the server starts, and its log must show that no server registered.
struct BadPathCase {
    const char* name;
    std::string tail;
    std::string shownPath;
};

class ServerBadPlantPath : public ::testing::TestWithParam<BadPathCase> {};

TEST_P(ServerBadPlantPath, ShowsTheErrorBoxWithThePathAndExitsWithCode1) {
    const BadPathCase& c = GetParam();
    // Declared before the server, so it is destroyed after it: the shared memory and the surface
    // outlast the process. Its constructor clears the log, so registerCalls counts from 0.
    HookBench bench;
    ServerProcess server;
    ASSERT_TRUE(server.Start(c.tail));
    HWND box = FindProcessWindow(server.Id(), "Verdigrove: Error", 15000);
    ASSERT_NE(box, nullptr) << "no error box";
    // The box may be found before its text is set.
    const std::string expected = "Corrupt or missing plant file: " + c.shownPath + "\nError Code: 1";
    std::string shown;
    // The lambda stores each reading in shown, so a failure prints the last text seen.
    EXPECT_TRUE(WaitUntil([&] { return (shown = StaticTexts(box)) == expected; }, 5000))
        << "shown: \"" << shown << "\"";
    EXPECT_EQ(server.WaitExit(0), STILL_ACTIVE) << "the box waits for the user";
    // Has the effect of a click on OK. It is posted, so the test does not wait inside the box's
    // own handling.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(server.WaitExit(), 1u);
    EXPECT_EQ(bench.log->registerCalls, 0);
}

// Quotes go only as a pair: with one at the front alone, the box must show it as part of the path.
// In the last case 3 characters of drive and backslash plus 253 letters make 256, and the box has
// to show them all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerBadPlantPath,
    ::testing::Values(
        BadPathCase{"MissingFile", "C:\\nowhere\\MISSING.PLT", "C:\\nowhere\\MISSING.PLT"},
        BadPathCase{"BlanksTakenWhole", "C:\\no such dir\\My Plant.PLT",
                    "C:\\no such dir\\My Plant.PLT"},
        BadPathCase{"TrailingBlankKept", "C:\\nowhere\\A.PLT ", "C:\\nowhere\\A.PLT "},
        BadPathCase{"EnclosingQuotesDropped", "\"C:\\no such dir\\My Plant.PLT\"",
                    "C:\\no such dir\\My Plant.PLT"},
        BadPathCase{"LoneQuoteKept", "\"C:\\nowhere\\A.PLT", "\"C:\\nowhere\\A.PLT"},
        BadPathCase{"EmptyCommandLine", "", ""},
        BadPathCase{"PathOf256IsRejectedNotCut", "C:\\" + std::string(253, 'a'),
                    "C:\\" + std::string(253, 'a')}),
    [](const ::testing::TestParamInfo<BadPathCase>& info) { return std::string(info.param.name); });

// A plant whose numbers are damaged: the loader refuses it with code 2
// (header) or 6 (element records), the server shows the box with that code
// and ends, and the file stays as it was.
struct DamagedCase {
    // Names both the test and its folder, so it must keep to letters and digits.
    const char* name;
    int code;
    // Runs on the plant in memory before it is written, so the file on disk is damaged from the
    // start.
    std::function<void(vg::Plant&)> damage;
};

class ServerDamagedPlant : public ::testing::TestWithParam<DamagedCase> {};

// True when the screen shows dark pixels (text) across the middle of the
// box's text control, that is when the box has been painted.
bool TextIsDrawn(HWND box) {
    HWND text = nullptr;
    // Only direct children are looked at, and a static control without text, such as one that
    // holds an icon, is passed over.
    for (HWND child = GetWindow(box, GW_CHILD); child && !text; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[16] = "";
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Static") == 0 && GetWindowTextLengthA(child) > 0) text = child;
    }
    if (text == nullptr) return false;
    RECT r;
    GetWindowRect(text, &r);
    HDC screen = GetDC(nullptr);
    int dark = 0;
    // Takes every third row and leaves out two at the top and bottom: a control from 100 to 126 is
    // read at 102, 105 and so on up to 123.
    for (int y = r.top + 2; y < r.bottom - 2; y += 3)
        for (int x = r.left; x < r.right; x++) {
            COLORREF c = GetPixel(screen, x, y);
            // All three channels must be low, so a strong pure colour does not count as text.
            if (GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64) dark++;
        }
    ReleaseDC(nullptr, screen);
    // A few stray dark pixels are not enough; it takes at least 21.
    return dark > 20;
}

// At namespace scope, so the lambdas of the cases can use them without a capture.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

TEST_P(ServerDamagedPlant, ShowsTheErrorBoxWithItsCodeAndLeavesTheFile) {
    const DamagedCase& c = GetParam();
    HookBench bench;
    vg::Plant plant = MakeDrawnPlant(PlantRecipe{});
    c.damage(plant);
    const std::string folder = FreshFolder(c.name);
    const std::string path = folder + "\\DAMAGED.PLT";
    ASSERT_TRUE(WritePlant(path, plant));
    // Taken before the server starts, as the reference for the comparison of bytes at the end.
    const std::string before = ReadWholeFile(path);
    ASSERT_FALSE(before.empty());

    ServerProcess server;
    ASSERT_TRUE(server.Start(path));
    HWND box = FindProcessWindow(server.Id(), "Verdigrove: Error", 15000);
    ASSERT_NE(box, nullptr) << "no error box";
    const std::string expected = "Corrupt or missing plant file: " + path + "\nError Code: " + std::to_string(c.code);
    EXPECT_TRUE(WaitUntil([&] { return StaticTexts(box) == expected; }, 10000))
        << "box says: " << StaticTexts(box);
    if (std::string(c.name) == "MaxWidthAbsurd") {
        // Over the bench's surface, and drawn, before the picture is taken.
        SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        EXPECT_TRUE(WaitUntil([&] { return TextIsDrawn(box); }, 10000)) << "the box's text is not on the screen";
        TakeScreenshot("server_damaged_plant_box");
    }
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // The exit code is 1 in each case, whether the box shows 2 or 6.
    EXPECT_EQ(server.WaitExit(), 1u);
    EXPECT_EQ(bench.log->registerCalls, 0);
    EXPECT_EQ(ReadWholeFile(path), before) << "the plant file changed";
    // The suffix follows the full name, giving DAMAGED.PLT.tmp, while the PIM file below takes the
    // place of the extension. INVALID_FILE_ATTRIBUTES is the answer for a file that does not
    // exist.
    EXPECT_EQ(GetFileAttributesA((path + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((folder + "\\DAMAGED.PIM").c_str()), INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerDamagedPlant,
    ::testing::Values(
        DamagedCase{"MaxWidthAbsurd", 2,
                    [](vg::Plant& p) { vg::Set(p.header.data(), vg::PlantHeader::maxWidth, 1e300); }},
        DamagedCase{"SizeScaleNaN", 2,
                    [](vg::Plant& p) { vg::Set(p.header.data(), vg::PlantHeader::sizeScale, kNaN); }},
        // A damaged care value would be saved back by every cycle and OK.
        DamagedCase{"WaterLevelNaN", 2,
                    [](vg::Plant& p) { vg::Set(p.header.data(), vg::PlantHeader::waterLevel, kNaN); }},
        DamagedCase{"IdealTemperatureInfinite", 2,
                    [](vg::Plant& p) {
                        vg::Set(p.header.data(), vg::PlantHeader::idealTemperature, kInfinity);
                    }},
        DamagedCase{"AnchorXInfinite", 2,
                    [](vg::Plant& p) { vg::Set(p.header.data(), vg::PlantHeader::anchorX, kInfinity); }},
        DamagedCase{"PlaceTopAbsurd", 2,
                    [](vg::Plant& p) { vg::Set(p.header.data(), vg::PlantHeader::placeTop, -1e12); }},
        DamagedCase{"LightDirectionNaN", 2,
                    [](vg::Plant& p) {
                        // One bad component is enough for a refusal; the other two are ordinary
                        // numbers.
                        vg::Set(p.header.data(), vg::PlantHeader::lightDirection, vg::Vec3{kNaN, 0, 1});
                    }},
        DamagedCase{"ElementStageNaN", 6,
                    [](vg::Plant& p) { vg::Set(vg::ElementAt(p, 1), vg::ElementRecord::stage, kNaN); }},
        DamagedCase{"ElementPositionInfinite", 6,
                    [](vg::Plant& p) {
                        // Negative infinity, so a check against an upper bound alone would let it
                        // through.
                        vg::Set(vg::ElementAt(p, 1), vg::ElementRecord::position, vg::Vec3{0, -kInfinity, 0});
                    }}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vgtest
