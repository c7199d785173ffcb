// Info tab texts: see plant_texts.h.
#include "simulation/plant_texts.h"

#include <cstdio>

namespace vg {

namespace {

// Zero takes the plural as well, which gives "0 hours" and "0 days".
const char* Plural(uint32_t n) { return n == 1 ? "" : "s"; }

}  // namespace

std::string FormatPlantAge(uint32_t tickCount, uint32_t tickSeconds) {
    uint32_t seconds = tickCount * tickSeconds;
    // Each division here drops its remainder, so 7199 seconds count as 1 hour.
    uint32_t hours = seconds / 3600;
    uint32_t hour = hours % 24;
    uint32_t days = hours / 24;
    uint32_t day = days % 30;
    uint32_t months = days / 30;
    uint32_t month = months % 12;
    // Twelve 30-day months make a year of 360 days. The wrapped 32-bit seconds reach 138 years at
    // most, so the casts to int and the 64-byte buffer have ample room.
    uint32_t years = months / 12;

    char text[64];
    if (years > 0)
        std::snprintf(text, sizeof text, "%d year%s, %d month%s", int(years), Plural(years), int(month),
                      Plural(month));
    else if (month > 0)
        std::snprintf(text, sizeof text, "%d month%s, %d day%s", int(month), Plural(month), int(day),
                      Plural(day));
    else if (day > 0)
        std::snprintf(text, sizeof text, "%d day%s, %d hour%s", int(day), Plural(day), int(hour),
                      Plural(hour));
    else
        std::snprintf(text, sizeof text, "%d hour%s", int(hour), Plural(hour));
    return text;
}

int HealthPercent(double health) {
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    if (!(health > 0)) return 0;
    double percent = health * 100;
    // A damaged file's curves could give any value; keep the conversion defined.
    if (percent >= 2147483647.0) return 2147483647;
    return int(percent);
}

std::string FormatPlantHealth(double health) {
    // Only an exact 0 is dead: a health of 0.004 still prints "0 %". NaN fails both tests and ends
    // as "Unknown".
    if (health > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%d %%", HealthPercent(health));
        return text;
    }
    if (health == 0) return "Dead";
    return "Unknown";
}

}  // namespace vg
