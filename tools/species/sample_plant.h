// A small but complete plant built in memory: every kind of table the
// simulation and the renderer follow, shared tables, a cycle of child kinds,
// a hidden model (meshColumns 0) and a root whose kind is never read. Test
// fixtures and the fuzz seed corpus start from it; the offsets let a test
// break one table at a time.
#pragma once

#include <cstdint>

#include "simulation/plant.h"

namespace vg {

struct SamplePlant {
    Plant plant;
    int32_t oneCurve;       // constant 1, shared by most CurveRefs
    int32_t stemKind;       // two rules: leaf, and stem again
    int32_t leafKind;       // no rules
    int32_t stemProfile;    // drawn with model
    int32_t leafProfile;    // hidden model
    int32_t placement;
    int32_t model;          // 2 x 1 meshes (one mesh, shared), 2 x 3 mix grid
    int32_t hiddenModel;    // meshColumns 0, nothing behind it
    int32_t mesh;           // 4 vertices: a quad and a dot
    int32_t vertices;
    int32_t colorSet;
    int32_t ramp;           // two entries, the second a colour slot
    int32_t greenEntry;
    int32_t potEntry;       // byte 0 = 128: colour slot 0
    int32_t columnCurve;    // meshColumnByStage table, 0 to 1.5
    int32_t rampIndexCurve; // indexByStage table, 0 to 1
    int32_t mixCurve;       // mixColumnByWater table, 0 to 1
};

// Elements: 0 root, 1 stem (root's child), 2 leaf and 3 stem (children of 1,
// by rules 0 and 1); element 3 has frameRef 1.
SamplePlant BuildSamplePlant();

}  // namespace vg
