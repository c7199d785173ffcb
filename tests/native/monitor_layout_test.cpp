// The monitor logic: which monitor a plant is on, bringing a plant back
// from a monitor that is gone, keeping a dialog inside a work area, and
// the test list of monitors.
#include <gtest/gtest.h>

#include <string>

#include "common/monitor_layout.h"

namespace vg {
namespace {

// The arguments are the edges left, top, right and bottom, not a size. The taskbar height comes
// off the bottom of the work area: 40 on a 768-high monitor leaves 728.
MonitorArea Mon(int32_t l, int32_t t, int32_t r, int32_t b, int32_t taskbar = 0, bool primary = false) {
    MonitorArea m;
    m.monitor = ScreenBox{l, t, r, b};
    m.work = ScreenBox{l, t, r, b - taskbar};
    m.primary = primary;
    return m;
}

// The layouts users have.
const MonitorList kOne = {Mon(0, 0, 1024, 768, 40, true)};
const MonitorList kSideBySide = {Mon(0, 0, 1920, 1080, 40, true), Mon(1920, 0, 3200, 1024)};
const MonitorList kLeftOfPrimary = {Mon(0, 0, 1920, 1080, 40, true), Mon(-1280, 0, 0, 1024)};
const MonitorList kAbove = {Mon(0, 0, 1920, 1080, 40, true), Mon(320, -900, 1760, 0)};
// The second monitor starts 300 pixels down, so the area to the right of the first one and above
// the second belongs to no monitor.
const MonitorList kLowerRight = {Mon(0, 0, 1024, 768, 0, true), Mon(1024, 300, 2624, 1500)};

// The expected value is an index into the list, so the order of the monitors in the layouts above
// matters.
struct OfCase {
    const char* name;
    const MonitorList* monitors;
    ScreenBox box;
    int expected;
};

class MonitorOfBoxTest : public ::testing::TestWithParam<OfCase> {};

TEST_P(MonitorOfBoxTest, FindsTheMonitor) {
    const OfCase& c = GetParam();
    EXPECT_EQ(MonitorOfBox(*c.monitors, c.box), c.expected);
}

// The larger share decides: 1850 to 1950 puts 70 columns on the first monitor and 30 on the
// second, while 1900 to 2000 puts 20 and 80. An even split at 1870 goes to the lower index. Off
// all monitors the distance decides: the box in the gap is 150 pixels above the lower monitor but
// 176 to the right of the first.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorOfBoxTest,
    ::testing::Values(OfCase{"OnTheOnlyMonitor", &kOne, {400, 300, 500, 420}, 0},
                      OfCase{"OnTheSecondToTheRight", &kSideBySide, {2000, 100, 2100, 220}, 1},
                      OfCase{"OnTheOneAtNegativeX", &kLeftOfPrimary, {-900, 500, -800, 620}, 1},
                      OfCase{"OnTheOneAbove", &kAbove, {700, -400, 800, -280}, 1},
                      OfCase{"StraddlingMostlyOnTheFirst", &kSideBySide, {1850, 100, 1950, 200}, 0},
                      OfCase{"StraddlingMostlyOnTheSecond", &kSideBySide, {1900, 100, 2000, 200}, 1},
                      OfCase{"StraddlingHalfEachGoesToTheEarlier", &kSideBySide, {1870, 100, 1970, 200}, 0},
                      OfCase{"OffEveryMonitorNearestWins", &kSideBySide, {3500, 100, 3600, 200}, 1},
                      OfCase{"InTheGapBesideTheLowerMonitor", &kLowerRight, {1200, 50, 1300, 150}, 1},
                      OfCase{"FarLeftOfAll", &kSideBySide, {-5000, 100, -4900, 200}, 0}),
    [](const ::testing::TestParamInfo<OfCase>& info) { return std::string(info.param.name); });

TEST(MonitorOfBox, NoMonitorIsMinusOne) { EXPECT_EQ(MonitorOfBox({}, {0, 0, 10, 10}), -1); }

// The result is the bounding box of all monitors, so for kLowerRight it also covers points that no
// monitor shows. An empty list gives an empty box.
TEST(VirtualScreenOf, HoldsEveryMonitor) {
    EXPECT_EQ(VirtualScreenOf(kOne), (ScreenBox{0, 0, 1024, 768}));
    EXPECT_EQ(VirtualScreenOf(kSideBySide), (ScreenBox{0, 0, 3200, 1080}));
    EXPECT_EQ(VirtualScreenOf(kLeftOfPrimary), (ScreenBox{-1280, 0, 1920, 1080}));
    EXPECT_EQ(VirtualScreenOf(kAbove), (ScreenBox{0, -900, 1920, 1080}));
    EXPECT_EQ(VirtualScreenOf(kLowerRight), (ScreenBox{0, 0, 2624, 1500}));
    EXPECT_TRUE(VirtualScreenOf({}).Empty());
}

struct BackCase {
    const char* name;
    const MonitorList* monitors;
    ScreenBox box;
    ScreenBox expected;
};

class BroughtOntoMonitorTest : public ::testing::TestWithParam<BackCase> {};

// The size must never change, even when the box is larger than the work area. The last check ties
// the two functions together: what was brought back has to count as reachable under the same
// 16-pixel limit, so a second pass would leave it alone.
TEST_P(BroughtOntoMonitorTest, KeepsSizeAndLandsInAWorkArea) {
    const BackCase& c = GetParam();
    const ScreenBox back = BroughtOntoMonitor(*c.monitors, c.box, 16);
    EXPECT_EQ(back, c.expected);
    EXPECT_EQ(back.Width(), c.box.Width());
    EXPECT_EQ(back.Height(), c.box.Height());
    EXPECT_TRUE(ReachableOnAMonitor(*c.monitors, back, 16));
}

// A box at x = 1000 shows 24 of its columns and stays; at 1020 it shows 4 and moves to 1024 - 100
// = 924. From below, a box 120 high ends at the work area's 728 and so starts at 608. A box of
// 1200 by 900 fits neither way and is aligned to the top left corner.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BroughtOntoMonitorTest,
    ::testing::Values(
        // Where the plant can be grabbed, it stays exactly where it is.
        BackCase{"OnItsMonitorStays", &kOne, {400, 300, 500, 420}, {400, 300, 500, 420}},
        BackCase{"OnTheSecondStays", &kSideBySide, {2000, 100, 2100, 220}, {2000, 100, 2100, 220}},
        BackCase{"AtNegativeXStays", &kLeftOfPrimary, {-900, 500, -800, 620}, {-900, 500, -800, 620}},
        BackCase{"AboveStays", &kAbove, {700, -400, 800, -280}, {700, -400, 800, -280}},
        BackCase{"StraddlingStays", &kSideBySide, {1870, 100, 1970, 200}, {1870, 100, 1970, 200}},
        BackCase{"PartlyOffButGrabbableStays", &kOne, {1000, 300, 1100, 420}, {1000, 300, 1100, 420}},
        // Its monitor is gone: onto the nearest present one, inside its work area.
        BackCase{"SecondGoneBackToTheRightEdge", &kOne, {2000, 100, 2100, 220}, {924, 100, 1024, 220}},
        BackCase{"LeftGoneBackToTheLeftEdge", &kOne, {-900, 500, -800, 620}, {0, 500, 100, 620}},
        BackCase{"AboveGoneBackToTheTop", &kOne, {700, -400, 800, -280}, {700, 0, 800, 120}},
        BackCase{"BelowGoneAboveTheTaskbar", &kOne, {100, 900, 200, 1020}, {100, 608, 200, 728}},
        BackCase{"ShowingTooLittleComesIn", &kOne, {1020, 300, 1120, 420}, {924, 300, 1024, 420}},
        BackCase{"OffTheSecondIntoItsArea", &kSideBySide, {3300, 1100, 3400, 1220}, {3100, 904, 3200, 1024}},
        BackCase{"LargerThanTheAreaTopLeftInside", &kOne, {3000, 0, 4200, 900}, {0, 0, 1200, 900}}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

TEST(BroughtOntoMonitor, NoMonitorLeavesTheBox) {
    const ScreenBox box{5000, 5000, 5100, 5100};
    EXPECT_EQ(BroughtOntoMonitor({}, box, 16), box);
}

// Coordinates next to INT32_MAX leave no room for 32-bit sums or squared distances. The expected
// corner is 1024 - 100 and 728 - 100.
TEST(BroughtOntoMonitor, FarCoordinatesDoNotOverflow) {
    const ScreenBox box{INT32_MAX - 100, INT32_MAX - 100, INT32_MAX, INT32_MAX};
    const ScreenBox back = BroughtOntoMonitor(kOne, box, 16);
    EXPECT_EQ(back, (ScreenBox{924, 628, 1024, 728}));
}

TEST(ReachableOnAMonitor, NeedsEnoughOnOneMonitor) {
    // Exactly 16 columns and 16 rows are visible, which is enough; one pixel further right, in the
    // next check, leaves 15.
    EXPECT_TRUE(ReachableOnAMonitor(kOne, {1008, 752, 1108, 852}, 16));
    EXPECT_FALSE(ReachableOnAMonitor(kOne, {1009, 300, 1109, 400}, 16));
    // The box is 10 pixels wide and high, so the 16-pixel limit gives way to its full size.
    EXPECT_TRUE(ReachableOnAMonitor(kOne, {1014, 300, 1024, 310}, 16));  // small: all of it
    EXPECT_FALSE(ReachableOnAMonitor(kOne, {10, 10, 10, 20}, 16));       // no area
    // Eight pixels on each of two monitors do not make sixteen on one.
    const MonitorList stacked = {Mon(0, 0, 1024, 768), Mon(0, 768, 1024, 1536)};
    EXPECT_FALSE(ReachableOnAMonitor(stacked, {100, 760, 200, 776}, 16));
}

// The position and size of a window, the area it has to lie in, and the position expected
// afterwards.
struct InsideCase {
    const char* name;
    int32_t x, y, w, h;
    ScreenBox area;
    int32_t ex, ey;
};

class KeptInsideAreaTest : public ::testing::TestWithParam<InsideCase> {};

TEST_P(KeptInsideAreaTest, MovesAsLittleAsItTakes) {
    const InsideCase& c = GetParam();
    // The position is adjusted in place through these variables, so the constant row is copied
    // first.
    int32_t x = c.x, y = c.y;
    KeptInsideArea(x, y, c.w, c.h, c.area);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
}

// Each axis moves on its own: 600 + 200 = 800 passes 728, so y becomes 528 and x stays. On the
// negative monitor the right edge is 0, so x becomes -300, and y becomes 1024 - 200 = 824. When
// the window is larger than the area, the top left corner wins over the right and bottom edges.
INSTANTIATE_TEST_SUITE_P(
    Areas, KeptInsideAreaTest,
    ::testing::Values(InsideCase{"InsideStays", 100, 100, 300, 200, {0, 0, 1024, 728}, 100, 100},
                      InsideCase{"UnderTheTaskbarComesUp", 100, 600, 300, 200, {0, 0, 1024, 728}, 100, 528},
                      InsideCase{"SecondMonitorRightEdge", 3000, 100, 300, 200, {1920, 0, 3200, 1024}, 2900, 100},
                      InsideCase{"FromThePrimaryOntoTheSecond", 1800, 100, 300, 200, {1920, 0, 3200, 1024}, 1920, 100},
                      InsideCase{"NegativeMonitor", -100, 900, 300, 200, {-1280, 0, 0, 1024}, -300, 824},
                      InsideCase{"AboveMonitor", 700, -50, 300, 200, {320, -900, 1760, 0}, 700, -200},
                      InsideCase{"LargerThanTheAreaTopLeftInside", 500, 500, 2000, 1000, {0, 0, 1024, 728}, 0, 0}),
    [](const ::testing::TestParamInfo<InsideCase>& info) { return std::string(info.param.name); });

TEST(ParseMonitorList, ReadsMonitorsAndWorkAreas) {
    MonitorList m;
    // Monitors are separated by semicolons. Four numbers give the monitor and four more its work
    // area; without them the work area equals the monitor. The first entry becomes the primary.
    ASSERT_TRUE(ParseMonitorList("0,0,1024,768,0,0,1024,728;1024,0,2048,768", m));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].monitor, (ScreenBox{0, 0, 1024, 768}));
    EXPECT_EQ(m[0].work, (ScreenBox{0, 0, 1024, 728}));
    EXPECT_TRUE(m[0].primary);
    EXPECT_EQ(m[1].monitor, (ScreenBox{1024, 0, 2048, 768}));
    EXPECT_EQ(m[1].work, m[1].monitor);
    EXPECT_FALSE(m[1].primary);
    // The same list is passed again: a successful parse replaces the two earlier entries and does
    // not append to them.
    ASSERT_TRUE(ParseMonitorList("-1280,-200,0,824", m));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].monitor, (ScreenBox{-1280, -200, 0, 824}));
}

// The texts cover missing and extra numbers, empty entries, areas without width, stray spaces and
// letters, and a number beyond 32 bits.
TEST(ParseMonitorList, RefusesAnythingElse) {
    for (const char* text : {"", ";", "0,0,1024", "0,0,1024,768;", "0,0,1024,768,1", "0,0,0,768",
                             "0,0,1024,768,0,0,0,0", "a,0,1024,768", "0,0,1024,768x", "0, 0,1024,768 ",
                             "0,0,99999999999,768", "0,0,1024,768;;0,0,10,10"}) {
        // The list starts with one monitor, so the size check shows that a refused text neither
        // empties nor extends what the caller had.
        MonitorList m = kOne;
        EXPECT_FALSE(ParseMonitorList(text, m)) << text;
        EXPECT_EQ(m.size(), 1u) << text;
    }
}

}  // namespace
}  // namespace vg
