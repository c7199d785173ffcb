// addElement and removeElementTree: growth of the array, counts in the
// parent, compaction and renumbering of an interleaved subtree.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "simulation/plant_elements.h"
#include "tools/species/plant_builder.h"

namespace vg {
namespace {

// Each element carries its original index in lengthScale, so moved records
// can be recognised after a removal.
void Tag(PlantBuilder& b, uint32_t i) { Set(b.Element(i), ElementRecord::lengthScale, double(i)); }

// The parent's childCount and its ruleCount for the slot are raised here by hand, so the tests
// start from a tree whose counts agree with its links. Parents must be added before their
// children, since the parent's record is looked up by index.
uint32_t AddTagged(PlantBuilder& b, int32_t parent, uint8_t slot = 0, int32_t frameRef = 0,
                   int32_t axisRef = 0) {
    uint32_t i = b.AddElement(parent);
    Tag(b, i);
    Set(b.Element(i), ElementRecord::slot, slot);
    Set(b.Element(i), ElementRecord::frameRef, frameRef);
    Set(b.Element(i), ElementRecord::axisRef, axisRef);
    // The root is added with parent -1 and has no record above it to count in.
    if (parent >= 0) {
        uint8_t* p = b.Element(uint32_t(parent));
        Set(p, ElementRecord::childCount, Get(p, ElementRecord::childCount) + 1);
        Field<int8_t> rc = ElementRecord::ruleCount(slot);
        // The count is a signed byte, and the addition is done in int, so the sum is cast back to
        // the width of the field.
        Set(p, rc, int8_t(Get(p, rc) + 1));
    }
    return i;
}

// Reads back what Tag stored: after a removal, record 5 answering 6.0 means that old element 6 now
// sits at index 5.
double OriginalIndex(const Plant& p, uint32_t i) { return Get(ElementAt(p, i), ElementRecord::lengthScale); }

// Checks the raw bytes, so padding and fields without a name must be zero as well.
bool IsZero(const uint8_t* record, uint32_t size) {
    for (uint32_t k = 0; k < size; k++)
        if (record[k] != 0) return false;
    return true;
}

// Two branches whose records interleave: the subtree 5, 7, 9 sits between
// 6 and 8 of the other branch; 10 refers to 6 and 8 for its frames.
Plant InterleavedPlant() {
    // Two chains hang from the root: 0-1-2-5-7-9 by slot 0 and 0-3-4-6-8-10 by slot 1. Each parent
    // index is smaller than its child's, an order the removal has to keep.
    PlantBuilder b;
    AddTagged(b, -1);            // 0 root
    AddTagged(b, 0);             // 1
    AddTagged(b, 1);             // 2
    AddTagged(b, 0, 1);          // 3
    AddTagged(b, 3);             // 4
    // Slot 2 is used only for this child, so a test can see that removing it lowers that one rule
    // count of element 2.
    AddTagged(b, 2, 2);          // 5  subtree root
    AddTagged(b, 4, 0, 3, 4);    // 6
    AddTagged(b, 5, 0, 2, 5);    // 7  in the subtree
    AddTagged(b, 6, 0, 6, 4);    // 8
    AddTagged(b, 7, 0, 5, 7);    // 9  in the subtree
    AddTagged(b, 8, 0, 6, 8);    // 10
    return b.Build();
}

// A survivor's new index is its old one less the number of removed records before it. With 5, 7
// and 9 gone, 6 becomes 5, 8 becomes 6 and 10 becomes 7, while 0 to 4 stay where they are.
TEST(PlantElements, RemovingAnInterleavedSubtreeCompactsAndRenumbers) {
    Plant p = InterleavedPlant();
    removeElementTree(p, 5);

    ASSERT_EQ(ElementCount(p), 8u);
    const double expectedOrder[] = {0, 1, 2, 3, 4, 6, 8, 10};
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(OriginalIndex(p, i), expectedOrder[i]) << "at " << i;

    struct Refs { uint32_t index; int32_t parent, frameRef, axisRef; };
    // References shift by the same rule as the records. Old 10 had parent 8, frame 6 and axis 8,
    // which become 6, 5 and 6; references below 5, such as frame 3 and axis 4 of old 6, stay as
    // they were.
    const Refs expected[] = {
        {5, 4, 3, 4},  // was 6
        {6, 5, 5, 4},  // was 8: parent 6 -> 5, frame 6 -> 5
        {7, 6, 5, 6},  // was 10
    };
    for (const Refs& r : expected) {
        const uint8_t* e = ElementAt(p, r.index);
        EXPECT_EQ(Get(e, ElementRecord::parent), r.parent) << "element " << r.index;
        EXPECT_EQ(Get(e, ElementRecord::frameRef), r.frameRef) << "element " << r.index;
        EXPECT_EQ(Get(e, ElementRecord::axisRef), r.axisRef) << "element " << r.index;
    }
    // The -1 of the root marks the absence of a parent and must pass through the renumbering
    // untouched.
    EXPECT_EQ(Get(ElementAt(p, 0), ElementRecord::parent), -1);
}

TEST(PlantElements, RemovalLowersTheParentsCountsAndZeroesTheVacatedRecords) {
    Plant p = InterleavedPlant();
    const uint32_t size = ElementSize(p);
    removeElementTree(p, 5);

    // Element 2 lies before the removed subtree and keeps its index. Its only child was 5, in slot
    // 2, so both counts fall from 1 to 0.
    const uint8_t* parent = ElementAt(p, 2);
    EXPECT_EQ(Get(parent, ElementRecord::childCount), 0u);
    EXPECT_EQ(Get(parent, ElementRecord::ruleCount(2)), 0);
    // Eight of eleven records remain, so 8, 9 and 10 are the vacated ones. They are still inside
    // the buffer and must hold no remains of moved records.
    for (uint32_t i = 8; i < 11; i++) EXPECT_TRUE(IsZero(ElementAt(p, i), size)) << "record " << i;
}

TEST(PlantElements, RemovingALeafTakesOnlyThatRecord) {
    Plant p = InterleavedPlant();
    // Element 10 is the last record and has no children, so nothing moves and only the count of
    // its parent 8 changes.
    removeElementTree(p, 10);
    EXPECT_EQ(ElementCount(p), 10u);
    EXPECT_EQ(Get(ElementAt(p, 8), ElementRecord::childCount), 0u);
    EXPECT_EQ(OriginalIndex(p, 9), 9.0);
}

TEST(PlantElements, RemovingAFirstLevelBranchLeavesOnlyTheOtherBranch) {
    Plant p = InterleavedPlant();
    removeElementTree(p, 1);  // takes 1, 2, 5, 7, 9
    ASSERT_EQ(ElementCount(p), 6u);
    const double expectedOrder[] = {0, 3, 4, 6, 8, 10};
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(OriginalIndex(p, i), expectedOrder[i]) << "at " << i;
    // The root loses child 1, which came by slot 0, and keeps child 3 by slot 1, so only the first
    // rule count drops.
    EXPECT_EQ(Get(ElementAt(p, 0), ElementRecord::childCount), 1u);
    EXPECT_EQ(Get(ElementAt(p, 0), ElementRecord::ruleCount(0)), 0);
    EXPECT_EQ(Get(ElementAt(p, 0), ElementRecord::ruleCount(1)), 1);
    // Old 10 is now at 5. Its parent 8 had 1, 2, 5 and 7 removed before it, hence 8 - 4 = 4.
    EXPECT_EQ(Get(ElementAt(p, 5), ElementRecord::parent), 4);
}

TEST(PlantElements, AddingToAFullArrayGrowsByTheStepAndKeepsTheRecords) {
    Plant p = InterleavedPlant();
    Set(HeaderBytes(p), PlantHeader::capacityStep, 4u);
    const uint32_t size = ElementSize(p);
    // A copy is needed because growing may move the buffer, and the old bytes could not be
    // compared afterwards.
    const std::vector<uint8_t> before = p.elements;

    uint8_t* c = addElement(p, 8, 3);
    ASSERT_NE(c, nullptr);
    // The array was full at 11 records, and one step of 4 makes 15.
    EXPECT_EQ(Get(HeaderBytes(p), PlantHeader::elementCapacity), 15u);
    EXPECT_GE(p.elements.size(), size_t(15) * size);
    EXPECT_EQ(ElementCount(p), 12u);
    // The pointer returned must lie in the grown array, not in the storage from before.
    EXPECT_EQ(c, ElementAt(p, 11));
    // Existing records unchanged apart from the parent's counts.
    for (uint32_t i = 0; i < 11; i++) {
        // Record 8 is the parent of the new element, so its counts do change; they are checked
        // below.
        if (i == 8) continue;
        EXPECT_EQ(std::memcmp(ElementAt(p, i), before.data() + size_t(i) * size, size), 0) << "record " << i;
    }
    EXPECT_EQ(Get(ElementAt(p, 8), ElementRecord::childCount), 2u);
    EXPECT_EQ(Get(ElementAt(p, 8), ElementRecord::ruleCount(3)), 1);
    EXPECT_EQ(Get(c, ElementRecord::parent), 8);
    EXPECT_EQ(Get(c, ElementRecord::slot), 3);
    for (uint32_t i = 12; i < 15; i++) EXPECT_TRUE(IsZero(ElementAt(p, i), size)) << "record " << i;

    // The next three fit without growing.
    for (int k = 0; k < 3; k++) ASSERT_NE(addElement(p, 0, 0), nullptr);
    // Twelve records and three more fill the capacity of 15 exactly, so no further step is taken.
    EXPECT_EQ(Get(HeaderBytes(p), PlantHeader::elementCapacity), 15u);
    EXPECT_EQ(ElementCount(p), 15u);
}

TEST(PlantElements, NewRecordIsZeroApartFromParentAndSlot) {
    Plant p = InterleavedPlant();
    Set(HeaderBytes(p), PlantHeader::capacityStep, 1u);
    // Leave rubbish behind the end, as an earlier removal must not.
    p.elements.resize(p.elements.size() + ElementSize(p), 0xAB);
    Set(HeaderBytes(p), PlantHeader::elementCapacity, 12u);
    uint8_t* c = addElement(p, 0, 1);
    ASSERT_NE(c, nullptr);
    // The parent is element 0, whose index is all zero bytes, so the slot is the only field to set
    // in the expected record. Any 0xAB left in the new record would show in the comparison.
    std::vector<uint8_t> expected(ElementSize(p), 0);
    Set(expected.data(), ElementRecord::slot, uint8_t(1));
    EXPECT_EQ(std::memcmp(c, expected.data(), expected.size()), 0);
}

TEST(PlantElements, AddingToAFullArrayWithStepZeroChangesNothing) {
    Plant p = InterleavedPlant();
    Set(HeaderBytes(p), PlantHeader::capacityStep, 0u);
    // The whole plant is copied, so the test also notices counts of parent 3 raised before the
    // growth was known to fail.
    const Plant before = p;
    EXPECT_EQ(addElement(p, 3, 1), nullptr);
    EXPECT_EQ(p.header, before.header);
    EXPECT_EQ(p.elements, before.elements);
}

TEST(PlantElements, AddingWithAStepTooLargeToAllocateChangesNothing) {
    // Near 4 G records; and 14.7 M records, 4.5 GB: more than a plant file
    // can address, though a 64-bit process could allocate it.
    for (uint32_t step : {0xFFFFFFF0u, 0x00E00000u}) {
        // Each step gets a fresh plant, so one failure cannot influence the next. With 11 records
        // the first sum is 0xFFFFFFFB, which still fits in 32 bits; the refusal must come from the
        // size in bytes.
        Plant p = InterleavedPlant();
        Set(HeaderBytes(p), PlantHeader::capacityStep, step);
        const Plant before = p;
        EXPECT_EQ(addElement(p, 3, 1), nullptr) << step;
        EXPECT_EQ(p.header, before.header) << step;
        EXPECT_EQ(p.elements, before.elements) << step;
    }
}

TEST(PlantElements, AddingBelowCapacityUsesTheSpareRecord) {
    // As after loading: room for one more record than the file held.
    PlantBuilder b;
    AddTagged(b, -1);
    Plant p = b.Build();
    p.elements.resize(2 * ElementSize(p), 0);
    // The header says one record although the buffer holds two, the state a load leaves behind.
    // Count equals capacity, so adding raises the capacity by the step: 1 + 8 = 9.
    Set(HeaderBytes(p), PlantHeader::elementCapacity, 1u);
    Set(HeaderBytes(p), PlantHeader::capacityStep, 8u);
    ASSERT_NE(addElement(p, 0, 0), nullptr);
    EXPECT_EQ(ElementCount(p), 2u);
    EXPECT_EQ(Get(HeaderBytes(p), PlantHeader::elementCapacity), 9u);
    EXPECT_EQ(Get(ElementAt(p, 0), ElementRecord::childCount), 1u);
}

TEST(PlantElements, AddThenRemoveRestoresTheCounts) {
    Plant p = InterleavedPlant();
    Set(HeaderBytes(p), PlantHeader::capacityStep, 2u);
    ASSERT_NE(addElement(p, 4, 1), nullptr);
    ASSERT_NE(addElement(p, 11, 0), nullptr);
    // Element 12 was added below 11, so this removes both and brings 13 records back to 11.
    // Element 4 keeps its first child 6, which is why its childCount ends at 1.
    removeElementTree(p, 11);
    EXPECT_EQ(ElementCount(p), 11u);
    EXPECT_EQ(Get(ElementAt(p, 4), ElementRecord::childCount), 1u);
    EXPECT_EQ(Get(ElementAt(p, 4), ElementRecord::ruleCount(1)), 0);
}

}  // namespace
}  // namespace vg
