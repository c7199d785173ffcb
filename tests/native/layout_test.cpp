// The stored layouts: offsets of the fixed fields and the builder's output.
#include <gtest/gtest.h>

#include "common/wallglint_shared.h"
#include "simulation/plant_layout.h"
#include "tools/species/plant_builder.h"

namespace vg {
namespace {

// The bytes are checked one by one because a round trip alone would also pass with the wrong byte
// order. -1.0 is 0xBFF0000000000000, so its top bytes, 0xBF and 0xF0, land at 15 and 14.
TEST(Layout, LittleEndianRoundTrip) {
    uint8_t b[24] = {};
    Set(b, Field<uint32_t>{0}, 0x11223344u);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(b[3], 0x11);
    Set(b, Field<double>{8}, -1.0);
    EXPECT_EQ(b[15], 0xBF);
    EXPECT_EQ(b[14], 0xF0);
    EXPECT_EQ(Get(b, Field<double>{8}), -1.0);
    Set(b, Field<int8_t>{4}, int8_t(-1));
    EXPECT_EQ(Get(b, Field<int8_t>{4}), -1);
}

// Stored plants depend on these offsets. The sums tie the end of a record's last field to its
// kSize, so a field added without adjusting the size is caught.
TEST(Layout, FixedOffsetsOfTheHeader) {
    EXPECT_EQ(PlantHeader::blockSize.offset, 2240u);
    EXPECT_EQ(PlantHeader::flags.offset, 2624u);
    EXPECT_EQ(PlantHeader::plantName, 2712u);
    EXPECT_EQ(PlantHeader::careTips, 2744u);
    EXPECT_EQ(PlantHeader::potColor.offset, 3324u);
    EXPECT_EQ(ElementRecord::position.offset, 0x118u);
    EXPECT_EQ(KindProfile::growthBySeason.offset + kCurveRefSize, KindProfile::kSize);
    EXPECT_EQ(Placement::rollFlipChance.offset + 8, Placement::kSize);
    EXPECT_EQ(ChildRule::placement.offset + 8, ChildRule::kSize);
}

TEST(Layout, BuilderSetsTheCounts) {
    PlantBuilder b;
    // A parent of -1 marks an element without one; the second element hangs on element 0.
    b.AddElement(-1);
    b.AddElement(0);
    int32_t t = b.AddCurveTable({{0, 1}, {2, 3}});
    Plant p = b.Build();
    EXPECT_EQ(ElementCount(p), 2u);
    EXPECT_EQ(Get(HeaderBytes(p), PlantHeader::blockSize), p.header.size());
    EXPECT_GE(t, int32_t(PlantHeader::kFixedSize));
    EXPECT_EQ(Get(TableAt(p, t), CurveTable::pointCount), 2.0);
    EXPECT_EQ(Get(ElementAt(p, 1), ElementRecord::parent), 0);
}

}  // namespace
}  // namespace vg
