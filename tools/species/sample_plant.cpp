// BuildSamplePlant: see sample_plant.h.
#include "tools/species/sample_plant.h"

#include <cstring>

#include "tools/species/plant_builder.h"

namespace vg {

namespace {

// Builds a small, fixed plant through PlantBuilder and records the offset of each table in the
// returned struct. Tables are made from the bottom up, since a table can only refer to offsets
// that already exist: curves, colours, mesh, model, profiles, kinds and finally elements. An
// allocation may move the header block, so raw pointers are used only between allocations, while
// offsets and CurveRef values are kept throughout.
void SetAllCurves(uint8_t* record, const Field<CurveRef>* fields, size_t n, CurveRef c) {
    for (size_t i = 0; i < n; i++) Set(record, fields[i], c);
}

// Stores one colour as four bytes in the order weight, blue, green, red, and returns its offset.
// Alignment 4 is enough because the entry is written byte by byte.
int32_t AddEntry(PlantBuilder& b, uint8_t weight, uint8_t blue, uint8_t green, uint8_t red) {
    int32_t at = b.Allocate(ColorEntry::kSize, 4);
    uint8_t* e = b.Table(at);
    e[0] = weight;
    e[1] = blue;
    e[2] = green;
    e[3] = red;
    return at;
}

// Fills a record that AddElement has already created and enters it in its parent's books. The
// parent's total child count and its count for this slot rise together, so they agree only if this
// runs once per child. The parent passed here must also match the one given to AddElement, as this
// function does not write the parent field.
void AddChild(PlantBuilder& b, uint32_t index, uint32_t parent, uint8_t slot, int32_t kind) {
    uint8_t* e = b.Element(index);
    Set(e, ElementRecord::slot, slot);
    Set(e, ElementRecord::kind, kind);
    Set(e, ElementRecord::crossScale, 1.0);
    Set(e, ElementRecord::lengthScale, 1.0);
    Set(e, ElementRecord::waterContent, 0.5);
    Set(e, ElementRecord::nutrientContent, 0.5);
    Set(e, ElementRecord::localNormal, Vec3{0, 1, 0});
    Set(e, ElementRecord::localDirection, Vec3{0, 0, 1});
    uint8_t* p = b.Element(parent);
    Set(p, ElementRecord::childCount, Get(p, ElementRecord::childCount) + 1);
    Set(p, ElementRecord::ruleCount(slot), int8_t(Get(p, ElementRecord::ruleCount(slot)) + 1));
}

}  // namespace

SamplePlant BuildSamplePlant() {
    SamplePlant s{};
    PlantBuilder b(ElementRecord::kFixedSize + 4);
    // This pointer is good only until the first allocation below, which is why the plain header
    // fields are all set before any curve table is added.
    uint8_t* h = b.Header();
    std::strcpy(reinterpret_cast<char*>(h + PlantHeader::plantName), "Sample");
    Set(h, PlantHeader::tickSeconds, 60u);
    Set(h, PlantHeader::capacityStep, 16u);
    Set(h, PlantHeader::pixelScaleFactor, 0.001);
    Set(h, PlantHeader::sizeScale, 1.0);
    Set(h, PlantHeader::anchorX, 0.8);
    Set(h, PlantHeader::anchorY, 0.9);
    Set(h, PlantHeader::maxMeshVertices, 4u);
    Set(h, PlantHeader::maxMeshFaces, 2u);
    Set(h, PlantHeader::idealWater, 0.5);
    Set(h, PlantHeader::idealFertilizer, 0.5);
    Set(h, PlantHeader::waterLevel, 0.5);
    Set(h, PlantHeader::fertilizerLevel, 0.5);
    Set(h, PlantHeader::temperature, 20.0);
    Set(h, PlantHeader::light, 0.7);
    Set(h, PlantHeader::lightDirection, Vec3{0.5, 0.5, 0.7});
    Set(h, PlantHeader::potColor, 0x2050A000u);
    Set(h, PlantHeader::maxWidth, 1.0);
    Set(h, PlantHeader::maxHeight, 1.0);

    // A single point of value 1 makes a constant curve, shared by most references in this plant.
    s.oneCurve = b.AddCurveTable({{0, 1}});
    const CurveRef one{s.oneCurve, 1, 1};
    const Field<CurveRef> headerCurves[] = {
        PlantHeader::waterUseByCount,      PlantHeader::waterUseByTemperature, PlantHeader::fertilizerUseByCount,
        PlantHeader::useBySeason,          PlantHeader::growthByTemperature,   PlantHeader::growthByLight,
        PlantHeader::waterContentByLevel,  PlantHeader::nutrientContentByLevel,
    };
    // The header is fetched anew because adding the curve table may have moved the block that h
    // points into.
    SetAllCurves(b.Header(), headerCurves, sizeof headerCurves / sizeof *headerCurves, one);

    // Colours.
    s.greenEntry = AddEntry(b, 0, 40, 160, 60);
    s.potEntry = AddEntry(b, ColorEntry::kSlotBase + 0, 0, 0, 0);
    s.rampIndexCurve = b.AddCurveTable({{0, 0}, {10, 1}});
    // The fixed part is followed by two four-byte offsets, one for each colour entry.
    s.ramp = b.Allocate(ColorRamp::kFixedSize + 2 * 4);
    Set(b.Table(s.ramp), ColorRamp::entryCount, 2u);
    Set(b.Table(s.ramp), ColorRamp::indexByStage, PackedCurveRef{s.rampIndexCurve, 1, 1});
    Set(b.Table(s.ramp), ColorRamp::entry(0), s.greenEntry);
    Set(b.Table(s.ramp), ColorRamp::entry(1), s.potEntry);
    s.mixCurve = b.AddCurveTable({{0, 0}, {1, 1}});
    s.colorSet = b.Allocate(ColorSet::kSize);
    // Every ramp of the set refers to the same table, so a change to that ramp shows in all of
    // them.
    for (uint32_t k = 0; k < ColorSet::kRampCount; k++) Set(b.Table(s.colorSet), ColorSet::ramp(k), s.ramp);
    Set(b.Table(s.colorSet), ColorSet::mixColumnByWater, PackedCurveRef{s.mixCurve, 1, 1});
    Set(b.Table(s.colorSet), ColorSet::mixRowByNutrient, PackedCurveRef{s.oneCurve, 1, 0});

    // One mesh: a quad with edges and a dot.
    s.vertices = b.Allocate(4 * DrawingMesh::kVertexSize, 4);
    const int32_t coords[4][3] = {{0, -50, 0}, {0, 50, 0}, {0, 50, 100}, {0, -50, 100}};
    // Each vertex takes three four-byte coordinates, hence the stride of 12. Negative values are
    // stored as their two's complement bits: -50 becomes 0xFFFFFFCE.
    for (uint32_t v = 0; v < 4; v++)
        for (uint32_t c = 0; c < 3; c++)
            StoreU32(b.Table(s.vertices) + 12 * v + 4 * c, uint32_t(coords[v][c]));
    // Faces vary in length with their corner count, so both are sized separately and laid end to
    // end in the mesh's own allocation.
    s.mesh = b.Allocate(DrawingMesh::kFixedSize + MeshFace::Size(4) + MeshFace::Size(1), 4);
    uint8_t* mesh = b.Table(s.mesh);
    Set(mesh, DrawingMesh::unit, 100u);
    Set(mesh, DrawingMesh::vertexCount, 4u);
    Set(mesh, DrawingMesh::vertices, s.vertices);
    Set(mesh, DrawingMesh::faceCount, 2u);
    uint8_t* quad = mesh + DrawingMesh::faces;
    Set(quad, MeshFace::colorSet, s.colorSet);
    Set(quad, MeshFace::cornerCount, 4u);
    // The shift binds before the OR: the vertex index sits in the low bits and a 1 starts at bit
    // 28, so k = 3 gives 0x10000003.
    for (uint32_t k = 0; k < 4; k++) StoreU32(quad + MeshFace::corners + 4 * k, k | 1u << 28);
    // The second face starts where the four-corner face ends; a wrong corner count here would
    // misplace it.
    uint8_t* dot = quad + MeshFace::Size(4);
    Set(dot, MeshFace::colorSet, s.colorSet);
    Set(dot, MeshFace::cornerCount, 1u);
    StoreU32(dot + MeshFace::corners, 2u | 2u << 28);

    // The model: two columns by stage sharing the mesh, one row, and a
    // 2 x 3 mix grid (the right neighbour of the last column is read too).
    s.columnCurve = b.AddCurveTable({{0, 0}, {5, 1.5}});
    // The mix grid follows the mesh offsets, so its position depends on the 2 by 1 mesh table. Six
    // cells of four bytes cover the 2 x 3 grid, although mixColumns below is 2.
    s.model = b.Allocate(DrawingModel::mixGrid(2, 1) + 6 * 4);
    uint8_t* model = b.Table(s.model);
    Set(model, DrawingModel::meshColumns, 2u);
    Set(model, DrawingModel::meshRows, 1u);
    Set(model, DrawingModel::mixColumns, 2u);
    Set(model, DrawingModel::waterSplit, 1u);
    Set(model, DrawingModel::nutrientSplit, 1u);
    Set(model, DrawingModel::meshColumnByStage, PackedCurveRef{s.columnCurve, 1, 1});
    Set(model, DrawingModel::meshRowByWater, PackedCurveRef{s.oneCurve, 1, 0});
    Set(model, DrawingModel::shadeByLight, PackedCurveRef{s.oneCurve, 1, 0});
    Set(model, DrawingModel::edgeLightBySize, PackedCurveRef{s.oneCurve, 1, 0});
    Set(model, Field<int32_t>{DrawingModel::meshes}, s.mesh);
    Set(model, Field<int32_t>{DrawingModel::meshes + 4}, s.mesh);
    // Each cell holds 50 in both of its low bytes, 0x3232.
    for (uint32_t v = 0; v < 6; v++) StoreU32(model + DrawingModel::mixGrid(2, 1) + 4 * v, 50u << 8 | 50u);

    // Left zeroed, so it has no mesh columns or rows.
    s.hiddenModel = b.Allocate(DrawingModel::kFixedSize);

    // Profiles.
    const Field<CurveRef> profileCurves[] = {
        KindProfile::twistByStage,     KindProfile::sizeByWater,        KindProfile::droopByWater,
        KindProfile::wiltBySeason,     KindProfile::wiltByWater,        KindProfile::nutrientWiltByNutrient,
        KindProfile::wiltByStage,      KindProfile::birthBySeason,      KindProfile::birthByPlantAge,
        KindProfile::birthByParentWater, KindProfile::birthByGrowth,    KindProfile::childLimitByGrowth,
        KindProfile::growthByWater,    KindProfile::growthByNutrient,   KindProfile::rateByStage,
        KindProfile::growthBySeason,
    };
    // Looping over the addresses of the struct's fields stores each new offset straight into s.
    // The two profiles get equal values and differ only in the drawing model set afterwards.
    for (int32_t* profile : {&s.stemProfile, &s.leafProfile}) {
        *profile = b.Allocate(KindProfile::kSize);
        uint8_t* d = b.Table(*profile);
        SetAllCurves(d, profileCurves, sizeof profileCurves / sizeof *profileCurves, one);
        Set(d, KindProfile::crossScaleMin, 0.9);
        Set(d, KindProfile::crossScaleMax, 1.1);
        Set(d, KindProfile::lengthScaleMin, 0.9);
        Set(d, KindProfile::lengthScaleMax, 1.1);
        Set(d, KindProfile::waterRateDownBase, -0.01);
        Set(d, KindProfile::waterRateUpBase, 0.01);
        Set(d, KindProfile::nutrientRateDownBase, -0.01);
        Set(d, KindProfile::nutrientRateUpBase, 0.01);
        Set(d, KindProfile::waterMax, 1.0);
        Set(d, KindProfile::nutrientMax, 1.0);
        // The wilt limits of -1 and 2 lie well away from the starting contents of 0.5, and the
        // high ones exceed the maximum of 1.
        Set(d, KindProfile::waterWiltHigh, 2.0);
        Set(d, KindProfile::nutrientWiltHigh, 2.0);
        Set(d, KindProfile::waterWiltLow, -1.0);
        Set(d, KindProfile::nutrientWiltLow, -1.0);
    }
    Set(b.Table(s.stemProfile), KindProfile::drawingModel, s.model);
    Set(b.Table(s.leafProfile), KindProfile::drawingModel, s.hiddenModel);

    s.placement = b.Allocate(Placement::kSize);
    Set(b.Table(s.placement), Placement::attachRadius, 1.0);
    Set(b.Table(s.placement), Placement::attachScaleMin, 1.0);
    Set(b.Table(s.placement), Placement::attachScaleMax, 1.0);
    Set(b.Table(s.placement), Placement::frameSelector, -1);
    Set(b.Table(s.placement), Placement::polarMax, 0.5);

    // Kinds: the stem grows leaves and further stems.
    s.leafKind = b.Allocate(ElementKind::kFixedSize);
    // Only the stem gets room for child rules; the leaf's rule count stays zero from Allocate.
    s.stemKind = b.Allocate(ElementKind::kFixedSize + 2 * ChildRule::kSize);
    for (int32_t kind : {s.leafKind, s.stemKind}) {
        uint8_t* k = b.Table(kind);
        Set(k, ElementKind::sizeXByStage, one);
        Set(k, ElementKind::sizeYByStage, one);
        Set(k, ElementKind::sizeZByStage, one);
    }
    Set(b.Table(s.leafKind), ElementKind::profile, s.leafProfile);
    uint8_t* stem = b.Table(s.stemKind);
    Set(stem, ElementKind::profile, s.stemProfile);
    Set(stem, ElementKind::maxChildren, 4u);
    Set(stem, ElementKind::ruleCount, uint8_t(2));
    // The order here fixes the slot numbers: slot 0 is the leaf rule and slot 1 the stem rule. The
    // elements below hang from their stem by the same numbers.
    const int32_t childKinds[2] = {s.leafKind, s.stemKind};
    for (uint32_t j = 0; j < 2; j++) {
        uint8_t* rule = stem + ElementKind::rules + ChildRule::kSize * j;
        Set(rule, ChildRule::childKind, childKinds[j]);
        Set(rule, ChildRule::maxPerParent, uint8_t(2));
        Set(rule, ChildRule::birthByParentStage, CurveRef{s.oneCurve, 1, 0.1});
        Set(rule, ChildRule::placement, s.placement);
    }

    // Elements. The root's kind points nowhere: it is never read.
    b.AddElement(-1);
    Set(b.Element(0), ElementRecord::kind, int32_t(0x7FFFFFF0));
    Set(b.Element(0), ElementRecord::axisX, Vec3{1, 0, 0});
    Set(b.Element(0), ElementRecord::axisY, Vec3{0, 1, 0});
    Set(b.Element(0), ElementRecord::axisZ, Vec3{0, 0, 1});
    // AddElement numbers records in call order, so the literal indexes below rely on this
    // sequence. The result is root 0 carrying stem 1, which carries leaf 2 in slot 0 and stem 3 in
    // slot 1; element 1 thus ends with two children, one per slot.
    b.AddElement(0);
    AddChild(b, 1, 0, 0, s.stemKind);
    b.AddElement(1);
    AddChild(b, 2, 1, 0, s.leafKind);
    b.AddElement(1);
    AddChild(b, 3, 1, 1, s.stemKind);
    Set(b.Element(3), ElementRecord::frameRef, 1);

    // Build takes a copy, so it must come after the last write to a table or element.
    s.plant = b.Build();
    return s;
}

}  // namespace vg
