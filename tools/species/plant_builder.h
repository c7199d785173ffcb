// PlantBuilder: assembles a plant in memory table by table. Used by the
// species compiler and by test fixtures. Offsets handed out stay valid;
// pointers into the block do not survive the next allocation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "simulation/plant.h"

namespace vg {

class PlantBuilder {
public:
    explicit PlantBuilder(uint32_t elementSize = ElementRecord::kFixedSize + 8);

    // Zeroed room for a table at the end of the block; returns its offset.
    int32_t Allocate(uint32_t size, uint32_t align = 8);

    // A curve table with the given points and repetition.
    int32_t AddCurveTable(const std::vector<std::pair<double, double>>& points,
                          double repeatCount = 0, double repeatStart = 0, double repeatEnd = 0);
    // A CurveRef on a new table; divisor and factor default to 1.
    CurveRef Curve(const std::vector<std::pair<double, double>>& points, double divisor = 1,
                   double factor = 1);
    // A constant curve.
    CurveRef Constant(double value) { return Curve({{0, value}}); }

    // A zeroed element record; returns its index. The first one is the root.
    uint32_t AddElement(int32_t parent);

    uint8_t* Header() { return header_.data(); }
    uint8_t* Table(int32_t offset) { return header_.data() + offset; }
    uint8_t* Element(uint32_t i) { return elements_.data() + size_t(i) * elementSize_; }
    uint32_t ElementCountSoFar() const { return count_; }

    // Sets blockSize, elementSize, elementCount and elementCapacity and
    // returns the plant as the loader would hold it.
    Plant Build() const;

private:
    std::vector<uint8_t> header_;
    std::vector<uint8_t> elements_;
    uint32_t elementSize_;
    uint32_t count_ = 0;
};

}  // namespace vg
