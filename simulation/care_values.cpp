// The plant dialog pages' arithmetic: see care_values.h.
#include "simulation/care_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vg {

namespace {

// truncate(value * scale) within 0..max; NaN gives 0.
int SliderPosition(double value, double scale, int max) {
    // A light of 0.25 with scale 1000 gives position 250.
    const double position = value * scale;
    if (!(position > 0)) return 0;
    // Tested before the cast, because converting a double outside int's range is undefined;
    // infinity ends here too.
    if (position >= max) return max;
    return int(position);
}

}  // namespace

int LightSliderPosition(double light) { return SliderPosition(light, 1000, kLightSliderMax); }
double LightFromSlider(int position) { return position * 0.001; }

int TemperatureSliderPosition(double celsius) {
    return SliderPosition(celsius, 10, kTemperatureSliderMax);
}
double TemperatureFromSlider(int position) { return position * 0.1; }

std::string FormatTemperature(double celsius, int32_t temperatureUnit) {
    char text[48];
    if (temperatureUnit == 0)
        std::snprintf(text, sizeof text, "%.0f \xB0" "C", celsius);
    else
        std::snprintf(text, sizeof text, "%.0f \xB0" "F", celsius * 1.8 + 32);
    return text;
}

double FillStep(double level) {
    // An infinite or NaN level restarts from 0, so its next step is 0.01.
    if (!std::isfinite(level)) level = 0;
    double next = level + 0.01;
    if (next < 0) next = 0;
    if (next > 1) next = 1;
    return next;
}

int32_t BrightnessFromText(const char* text, int32_t current) {
    char head[5] = {};
    // At most 4 of the 5 bytes are written, so the text stays terminated; "12345" is read as 1234
    // and then falls back to 100.
    std::strncpy(head, text ? text : "", 4);
    int value = 0;
    int32_t percent = std::sscanf(head, "%d", &value) == 1 ? int32_t(value) : current;
    // Applies to the kept current value as well, not just to a number read from the text.
    if (percent > kBrightnessMax || percent < kBrightnessMin) percent = kBrightnessDefault;
    return percent;
}

int LevelBarFill(double level, int width) {
    if (width <= 0 || !(level > 0)) return 0;
    if (level >= 1) return width;
    return int(width * level);
}

int LightGrey(double light) {
    if (!(light > 0)) return 0;
    if (light >= 1) return 255;
    // A light of 0.0625 has the fourth root 0.5 and gives 127, so dim light still shows clearly.
    return int(std::sqrt(std::sqrt(light)) * 255);
}

Rgb RgbOfPlantColor(uint32_t color) {
    return Rgb{int((color >> 24) & 0xFF), int((color >> 16) & 0xFF), int((color >> 8) & 0xFF)};
}

uint32_t PlantColorWithRgb(uint32_t color, Rgb rgb) {
    // Each component is masked to its byte, so 256 becomes 0 instead of spilling into the
    // neighbouring colour.
    return (color & 0xFFu) | (uint32_t(rgb.red & 0xFF) << 24) | (uint32_t(rgb.green & 0xFF) << 16) |
           (uint32_t(rgb.blue & 0xFF) << 8);
}

HealthShade HealthBarShade(int percent) {
    // Exactly 70 is yellow and exactly 30 is red.
    if (percent > 70) return HealthShade::Green;
    if (percent <= 30) return HealthShade::Red;
    return HealthShade::Yellow;
}

int HealthBarFill(int percent, int width) {
    if (width <= 0 || percent <= 0) return 0;
    if (percent >= 100) return width;
    // Multiplying first keeps the fraction until the end: 33 percent of 50 pixels is 16.
    return percent * width / 100;
}

}  // namespace vg
