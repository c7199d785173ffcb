// The age and health texts of the Info tab, as plain strings, so that the
// dialog and the vgplant tool show exactly the same words.
#pragma once

#include <cstdint>
#include <string>

namespace vg {

// Age of tickCount ticks of tickSeconds each (the product wraps at 2^32),
// in 30-day months and 12-month years, by its largest non-zero unit:
// "2 years, 1 month", "3 months, 0 days", "1 day, 5 hours", "0 hours".
std::string FormatPlantAge(uint32_t tickCount, uint32_t tickSeconds);

// "87 %" for a positive health, "Dead" for 0, "Unknown" for a negative one.
std::string FormatPlantHealth(double health);

// The whole percent the health bar shows: trunc(health * 100), 0 when the
// health is unknown.
int HealthPercent(double health);

}  // namespace vg
