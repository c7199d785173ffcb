// The arithmetic of the plant dialog's pages, apart from their windows: the
// slider scales of light and temperature, the temperature label, the fill
// step of the water and fertilizer buttons, the brightness taken from its
// edit, and what the painted controls show for a value.
#pragma once

#include <cstdint>
#include <string>

namespace vg {

// Light slider: 0 to 1000, one step 0.001 of light.
constexpr int kLightSliderMax = 1000;
constexpr int kLightSliderPage = 50;
// Temperature slider: 0 to 500, one step 0.1 degrees C.
constexpr int kTemperatureSliderMax = 500;
constexpr int kTemperatureSliderPage = 10;

// truncate(light * 1000), kept inside the slider's range.
int LightSliderPosition(double light);
double LightFromSlider(int position);
// truncate(temperature * 10), kept inside the slider's range.
int TemperatureSliderPosition(double celsius);
double TemperatureFromSlider(int position);

// "22 °C" with unit 0, "71 °F" with any other unit (Windows-1252 degree
// sign), to the nearest whole degree.
std::string FormatTemperature(double celsius, int32_t temperatureUnit);

// One step of a held fill button: level + 0.01, kept within 0..1.
double FillStep(double level);

// Brightness in percent.
constexpr int32_t kBrightnessMin = 80;
constexpr int32_t kBrightnessMax = 120;
constexpr int32_t kBrightnessDefault = 100;
// The brightness the edit's text stands for: a decimal integer read from
// its first 4 characters; none keeps `current`; outside 80..120 gives 100.
int32_t BrightnessFromText(const char* text, int32_t current);

// Level bars: the filled width of a bar `width` pixels wide, 0 for a level
// of 0 or below, the whole width for 1 or above.
int LevelBarFill(double level, int width);
// Light indicator: the grey truncate(fourth root of light * 255), 0 to 255.
int LightGrey(double light);
// A colour of the plant (byte 3 red, byte 2 green, byte 1 blue) as red,
// green, blue; and the colour with those bytes replaced (byte 0 kept).
struct Rgb {
    int red, green, blue;
};
Rgb RgbOfPlantColor(uint32_t color);
uint32_t PlantColorWithRgb(uint32_t color, Rgb rgb);

// Health bar: its colour for a percent, and the filled width.
enum class HealthShade { Green, Yellow, Red };
HealthShade HealthBarShade(int percent);
int HealthBarFill(int percent, int width);

}  // namespace vg
