// ValidatePlant: a complete sample plant is accepted, and each broken
// variant is refused with its code (2 header and tables, 6 element records).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "server/plant_file.h"
#include "tools/species/plant_builder.h"
#include "tools/species/sample_plant.h"

namespace vg {
namespace {

// These helpers return raw pointers into the plant's buffers. A resize of the header or the
// elements can move the storage, so they have to be called again afterwards.
uint8_t* H(SamplePlant& s) { return s.plant.header.data(); }
// Tables are found by their byte offset from the start of the header block. The offset is not
// checked here, so it must lie inside the block.
uint8_t* T(SamplePlant& s, int32_t offset) { return s.plant.header.data() + offset; }
uint8_t* E(SamplePlant& s, uint32_t i) { return ElementAt(s.plant, i); }
// The child rules of a kind lie one after another at a fixed distance; this picks rule j of the
// kind that element 1 uses.
uint8_t* Rule(SamplePlant& s, uint32_t j) { return T(s, s.stemKind) + ElementKind::rules + ChildRule::kSize * j; }
// Face records vary in length with their corners, so face 1 can only be found by stepping over
// face 0, which has four. Only 0 and 1 are meaningful arguments.
uint8_t* Face(SamplePlant& s, uint32_t f) {
    return T(s, s.mesh) + DrawingMesh::faces + (f == 0 ? 0 : MeshFace::Size(4));
}
// The first offset outside the block. Subtracting a few bytes gives a table that begins inside and
// runs over the end: size - 31, for instance, leaves a curve table 31 bytes, too few for its fixed
// part.
int32_t PastTheBlock(SamplePlant& s) { return int32_t(s.plant.header.size()); }

// The reason is printed when the check fails, so the log names the field that was refused.
void Accepted(const SamplePlant& s) {
    std::string reason;
    EXPECT_EQ(ValidatePlant(s.plant, &reason), 0) << reason;
}

// The baseline for the two tables below: a variant proves something about its own change only if
// the unchanged sample is accepted.
TEST(PlantValidate, SamplePlantIsValid) { Accepted(BuildSamplePlant()); }

// One way to damage the sample plant. reasonHas is a part of the message that must appear, because
// many faults share code 2 and the code alone would not show that the intended check refused the
// plant.
struct Broken {
    const char* name;
    int code;
    const char* reasonHas;
    std::function<void(SamplePlant&)> breakIt;
};

// NaN compares false with everything, so a range test written as "less than the minimum or above
// the maximum" lets it through. That is why so many fields have a NaN variant of their own.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each entry makes one fault in a fresh sample. Where a fault would trip an earlier check first,
// the entry adjusts the neighbouring fields too, so that the plant is right in all but the point
// under test.
const Broken kBroken[] = {
    // Header fields.
    {"TickSecondsZero", 2, "tickSeconds", [](SamplePlant& s) { Set(H(s), PlantHeader::tickSeconds, 0u); }},
    {"PixelScaleFactorZero", 2, "pixelScaleFactor",
     [](SamplePlant& s) { Set(H(s), PlantHeader::pixelScaleFactor, 0.0); }},
    {"MaxMeshVerticesBeyondTheBlock", 2, "maxMeshVertices",
     [](SamplePlant& s) { Set(H(s), PlantHeader::maxMeshVertices, 0x40000000u); }},
    {"MaxMeshFacesBeyondTheBlock", 2, "maxMeshFaces",
     [](SamplePlant& s) { Set(H(s), PlantHeader::maxMeshFaces, 0x40000000u); }},
    {"PlantNameUnterminated", 2, "plantName",
     [](SamplePlant& s) { std::memset(H(s) + PlantHeader::plantName, 'A', PlantHeader::plantNameSize); }},
    {"CareTipsUnterminated", 2, "careTips",
     [](SamplePlant& s) { std::memset(H(s) + PlantHeader::careTips, 'A', PlantHeader::careTipsSize); }},
    {"BlockSizeDisagreesWithBuffer", 2, "blockSize",
     [](SamplePlant& s) { Set(H(s), PlantHeader::blockSize, uint32_t(s.plant.header.size() - 8)); }},
    // Header numbers the frame turns into pixels: finite and in range.
    {"SizeScaleNaN", 2, "sizeScale is nan", [](SamplePlant& s) { Set(H(s), PlantHeader::sizeScale, kNaN); }},
    {"SizeScaleZero", 2, "sizeScale is 0", [](SamplePlant& s) { Set(H(s), PlantHeader::sizeScale, 0.0); }},
    {"SizeScaleNegative", 2, "sizeScale", [](SamplePlant& s) { Set(H(s), PlantHeader::sizeScale, -1.0); }},
    {"SizeScaleAbsurd", 2, "sizeScale is 1e+300",
     [](SamplePlant& s) { Set(H(s), PlantHeader::sizeScale, 1e300); }},
    {"AnchorXInfinite", 2, "anchorX is inf", [](SamplePlant& s) { Set(H(s), PlantHeader::anchorX, HUGE_VAL); }},
    {"AnchorYFarOffTheScreen", 2, "anchorY", [](SamplePlant& s) { Set(H(s), PlantHeader::anchorY, -1e9); }},
    {"PlaceLeftNaN", 2, "placeLeft", [](SamplePlant& s) { Set(H(s), PlantHeader::placeLeft, kNaN); }},
    {"PlaceBottomAbsurd", 2, "placeBottom", [](SamplePlant& s) { Set(H(s), PlantHeader::placeBottom, 1e300); }},
    {"MaxWidthAbsurd", 2, "maxWidth is 1e+300", [](SamplePlant& s) { Set(H(s), PlantHeader::maxWidth, 1e300); }},
    {"MinWidthInfinite", 2, "minWidth", [](SamplePlant& s) { Set(H(s), PlantHeader::minWidth, HUGE_VAL); }},
    {"MinHeightNegative", 2, "minHeight", [](SamplePlant& s) { Set(H(s), PlantHeader::minHeight, -0.5); }},
    // Care values: finite, and short of what no plant ever reaches.
    {"WaterLevelNaN", 2, "waterLevel is nan", [](SamplePlant& s) { Set(H(s), PlantHeader::waterLevel, kNaN); }},
    {"FertilizerLevelInfinite", 2, "fertilizerLevel is inf",
     [](SamplePlant& s) { Set(H(s), PlantHeader::fertilizerLevel, HUGE_VAL); }},
    {"WaterLevelAbsurd", 2, "waterLevel is -1e+300",
     [](SamplePlant& s) { Set(H(s), PlantHeader::waterLevel, -1e300); }},
    {"LightNaN", 2, "light is nan", [](SamplePlant& s) { Set(H(s), PlantHeader::light, kNaN); }},
    {"TemperatureInfinite", 2, "temperature is -inf",
     [](SamplePlant& s) { Set(H(s), PlantHeader::temperature, -HUGE_VAL); }},
    {"IdealWaterNaN", 2, "idealWater is nan", [](SamplePlant& s) { Set(H(s), PlantHeader::idealWater, kNaN); }},
    {"IdealFertilizerAbsurd", 2, "idealFertilizer",
     [](SamplePlant& s) { Set(H(s), PlantHeader::idealFertilizer, 1e300); }},
    {"IdealTemperatureNaN", 2, "idealTemperature is nan",
     [](SamplePlant& s) { Set(H(s), PlantHeader::idealTemperature, kNaN); }},
    {"IdealLightAbsurd", 2, "idealLight", [](SamplePlant& s) { Set(H(s), PlantHeader::idealLight, 1e9); }},
    {"MaxHeightNaN", 2, "maxHeight", [](SamplePlant& s) { Set(H(s), PlantHeader::maxHeight, kNaN); }},
    {"BrightnessNaN", 2, "brightness", [](SamplePlant& s) { Set(H(s), PlantHeader::brightness, kNaN); }},
    {"BrightnessAbsurd", 2, "brightness", [](SamplePlant& s) { Set(H(s), PlantHeader::brightness, -1e20); }},
    {"LightDirectionNaN", 2, "lightDirection",
     [](SamplePlant& s) { Set(H(s), PlantHeader::lightDirection, Vec3{0.5, kNaN, 0.5}); }},
    {"LightDirectionInfinite", 2, "lightDirection",
     [](SamplePlant& s) { Set(H(s), PlantHeader::lightDirection, Vec3{0, 0, -HUGE_VAL}); }},
    // Curves.
    {"HeaderCurvePastTheBlock", 2, "waterUseByCount",
     [](SamplePlant& s) { Set(H(s), PlantHeader::waterUseByCount, CurveRef{PastTheBlock(s), 1, 1}); }},
    {"HeaderCurveNegativeOffset", 2, "outside the header block",
     [](SamplePlant& s) { Set(H(s), PlantHeader::growthByLight, CurveRef{-16, 1, 1}); }},
    {"CurveTableInTheLastBytes", 2, "outside the header block",
     [](SamplePlant& s) { Set(H(s), PlantHeader::growthByLight, CurveRef{PastTheBlock(s) - 31, 1, 1}); }},
    {"CurveDivisorZero", 2, "divisor is 0",
     [](SamplePlant& s) { Set(H(s), PlantHeader::useBySeason, CurveRef{s.oneCurve, 0, 1}); }},
    {"CurveFactorNotFinite", 2, "not finite",
     [](SamplePlant& s) { Set(H(s), PlantHeader::useBySeason, CurveRef{s.oneCurve, 1, HUGE_VAL}); }},
    {"PointCountZero", 2, "point count",
     [](SamplePlant& s) { Set(T(s, s.oneCurve), CurveTable::pointCount, 0.0); }},
    {"PointCountFractional", 2, "point count",
     [](SamplePlant& s) { Set(T(s, s.mixCurve), CurveTable::pointCount, 1.5); }},
    {"PointCountNaN", 2, "point count",
     [](SamplePlant& s) { Set(T(s, s.oneCurve), CurveTable::pointCount, kNaN); }},
    {"PointsRunPastTheBlock", 2, "run past",
     [](SamplePlant& s) { Set(T(s, s.oneCurve), CurveTable::pointCount, 1e6); }},
    {"RepeatWindowEmpty", 2, "B <= A",
     [](SamplePlant& s) {
         // The window counts only when the curve repeats, so the repeat count is set as well. From
         // 1 to 1 the window has length zero, and no input could be folded into it.
         Set(T(s, s.oneCurve), CurveTable::repeatCount, 2.0);
         Set(T(s, s.oneCurve), CurveTable::repeatStart, 1.0);
         Set(T(s, s.oneCurve), CurveTable::repeatEnd, 1.0);
     }},
    {"PointNaN", 2, "not finite",
     [](SamplePlant& s) { Set(T(s, s.mixCurve), CurveTable::pointY(1), kNaN); }},
    // Kinds and rules, reached through element 1.
    {"RuleCountAboveRecordRoom", 2, "ruleCount 5",
     [](SamplePlant& s) { Set(T(s, s.stemKind), ElementKind::ruleCount, uint8_t(5)); }},
    {"RulesRunPastTheBlock", 2, "rules run past",
     [](SamplePlant& s) {
         // Places a kind so near the end that its fixed part fits with 8 bytes to spare, while two
         // rules need more than that.
         int32_t at = PastTheBlock(s) - int32_t(ElementKind::kFixedSize) - 8;
         Set(E(s, 1), ElementRecord::kind, at);
         // The rule count is written over whatever table lies at that place; it must be small
         // enough to pass the limit on the count, so that the length of the rules is what fails.
         Set(T(s, at), ElementKind::ruleCount, uint8_t(2));
     }},
    {"PlacementPastTheBlock", 2, "placement",
     [](SamplePlant& s) { Set(Rule(s, 1), ChildRule::placement, PastTheBlock(s) - 100); }},
    {"ChildKindPastTheBlock", 2, "childKind",
     [](SamplePlant& s) { Set(Rule(s, 0), ChildRule::childKind, PastTheBlock(s)); }},
    {"ChildRuleCurveDivisorZero", 2, "birthByParentStage",
     [](SamplePlant& s) { Set(Rule(s, 0), ChildRule::birthByParentStage, CurveRef{s.oneCurve, 0, 1}); }},
    {"ProfilePastTheBlock", 2, "KindProfile",
     [](SamplePlant& s) { Set(T(s, s.stemKind), ElementKind::profile, PastTheBlock(s) - 8); }},
    {"ProfileCurveBroken", 2, "rateByStage",
     [](SamplePlant& s) { Set(T(s, s.leafProfile), KindProfile::rateByStage, CurveRef{-1, 1, 1}); }},
    {"KindSizeCurveBroken", 2, "sizeZByStage",
     [](SamplePlant& s) { Set(T(s, s.leafKind), ElementKind::sizeZByStage, CurveRef{s.oneCurve, 0, 1}); }},
    // Drawing models.
    {"ModelPastTheBlock", 2, "DrawingModel",
     [](SamplePlant& s) { Set(T(s, s.stemProfile), KindProfile::drawingModel, PastTheBlock(s) - 4); }},
    {"HiddenModelPastTheBlock", 2, "DrawingModel",
     [](SamplePlant& s) { Set(T(s, s.leafProfile), KindProfile::drawingModel, PastTheBlock(s)); }},
    {"MeshRowsZero", 2, "meshRows 0",
     [](SamplePlant& s) { Set(T(s, s.model), DrawingModel::meshRows, 0u); }},
    {"MeshTableRunsPastTheBlock", 2, "meshes run past",
     [](SamplePlant& s) { Set(T(s, s.model), DrawingModel::meshRows, 0x1000000u); }},
    {"MeshColumnCurveReachesPastTheGrid", 2, "mesh columns",
     [](SamplePlant& s) { Set(T(s, s.columnCurve), CurveTable::pointY(1), 2.0); }},
    {"MeshColumnCurveReachesBelowTheGrid", 2, "mesh columns",
     [](SamplePlant& s) { Set(T(s, s.columnCurve), CurveTable::pointY(0), -1.0); }},
    {"MeshColumnFactorScalesPastTheGrid", 2, "mesh columns",
     [](SamplePlant& s) {
         // The three numbers are the curve's offset, the divisor of x and the factor of y. The
         // curve rises to 1, and 1 times 2 asks for column 2 of a grid that has only columns 0 and
         // 1.
         Set(T(s, s.model), DrawingModel::meshColumnByStage, PackedCurveRef{s.columnCurve, 1, 2});
     }},
    {"MeshRowCurveReachesPastTheGrid", 2, "mesh rows",
     [](SamplePlant& s) { Set(T(s, s.model), DrawingModel::meshRowByWater, PackedCurveRef{s.oneCurve, 1, 1}); }},
    {"PackedDivisorZero", 2, "meshColumnByStage: x divisor is 0",
     [](SamplePlant& s) {
         // The same curve as in the sample, but with 0 as the divisor of x, which would make every
         // input infinite or NaN.
         Set(T(s, s.model), DrawingModel::meshColumnByStage, PackedCurveRef{s.columnCurve, 0, 1});
     }},
    {"ShadeCurvePastTheBlock", 2, "shadeByLight",
     [](SamplePlant& s) { Set(T(s, s.model), DrawingModel::shadeByLight, PackedCurveRef{PastTheBlock(s), 1, 1}); }},
    {"MeshEntryPastTheBlock", 2, "DrawingMesh",
     [](SamplePlant& s) { Set(T(s, s.model), Field<int32_t>{DrawingModel::meshes + 4}, PastTheBlock(s) - 15); }},
    {"FirstMeshCellIsFollowedForInputsThatAreNotNumbers", 2, "meshes[0]",
     [](SamplePlant& s) {
         // The curve reaches column 1 only, but a NaN stage truncates to 0.
         Set(T(s, s.columnCurve), CurveTable::pointY(0), 1.0);
         // Both ends of the curve now give column 1, so ordinary stages never read this entry. It
         // is refused all the same, since column 0 remains the answer for a NaN.
         Set(T(s, s.model), Field<int32_t>{DrawingModel::meshes}, -1);
     }},
    {"FirstRampEntryIsFollowedForInputsThatAreNotNumbers", 2, "entries[0]",
     [](SamplePlant& s) {
         // Lifts the start of the index curve to 1, so that entry 0 is no longer reached by any
         // ordinary stage.
         Set(T(s, s.rampIndexCurve), CurveTable::pointY(0), 1.0);
         // A negative offset lies before the block. It must be found although only a stage that is
         // not a number would lead to it.
         Set(T(s, s.ramp), ColorRamp::entry(0), -4);
     }},
    // Meshes.
    {"MeshUnitZero", 2, "unit is 0", [](SamplePlant& s) { Set(T(s, s.mesh), DrawingMesh::unit, 0u); }},
    {"VertexCountAboveMax", 2, "maxMeshVertices",
     [](SamplePlant& s) { Set(T(s, s.mesh), DrawingMesh::vertexCount, 5u); }},
    {"FaceCountAboveMax", 2, "maxMeshFaces",
     [](SamplePlant& s) { Set(T(s, s.mesh), DrawingMesh::faceCount, 3u); }},
    {"VerticesPastTheBlock", 2, "vertices",
     [](SamplePlant& s) { Set(T(s, s.mesh), DrawingMesh::vertices, PastTheBlock(s) - 40); }},
    {"CornerCountZero", 2, "no corners",
     [](SamplePlant& s) { Set(Face(s, 1), MeshFace::cornerCount, 0u); }},
    {"CornerCountAboveMax", 2, "corners, more than",
     [](SamplePlant& s) {
         // The limit and the mesh's own vertex count go down together. Otherwise the mesh would be
         // refused for having more vertices than the limit, before its four-cornered face is
         // compared with 3.
         Set(H(s), PlantHeader::maxMeshVertices, 3u);
         Set(T(s, s.mesh), DrawingMesh::vertexCount, 3u);
     }},
    {"CornerVertexOutOfRange", 2, "names vertex 4",
     [](SamplePlant& s) { StoreU32(Face(s, 0) + MeshFace::corners + 8, 4u | 1u << 28); }},
    {"FacesRunPastTheBlock", 2, "runs past",
     [](SamplePlant& s) {
         // A corner takes 4 bytes, so this many corners fill as much space as the entire block.
         // The face starts somewhere inside the block and therefore must run over its end.
         uint32_t most = uint32_t(s.plant.header.size() / 4);
         // The limit is raised to the same number, so the corner count is not refused for
         // exceeding it and the check of the length is reached.
         Set(H(s), PlantHeader::maxMeshVertices, most);
         Set(Face(s, 1), MeshFace::cornerCount, most);
     }},
    {"ColorSetPastTheBlock", 2, "ColorSet",
     [](SamplePlant& s) { Set(Face(s, 1), MeshFace::colorSet, PastTheBlock(s) - 0x40); }},
    // Colour sets, ramps, entries.
    {"RampPastTheBlock", 2, "ColorRamp",
     [](SamplePlant& s) { Set(T(s, s.colorSet), ColorSet::ramp(11), PastTheBlock(s) - 8); }},
    {"RampEntryCountZero", 2, "entryCount is 0",
     [](SamplePlant& s) { Set(T(s, s.ramp), ColorRamp::entryCount, 0u); }},
    {"RampEntriesRunPastTheBlock", 2, "entries run past",
     [](SamplePlant& s) { Set(T(s, s.ramp), ColorRamp::entryCount, 0x10000000u); }},
    {"RampIndexReachesEntryCount", 2, "indexByStage",
     [](SamplePlant& s) { Set(T(s, s.rampIndexCurve), CurveTable::pointY(1), 2.0); }},
    {"RampIndexBelowZero", 2, "indexByStage",
     [](SamplePlant& s) { Set(T(s, s.rampIndexCurve), CurveTable::pointY(0), -0.5); }},
    {"RampEntryPastTheBlock", 2, "ColorEntry",
     [](SamplePlant& s) { Set(T(s, s.ramp), ColorRamp::entry(1), PastTheBlock(s) - 3); }},
    {"MixColumnPastTheLastColumn", 2, "mix columns",
     [](SamplePlant& s) { Set(T(s, s.model), DrawingModel::mixColumns, 1u); }},
    {"MixColumnsZero", 2, "mix columns",
     [](SamplePlant& s) { Set(T(s, s.model), DrawingModel::mixColumns, 0u); }},
    {"MixRowPastTheGrid", 2, "mix",
     [](SamplePlant& s) {
         // The factor of a million turns a small curve value into a row far beyond the block,
         // although the curve itself is sound.
         Set(T(s, s.colorSet), ColorSet::mixRowByNutrient, PackedCurveRef{s.mixCurve, 1, 1000000});
     }},
    {"MixRowNeighbourPastTheBlock", 2, "past the end of the header block",
     [](SamplePlant& s) {
         // A copy of the model at the very end of the block, with room for
         // two grid rows only: row 1 at w = 1 needs row 2 too.
         int32_t at = PastTheBlock(s);
         size_t need = DrawingModel::mixGrid(2, 1) + 4 * 4;
         // Must come before the copy: it makes the room and may move the storage, so both pointers
         // of the memcpy are taken afterwards.
         s.plant.header.resize(at + need);
         std::memcpy(T(s, at), T(s, s.model), need);
         // The header must state its new length, or the plant would be refused for a blockSize
         // that disagrees with the buffer.
         Set(H(s), PlantHeader::blockSize, uint32_t(s.plant.header.size()));
         // Leads the stem to the copy, so that its short grid is the one examined.
         Set(T(s, s.stemProfile), KindProfile::drawingModel, at);
         // With divisor and factor 1 the curve's value is the row itself. Row 1 lies inside the
         // shortened grid, but blending towards the next row reads beyond it.
         Set(T(s, s.colorSet), ColorSet::mixRowByNutrient, PackedCurveRef{s.mixCurve, 1, 1});
     }},
    {"MixCoordinateBelowZero", 2, "below 0",
     [](SamplePlant& s) { Set(T(s, s.mixCurve), CurveTable::pointY(0), -0.25); }},
    // Element records.
    {"RootWithParent", 6, "root", [](SamplePlant& s) { Set(E(s, 0), ElementRecord::parent, 0); }},
    {"ParentNotEarlier", 6, "parent 3",
     [](SamplePlant& s) { Set(E(s, 2), ElementRecord::parent, 3); }},
    {"ParentNegative", 6, "parent -1", [](SamplePlant& s) { Set(E(s, 3), ElementRecord::parent, -1); }},
    {"FrameRefNotAnAncestor", 6, "frameRef 2",
     [](SamplePlant& s) { Set(E(s, 3), ElementRecord::frameRef, 2); }},
    {"FrameRefItself", 6, "frameRef 3",
     [](SamplePlant& s) { Set(E(s, 3), ElementRecord::frameRef, 3); }},
    {"AxisRefPastTheArray", 6, "axisRef 9",
     [](SamplePlant& s) { Set(E(s, 3), ElementRecord::axisRef, 9); }},
    {"ChildCountWrong", 6, "childCount",
     [](SamplePlant& s) { Set(E(s, 1), ElementRecord::childCount, 3u); }},
    {"RuleCountsWrong", 6, "ruleCounts[1]",
     [](SamplePlant& s) { Set(E(s, 1), ElementRecord::ruleCount(1), int8_t(2)); }},
    {"StageRemovalMark", 6, "stage is -1",
     [](SamplePlant& s) { Set(E(s, 2), ElementRecord::stage, -1.0); }},
    {"SlotPastRuleCounts", 6, "slot 4",
     [](SamplePlant& s) {
         // An element record holds four rule counts, numbered 0 to 3, so slot 4 has no count in
         // the parent at all.
         Set(E(s, 2), ElementRecord::slot, uint8_t(4));
     }},
    {"SlotNotARuleOfTheParentsKind", 6, "slot 3",
     [](SamplePlant& s) {
         // Slot 3 does have a count in the parent's record, but the stem's kind has no rule with
         // that number. This is the narrower of the two limits on a slot.
         Set(E(s, 2), ElementRecord::slot, uint8_t(3));
         // Moves the parent's count from slot 0 to slot 3 along with the child. Without this the
         // plant would be refused for wrong rule counts, and the slot itself would go untested.
         Set(E(s, 1), ElementRecord::ruleCount(0), int8_t(0));
         Set(E(s, 1), ElementRecord::ruleCount(3), int8_t(1));
     }},
    {"KindPastTheBlock", 6, "element 2: kind",
     [](SamplePlant& s) { Set(E(s, 2), ElementRecord::kind, PastTheBlock(s) - 0x50); }},
    {"KindNegative", 6, "element 1: kind",
     [](SamplePlant& s) { Set(E(s, 1), ElementRecord::kind, -0x58); }},
    // Every double of an element record is a finite number, the root's too.
    {"StageNaN", 6, "element 2: the number at 0x020 is nan",
     [](SamplePlant& s) { Set(E(s, 2), ElementRecord::stage, kNaN); }},
    {"SizeZInfinite", 6, "element 1: the number at 0x038 is inf",
     [](SamplePlant& s) { Set(E(s, 1), ElementRecord::sizeZ, HUGE_VAL); }},
    {"NutrientContentNaN", 6, "0x058", [](SamplePlant& s) { Set(E(s, 3), ElementRecord::nutrientContent, kNaN); }},
    {"WaterRateDownInfinite", 6, "0x068",
     [](SamplePlant& s) { Set(E(s, 3), ElementRecord::waterRateDown, -HUGE_VAL); }},
    {"AttachOffsetNaN", 6, "0x110",
     [](SamplePlant& s) { Set(E(s, 2), ElementRecord::attachOffset, Vec3{0, 0, kNaN}); }},
    {"LastDoubleOfPositionNaN", 6, "0x128",
     [](SamplePlant& s) { Set(E(s, 3), ElementRecord::position, Vec3{0, 0, kNaN}); }},
    {"RootWaterContentNaN", 6, "element 0",
     [](SamplePlant& s) { Set(E(s, 0), ElementRecord::waterContent, kNaN); }},
    {"ElementArrayShort", 6, "element array",
     [](SamplePlant& s) { s.plant.elements.resize(s.plant.elements.size() - 1); }},
};

class PlantValidateBroken : public testing::TestWithParam<Broken> {};

// Runs once for each entry of kBroken, on a plant built anew, so the entries do not depend on each
// other or on their order.
TEST_P(PlantValidateBroken, IsRefusedWithItsCode) {
    SamplePlant s = BuildSamplePlant();
    GetParam().breakIt(s);
    std::string reason;
    EXPECT_EQ(ValidatePlant(s.plant, &reason), GetParam().code) << reason;
    // Guards against a plant refused for the wrong cause: the code would match, but the message
    // would name another field.
    EXPECT_NE(reason.find(GetParam().reasonHas), std::string::npos) << reason;
}

// The names of the entries appear in the test names, so a single variant can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Variants, PlantValidateBroken, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

// Files that look odd but that the programs read safely.
struct Odd {
    // Becomes part of the test's name, under the same limits as for the broken variants: unique,
    // and only letters, digits or underscores.
    const char* name;
    std::function<void(SamplePlant&)> change;
};

const Odd kOdd[] = {
    {"RootKindPointsAnywhere", [](SamplePlant& s) { Set(E(s, 0), ElementRecord::kind, int32_t(-5)); }},
    {"HiddenModelIgnoresItsMeshTable",
     [](SamplePlant& s) {
         // On the drawn model a row count like this would be refused for running past the block.
         // The hidden model's mesh table is not read, so neither this nor the broken curve
         // reference matters.
         Set(T(s, s.hiddenModel), DrawingModel::meshRows, 0xFFFFFFFFu);
         Set(T(s, s.hiddenModel), DrawingModel::meshColumnByStage, PackedCurveRef{-1, 0, 0});
     }},
    {"UnreachableMeshEntryIsNotFollowed",
     [](SamplePlant& s) {
         // Column curve reaches only column 0: entry 1 is never read.
         Set(T(s, s.columnCurve), CurveTable::pointY(1), 0.99);
         // The greatest column is 0.99, which truncates to 0, so this offset is never used. The
         // same -1 in entry 0 is refused.
         Set(T(s, s.model), Field<int32_t>{DrawingModel::meshes + 4}, -1);
     }},
    {"UnreachableRampEntryIsNotFollowed",
     [](SamplePlant& s) {
         Set(T(s, s.ramp), ColorRamp::entryCount, 3u);  // entry 2 lies in the next table
         // The greatest index is now 0.5, which truncates to 0, so entries 1 and 2 are never
         // looked up. The check follows only what the curve can reach, plus entry 0.
         Set(T(s, s.rampIndexCurve), CurveTable::pointY(1), 0.5);
         Set(T(s, s.ramp), ColorRamp::entry(1), s.greenEntry);
     }},
    {"MeshColumnJustBelowMinusOneTruncatesToZero",
     [](SamplePlant& s) { Set(T(s, s.columnCurve), CurveTable::pointY(0), -0.999); }},
    {"SlotReferenceToTheLastSlotOfTheFixedFields",
     [](SamplePlant& s) { T(s, s.potEntry)[0] = ColorEntry::kSlotBase + 60; }},
    {"SlotReferenceAmongTheTables", [](SamplePlant& s) { T(s, s.potEntry)[0] = ColorEntry::kSlotBase + 61; }},
    {"SlotReferenceToSlot100", [](SamplePlant& s) { T(s, s.potEntry)[0] = ColorEntry::kSlotBase + 100; }},
    {"SlotReferenceToSlot127", [](SamplePlant& s) { T(s, s.potEntry)[0] = ColorEntry::kSlotBase + 127; }},
    {"NumbersAtTheEndsOfTheirRanges",
     [](SamplePlant& s) {
         // The ends themselves belong to the ranges. The same fields appear in kBroken with values
         // far outside, such as a sizeScale of 1e300 or a brightness of -1e20.
         Set(H(s), PlantHeader::sizeScale, 1e6);
         Set(H(s), PlantHeader::anchorX, -100.0);
         Set(H(s), PlantHeader::anchorY, 100.0);
         Set(H(s), PlantHeader::placeLeft, -100.0);
         Set(H(s), PlantHeader::placeBottom, 100.0);
         // The least sizes may be zero, unlike sizeScale, which is refused at 0; a negative size
         // is refused too.
         Set(H(s), PlantHeader::minWidth, 0.0);
         Set(H(s), PlantHeader::maxHeight, 100.0);
         Set(H(s), PlantHeader::brightness, -10.0);
     }},
    {"CareValuesOfAPlantNeglectedForYears",
     [](SamplePlant& s) {
         // Levels may sink far below zero, as they do when nobody waters for years. The limit
         // exists only to stop values such as -1e300, so a saved plant must not become unreadable
         // by neglect.
         Set(H(s), PlantHeader::waterLevel, -5000.0);
         Set(H(s), PlantHeader::fertilizerLevel, -1e9);
         Set(H(s), PlantHeader::light, 1.0);
         Set(H(s), PlantHeader::temperature, -40.0);
     }},
    {"LeastSizeScaleAndOffScreenPlacement",
     [](SamplePlant& s) {
         // The lowest accepted scale; 0 and negative values are refused, so the range starts just
         // above zero.
         Set(H(s), PlantHeader::sizeScale, 1e-6);
         // Placement is a fraction that may leave the interval from 0 to 1: here the right edge is
         // at 1.5 and the top at -0.25.
         Set(H(s), PlantHeader::placeRight, 1.5);
         Set(H(s), PlantHeader::placeTop, -0.25);
     }},
    {"ElementNumbersHuge",
     [](SamplePlant& s) {
         // The numbers in an element record must be finite but have no upper limit, unlike those
         // in the header. Of the stages, -1 is refused, as it marks an element for removal.
         Set(E(s, 2), ElementRecord::stage, 1e300);
         Set(E(s, 3), ElementRecord::position, Vec3{-1e300, 1e300, 0});
     }},
    {"CurveXDecreasing",
     [](SamplePlant& s) { Set(T(s, s.mixCurve), CurveTable::pointX(1), -1.0); }},
    {"RepeatWindowWithoutRepetition",
     [](SamplePlant& s) { Set(T(s, s.oneCurve), CurveTable::repeatStart, 5.0); }},
    {"NegativeCurveFactor",
     [](SamplePlant& s) { Set(H(s), PlantHeader::useBySeason, CurveRef{s.oneCurve, -2, -1}); }},
    {"ChildOfRootWithAnySlotInRange",
     [](SamplePlant& s) {
         // The root's kind is never followed, so there is no rule list to hold this slot against.
         // It only has to be one of the four that have a count.
         Set(E(s, 1), ElementRecord::slot, uint8_t(3));
         // The root's counts move with the child, from slot 0 to slot 3; they are compared with
         // the children even though the root's kind is ignored.
         Set(E(s, 0), ElementRecord::ruleCount(0), int8_t(0));
         Set(E(s, 0), ElementRecord::ruleCount(3), int8_t(1));
     }},
    {"TrailingBytesInTheLastTable", [](SamplePlant& s) { s.plant.header.push_back(0xEE);
                                                        // Evaluated after the push_back, so the pointer and
                                                        // the size are both the new ones. The block has
                                                        // grown by one byte, which shows that its length
                                                        // need not be a multiple of a field's size.
                                                        Set(H(s), PlantHeader::blockSize, uint32_t(s.plant.header.size())); }},
};

class PlantValidateOdd : public testing::TestWithParam<Odd> {};

TEST_P(PlantValidateOdd, IsAccepted) {
    SamplePlant s = BuildSamplePlant();
    // The change is made on a fresh sample, as for the broken variants, and here the plant must
    // still pass every check.
    GetParam().change(s);
    Accepted(s);
}

INSTANTIATE_TEST_SUITE_P(Variants, PlantValidateOdd, testing::ValuesIn(kOdd),
                         [](const testing::TestParamInfo<Odd>& info) { return std::string(info.param.name); });

// The smallest plant that passes: no kinds, models or meshes, only a root and the header fields
// that may not stay zero. If a new header check makes this fail, plants without any growth would
// be refused by it too.
TEST(PlantValidate, RootAloneIsValid) {
    PlantBuilder b;
    b.AddElement(-1);
    // Ticks, pixel scale and size scale are each refused at zero, so they need a value before the
    // plant can be valid.
    Set(b.Header(), PlantHeader::tickSeconds, 60u);
    Set(b.Header(), PlantHeader::pixelScaleFactor, 0.001);
    Set(b.Header(), PlantHeader::sizeScale, 1.0);
    // One point at x = 0 with y = 1 is enough for a table. All the curves below can share it,
    // since each reference has its own divisor and factor.
    int32_t one = b.AddCurveTable({{0, 1}});
    // These references must be sound even in a plant with nothing but a root. Left as zeros they
    // would have a divisor of 0, which is refused.
    for (Field<CurveRef> f : {PlantHeader::waterUseByCount, PlantHeader::waterUseByTemperature,
                              PlantHeader::fertilizerUseByCount, PlantHeader::useBySeason,
                              PlantHeader::growthByTemperature, PlantHeader::growthByLight,
                              PlantHeader::waterContentByLevel, PlantHeader::nutrientContentByLevel})
        Set(b.Header(), f, CurveRef{one, 1, 1});
    std::string reason;
    EXPECT_EQ(ValidatePlant(b.Build(), &reason), 0) << reason;
}

TEST(PlantValidate, RuleCountsWrapLikeSignedBytes) {
    // 130 children by one rule: the signed byte holds -126, as the
    // increments of addElement leave it.
    SamplePlant s = BuildSamplePlant();
    Plant& p = s.plant;
    const uint32_t size = ElementSize(p);
    uint32_t count = ElementCount(p);
    for (int k = 0; k < 130; k++) {
        // Each new record starts as zeros. That gives it slot 0, and frame and axis references to
        // the root, which is an ancestor of every element, so only the parent and the kind remain
        // to be set.
        p.elements.resize(p.elements.size() + size, 0);
        // Taken after the resize in every round, because growing the vector may move the records.
        uint8_t* e = p.elements.data() + size_t(count) * size;
        Set(e, ElementRecord::parent, 1);
        // The kind of an element other than the root is followed, so it must be the offset of a
        // real one and cannot stay zero.
        Set(e, ElementRecord::kind, s.leafKind);
        count++;
    }
    // Written once the records exist, so that the header and the buffer agree again when the plant
    // is checked.
    Set(HeaderBytes(p), PlantHeader::elementCount, count);
    // Fetched only now, after the last resize; a pointer from before the loop might no longer be
    // valid.
    uint8_t* stem = ElementAt(p, 1);
    // The stem had two children, one by each of its first two rules, and 130 more make 132. This
    // count is wider than a byte and does not wrap.
    Set(stem, ElementRecord::childCount, 132u);
    // Rule 0 had one child already, so its total is 131. That is more than a signed byte can hold,
    // and it wraps to 131 - 256 = -125. The check must wrap its own count in the same way, or it
    // would compare 131 with -125 and refuse the plant.
    Set(stem, ElementRecord::ruleCount(0), int8_t(int8_t(131 - 256)));
    std::string reason;
    EXPECT_EQ(ValidatePlant(p, &reason), 0) << reason;
}

}  // namespace
}  // namespace vg
