// The growth step of one element: contents, wilting, removal, growth of the
// stage and the creation of children.
#pragma once

#include "simulation/plant.h"

namespace vg {

// The plant-wide inputs of a step, fixed for the whole element pass of a
// tick: taken once per tick so the pass does not evaluate them per element.
struct StepEnvironment {
    double dayOfYear;
    double tickCount;
    double waterTarget;
    double nutrientTarget;
    double growthByTemperature;  // growthByTemperature(temperature)
    double growthByLight;        // growthByLight(light)
    double idealWaterContent;    // waterContentByLevel(idealWater)
    double idealNutrientContent; // nutrientContentByLevel(idealFertilizer)
    // No child is made once the plant has this many elements: a species
    // whose newborns give birth at once would otherwise never end its tick.
    uint32_t elementLimit = UINT32_MAX;
};

// Elements one tick may add at most (children are stepped in the tick that
// makes them, so their own children count too).
constexpr uint32_t kMostNewElementsPerTick = 4096;

StepEnvironment StepEnvironmentOf(const Plant& plant);

// Steps element i (1 <= i < elementCount). Returns i + 1, or i when the
// element was removed and its successor has moved into place i.
uint32_t stepElement(Plant& plant, uint32_t i);
uint32_t stepElement(Plant& plant, uint32_t i, const StepEnvironment& env);

}  // namespace vg
