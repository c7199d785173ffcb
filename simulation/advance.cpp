// Time advance and catch-up: see advance.h.
#include "simulation/advance.h"

#include "simulation/curves.h"
#include "simulation/geometry.h"
#include "simulation/growth.h"
#include "simulation/local_time.h"

namespace vg {

namespace {

// The order matters: the clock and day move first, then the water and fertilizer levels, then the
// targets read from those levels, and last the elements. Geometry is left alone until
// FinishAdvance.
void AdvanceOneTick(Plant& plant) {
    uint8_t* h = HeaderBytes(plant);

    int64_t clock = PlantClock(plant) + int64_t(Get(h, PlantHeader::tickSeconds));
    SetPlantClock(plant, clock);
    // Uses the clock already moved, so the tick runs on the day it ends in. A clock with no local
    // date keeps the day of the tick before.
    int32_t day = FoldedDayOfYear(PlantClock(plant), Get(h, PlantHeader::dayOfYear));
    Set(h, PlantHeader::dayOfYear, day);
    Set(h, PlantHeader::tickCount, Get(h, PlantHeader::tickCount) + 1u);

    double season = CurveAt(plant, h, PlantHeader::useBySeason, double(day));
    if (Get(h, PlantHeader::flags) & AutoCare) {
        Set(h, PlantHeader::waterLevel, Get(h, PlantHeader::idealWater));
        Set(h, PlantHeader::fertilizerLevel, Get(h, PlantHeader::idealFertilizer));
        Set(h, PlantHeader::temperature, Get(h, PlantHeader::idealTemperature));
        Set(h, PlantHeader::light, Get(h, PlantHeader::idealLight));
    } else {
        // Taken before the element pass, so children made in this tick raise consumption only from
        // the next one.
        double count = double(ElementCount(plant));
        double waterUse = CurveAt(plant, h, PlantHeader::waterUseByTemperature,
                                  Get(h, PlantHeader::temperature)) *
                          CurveAt(plant, h, PlantHeader::waterUseByCount, count) * season;
        double fertilizerUse = CurveAt(plant, h, PlantHeader::fertilizerUseByCount, count) * season;
        Set(h, PlantHeader::waterLevel, Get(h, PlantHeader::waterLevel) - waterUse);
        Set(h, PlantHeader::fertilizerLevel, Get(h, PlantHeader::fertilizerLevel) - fertilizerUse);
    }

    Set(h, PlantHeader::waterTarget,
        CurveAt(plant, h, PlantHeader::waterContentByLevel, Get(h, PlantHeader::waterLevel)));
    Set(h, PlantHeader::nutrientTarget,
        CurveAt(plant, h, PlantHeader::nutrientContentByLevel, Get(h, PlantHeader::fertilizerLevel)));

    // Children made in the pass are appended and stepped in the same tick.
    StepEnvironment env = StepEnvironmentOf(plant);
    // Element 0 is not stepped. The count is read again on each round because stepElement can
    // append, and its return value is the next index.
    uint32_t i = 1;
    while (i < ElementCount(plant)) i = stepElement(plant, i, env);
}

}  // namespace

int64_t PlantClock(const Plant& plant) {
    return int64_t(uint32_t(Get(HeaderBytes(plant), PlantHeader::clock)));
}

// Keeps the low 32 bits. 2147483648 is stored as a negative number, and PlantClock reads it back
// unsigned as 2147483648.
void SetPlantClock(Plant& plant, int64_t now) {
    Set(HeaderBytes(plant), PlantHeader::clock, int32_t(uint32_t(uint64_t(now))));
}

int32_t FoldedDayOfYear(int64_t clock, int32_t fallback) {
    LocalDate date;
    if (!ToLocalDate(clock, date)) return fallback;
    int32_t day = date.dayOfYear;
    // Day 59 becomes 58 and day 365 becomes 364, so later dates share their day number with other
    // years.
    if (date.yearSince1900 % 4 == 0 && day > 58) day -= 1;
    return day;
}

void advancePlant(Plant& plant, uint32_t n) {
    AdvanceTicks(plant, n);
    FinishAdvance(plant);
}

// May be called in several parts for one advance, with a single FinishAdvance after the last.
void AdvanceTicks(Plant& plant, uint32_t n) {
    for (uint32_t t = 0; t < n; t++) AdvanceOneTick(plant);
}

// The sweep comes second so that it also covers what the geometry refresh wrote.
void FinishAdvance(Plant& plant) {
    refreshGeometry(plant);
    KeepElementNumbersFinite(plant);
}

void KeepElementNumbersFinite(Plant& plant) {
    const uint32_t count = ElementCount(plant);
    for (uint32_t i = 0; i < count; i++) {
        uint8_t* e = ElementAt(plant, i);
        for (const ElementRecord::DoubleRun& run : ElementRecord::kDoubleRuns)
            for (uint32_t at = run.first; at < run.end; at += 8) {
                double v = LoadF64(e + at);
                // v - v is 0 for a finite number and NaN for an infinity or NaN, and NaN compares
                // unequal to 0. Compiler options that assume finite maths would break this test.
                if (v - v != 0) StoreF64(e + at, 0.0);
            }
    }
}

// Time away counts only if both CleanShutdown and GrowWhileOff are set; otherwise the clock jumps
// to now and the result is 0.
uint32_t StartupCatchUpTicks(Plant& plant, int64_t now) {
    uint8_t* h = HeaderBytes(plant);
    uint32_t flags = Get(h, PlantHeader::flags);
    if (!(flags & CleanShutdown)) SetPlantClock(plant, now);
    if (!(flags & GrowWhileOff)) SetPlantClock(plant, now);
    // Cleared for the whole run: a plant saved before ApplyShutdownRule sets it again gets no
    // catch-up at the next start.
    Set(h, PlantHeader::flags, flags & ~CleanShutdown);

    uint32_t tickSeconds = Get(h, PlantHeader::tickSeconds);
    int64_t clock = PlantClock(plant);
    if (tickSeconds == 0 || clock > now) return 0;
    // Rounds down: 1000 seconds at 300 per tick give 3 ticks. The clock moves by whole ticks, so
    // the other 100 seconds remain in it.
    uint64_t ticks = uint64_t(now - clock) / tickSeconds;
    return ticks > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(ticks);
}

void ApplyShutdownRule(Plant& plant, int64_t now) {
    uint8_t* h = HeaderBytes(plant);
    Set(h, PlantHeader::flags, Get(h, PlantHeader::flags) | CleanShutdown);
    SetPlantClock(plant, now);
}

double plantHealth(const Plant& plant) {
    uint32_t count = 0;
    double sum = 0;
    uint32_t elements = ElementCount(plant);
    for (uint32_t i = 1; i < elements; i++) {
        const uint8_t* e = ElementAt(plant, i);
        const uint8_t* kind = TableAt(plant, Get(e, ElementRecord::kind));
        const uint8_t* profile = TableAt(plant, Get(kind, ElementKind::profile));
        if (Get(profile, KindProfile::waterRateDownBase) == 0) continue;
        count += 1;
        // A drifting element adds nothing to the sum but is still counted. With one at 0.8 and 0.6
        // and one drifting, the result is 1.4 * 0.5 / 2 = 0.35.
        if (Get(e, ElementRecord::waterDrift) == 0 && Get(e, ElementRecord::nutrientDrift) == 0)
            sum += CurveAt(plant, profile, KindProfile::growthByWater, Get(e, ElementRecord::waterContent)) +
                   CurveAt(plant, profile, KindProfile::growthByNutrient, Get(e, ElementRecord::nutrientContent));
    }
    // -1 means that no element counted, and avoids dividing by zero.
    if (count == 0) return -1;
    return sum * 0.5 / count;
}

}  // namespace vg
