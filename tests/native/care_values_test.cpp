// The plant dialog pages' arithmetic: slider scales, the temperature label,
// the fill step, the brightness edit and what the painted controls show.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "simulation/care_values.h"

namespace vg {
namespace {

struct TemperatureCase {
    int position;
    int32_t unit;
    const char* text;
};

class TemperatureLabelTest : public ::testing::TestWithParam<TemperatureCase> {};

// The slider counts tenths of a degree Celsius whichever unit is shown: 215 is 21.5 degrees, and
// 21.5 * 1.8 + 32 = 70.7 prints as 71.
TEST_P(TemperatureLabelTest, ShowsTheSliderInTheChosenUnit) {
    const TemperatureCase& c = GetParam();
    EXPECT_EQ(FormatTemperature(TemperatureFromSlider(c.position), c.unit), c.text);
}

// The literals are split after \xB0 because C and F are hex digits and would otherwise be read as
// part of the escape. The generated test names hold only letters and digits as long as position
// and unit are not negative.
INSTANTIATE_TEST_SUITE_P(
    Texts, TemperatureLabelTest,
    ::testing::Values(TemperatureCase{215, 0, "22 \xB0" "C"},  // 21.5 prints as 22
                      TemperatureCase{215, 1, "71 \xB0" "F"},  // 70.7
                      TemperatureCase{0, 0, "0 \xB0" "C"}, TemperatureCase{0, 1, "32 \xB0" "F"},
                      TemperatureCase{500, 0, "50 \xB0" "C"}, TemperatureCase{500, 1, "122 \xB0" "F"},
                      TemperatureCase{214, 0, "21 \xB0" "C"},
                      TemperatureCase{215, 7, "71 \xB0" "F"}),  // any unit but 0 is Fahrenheit
    [](const ::testing::TestParamInfo<TemperatureCase>& info) {
        // "Position215Unit0": the slider position and the unit of the case.
        return "Position" + std::to_string(info.param.position) + "Unit" + std::to_string(info.param.unit);
    });

// Positions truncate, so a product landing just under a whole number would come back one position
// lower. Only some positions could show this, which is why each one is tried.
TEST(SliderScaleTest, EveryPositionSurvivesTheRoundTrip) {
    // Opening and closing with OK must not move a value: position -> value
    // -> position gives the same position on both sliders.
    for (int p = 0; p <= kLightSliderMax; ++p)
        ASSERT_EQ(LightSliderPosition(LightFromSlider(p)), p) << p;
    for (int p = 0; p <= kTemperatureSliderMax; ++p)
        ASSERT_EQ(TemperatureSliderPosition(TemperatureFromSlider(p)), p) << p;
}

// Each value is put to both sliders, light in thousandths and temperature in tenths: 21.56 is past
// the light slider's end at 1000 but gives 215 on the other. The value 1e300 does not fit an int,
// so it has to be limited before it is converted.
TEST(SliderScaleTest, PositionsTruncateAndStayInRange) {
    struct Case {
        double value;
        int light, temperature;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.3, 300, 3},         {0.0009, 0, 0},    {21.56, 1000, 215}, {-0.5, 0, 0},
        {1e300, 1000, 500},    {nan, 0, 0},       {0.9999, 999, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LightSliderPosition(c.value), c.light) << c.value;
        EXPECT_EQ(TemperatureSliderPosition(c.value), c.temperature) << c.value;
    }
}

// The step is added before the limits apply: -0.005 gives 0.005, and -0.3 becomes -0.29 and then
// 0. Limiting first would give 0.01 for both.
TEST(FillStepTest, AddsOneHundredthWithinZeroToOne) {
    struct Case {
        double level, next;
    };
    const Case cases[] = {{0, 0.01}, {0.5, 0.51}, {0.995, 1.0}, {1.0, 1.0}, {-0.3, 0.0}, {-0.005, 0.005}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(FillStep(c.level), c.next) << c.level;
    EXPECT_EQ(FillStep(0.995), 1.0);  // exactly, not 1.005
}

TEST(FillStepTest, HundredStepsFillAnEmptyBar) {
    double level = 0;
    int steps = 0;
    // The cap of 200 ends the loop should the level stop rising short of 1.
    while (level < 1 && steps < 200) {
        level = FillStep(level);
        steps++;
    }
    EXPECT_EQ(level, 1.0);
    EXPECT_GE(steps, 100);
    // 0.01 has no exact binary form, so a hundred additions may end just short of 1 and need one
    // more step. The limit then makes the final level exactly 1.
    EXPECT_LE(steps, 101);
}

// Numbers from 80 to 120 are taken, both ends included, and other numbers give 100, not the
// current value. Text without a number keeps the current value, even one outside the range such as
// 130.
TEST(BrightnessTextTest, ReadsTheEditAsTheOptionsPageTakesItOver) {
    struct Case {
        const char* text;
        int32_t current, result;
    };
    const Case cases[] = {
        {"95", 110, 95},    {"130", 110, 100}, {"79", 110, 100}, {"80", 100, 80},
        {"120", 100, 120},  {"121", 100, 100}, {"", 116, 116},   {"abc", 116, 116},
        {"10000", 116, 100},  // only "1000" is read
        {"1009", 116, 100}, {" 90", 100, 90},  {"-90", 100, 100}, {"", 130, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrightnessFromText(c.text, c.current), c.result) << '"' << c.text << '"';
    EXPECT_EQ(BrightnessFromText(nullptr, 105), 105);
}

// The fill truncates, 0.5 * 187 = 93.5 giving 93, so a bar at 0.999 still lacks its last pixel.
TEST(PaintedValuesTest, LevelBarFill) {
    struct Case {
        double level;
        int width, fill;
    };
    const Case cases[] = {{0, 187, 0}, {-0.2, 187, 0}, {0.5, 187, 93}, {1, 187, 187}, {1.4, 187, 187},
                          {0.999, 100, 99}};
    for (const Case& c : cases) EXPECT_EQ(LevelBarFill(c.level, c.width), c.fill) << c.level;
}

// The fourth root of 0.0625 is 0.5, and 0.5 * 255 = 127.5 truncates to 127. A level of 4 would
// come out above 255 and is held there.
TEST(PaintedValuesTest, LightGreyFollowsTheFourthRoot) {
    EXPECT_EQ(LightGrey(0), 0);
    EXPECT_EQ(LightGrey(0.0625), 127);
    EXPECT_EQ(LightGrey(1), 255);
    EXPECT_EQ(LightGrey(-1), 0);  // a damaged value paints black, not garbage
    EXPECT_EQ(LightGrey(std::nan("")), 0);
    EXPECT_EQ(LightGrey(4), 255);
}

// Writing new colours must leave byte 0 as it was, hence the 44 at the end of the result.
TEST(PaintedValuesTest, PlantColourBytes) {
    const uint32_t colour = 0x11223344;  // red 0x11, green 0x22, blue 0x33, byte 0 0x44
    const Rgb rgb = RgbOfPlantColor(colour);
    EXPECT_EQ(rgb.red, 0x11);
    EXPECT_EQ(rgb.green, 0x22);
    EXPECT_EQ(rgb.blue, 0x33);
    EXPECT_EQ(PlantColorWithRgb(colour, Rgb{0xAA, 0xBB, 0xCC}), 0xAABBCC44u);
}

// Green starts above 70 and yellow above 30, so 70 and 30 themselves belong to the lower shade.
// The fill truncates: 87 * 51 / 100 = 44.37 gives 44 pixels. A negative percent paints an empty
// red bar.
TEST(PaintedValuesTest, HealthBarShadeAndFill) {
    struct Case {
        int percent;
        HealthShade shade;
        int fill;  // of 51 pixels
    };
    const Case cases[] = {
        {100, HealthShade::Green, 51}, {87, HealthShade::Green, 44},  {71, HealthShade::Green, 36},
        {70, HealthShade::Yellow, 35}, {31, HealthShade::Yellow, 15}, {30, HealthShade::Red, 15},
        {0, HealthShade::Red, 0},      {-5, HealthShade::Red, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HealthBarShade(c.percent), c.shade) << c.percent;
        EXPECT_EQ(HealthBarFill(c.percent, 51), c.fill) << c.percent;
    }
}

}  // namespace
}  // namespace vg
