// Time advance, the start-up and shutdown rules of the plant clock, health.
//
// The plant clock is the file's 32-bit clock field read as an unsigned
// count of seconds since 1970-01-01 UTC, so it runs until February 2106;
// all arithmetic on it is done in 64 bits and stored back modulo 2^32.
#pragma once

#include <cstdint>

#include "simulation/plant.h"

namespace vg {

// n ticks: clock, dayOfYear, tickCount, care or use of water and
// fertilizer, targets and the element pass; then refreshGeometry (also
// for n = 0) and KeepElementNumbersFinite.
void advancePlant(Plant& plant, uint32_t n);

// advancePlant in parts: AdvanceTicks any number of times, then
// FinishAdvance once, gives exactly what one advancePlant of all the ticks
// gives; the plant may be read between the parts (its geometry is then
// that of the last refresh).
void AdvanceTicks(Plant& plant, uint32_t n);
void FinishAdvance(Plant& plant);

// Sets every double of the element records that is not a finite number
// (an overflow or a degenerate vector of a damaged species) to 0, so that
// the plant the server saves is one the loader takes again.
void KeepElementNumbersFinite(Plant& plant);

// Settles clock and flags at server start-up; returns the catch-up ticks.
// now: seconds since 1970-01-01 UTC.
uint32_t StartupCatchUpTicks(Plant& plant, int64_t now);
// Sets CleanShutdown and clock before the final save.
void ApplyShutdownRule(Plant& plant, int64_t now);

// 0 to 1, or -1 when no element counts.
double plantHealth(const Plant& plant);

// The plant clock in seconds since 1970 (0 to 2^32 - 1), and its setter,
// which keeps now modulo 2^32 in the 32-bit field.
int64_t PlantClock(const Plant& plant);
void SetPlantClock(Plant& plant, int64_t now);

// dayOfYear of a clock value: the local day of the year, 0 to 364, with
// 29 February folded onto 28 February in years divisible by 4. Returns
// fallback when the C library cannot convert the moment.
int32_t FoldedDayOfYear(int64_t clock, int32_t fallback);

}  // namespace vg
