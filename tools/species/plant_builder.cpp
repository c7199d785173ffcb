// PlantBuilder: see plant_builder.h.
#include "tools/species/plant_builder.h"

namespace vg {

// Grows a plant as two byte vectors, one for the header with its tables behind it and one for
// equal-sized element records. Tables are addressed by offset from the header's start, so growth
// does not disturb references between them. Build copies both vectors, leaving the builder usable.
PlantBuilder::PlantBuilder(uint32_t elementSize)
    : header_(PlantHeader::kFixedSize, 0), elementSize_(elementSize) {}

int32_t PlantBuilder::Allocate(uint32_t size, uint32_t align) {
    size_t at = header_.size();
    // Rounds up to a multiple of align: 13 with align 8 gives 20 / 8 * 8 = 16.
    if (align > 1) at = (at + align - 1) / align * align;
    header_.resize(at + size, 0);
    return int32_t(at);
}

int32_t PlantBuilder::AddCurveTable(const std::vector<std::pair<double, double>>& points,
                                    double repeatCount, double repeatStart, double repeatEnd) {
    int32_t at = Allocate(CurveTable::kFixedSize + 16 * uint32_t(points.size()));
    uint8_t* t = Table(at);
    Set(t, CurveTable::pointCount, double(points.size()));
    Set(t, CurveTable::repeatCount, repeatCount);
    Set(t, CurveTable::repeatStart, repeatStart);
    Set(t, CurveTable::repeatEnd, repeatEnd);
    for (uint32_t i = 0; i < points.size(); i++) {
        Set(t, CurveTable::pointX(i), points[i].first);
        Set(t, CurveTable::pointY(i), points[i].second);
    }
    return at;
}

CurveRef PlantBuilder::Curve(const std::vector<std::pair<double, double>>& points, double divisor,
                             double factor) {
    return CurveRef{AddCurveTable(points), divisor, factor};
}

uint32_t PlantBuilder::AddElement(int32_t parent) {
    // Growing the vector can move every record, so pointers from Element must be fetched again
    // afterwards.
    elements_.resize(elements_.size() + elementSize_, 0);
    uint32_t i = count_++;
    Set(Element(i), ElementRecord::parent, parent);
    return i;
}

Plant PlantBuilder::Build() const {
    Plant p;
    p.header = header_;
    p.elements = elements_;
    uint8_t* h = p.header.data();
    // The sizes go into the copy only; capacity equals count, leaving no spare records.
    Set(h, PlantHeader::blockSize, uint32_t(header_.size()));
    Set(h, PlantHeader::elementSize, elementSize_);
    Set(h, PlantHeader::elementCount, count_);
    Set(h, PlantHeader::elementCapacity, count_);
    return p;
}

}  // namespace vg
