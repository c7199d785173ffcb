// Byte layout of the plant file: the header block, the element records and
// the species tables they point into. Every record is read and written
// through Field<T> descriptors (offset within the record) with explicit
// little-endian loads and stores, so no cast ever aliases the buffers and
// any alignment is fine.
//
//   uint32_t n = Get(header, PlantHeader::elementCount);
//   Set(elem, ElementRecord::stage, 0.5);
//
// Offsets of tables are int32 file offsets from the start of the header
// block. The loader's validation guarantees that every offset the programs
// follow from a loaded file stays inside the header block.
#pragma once

#include <cstdint>
#include <cstring>

#include "simulation/vec3.h"

namespace vg {

// 24 bytes: table offset, 4 bytes padding, x divisor, y factor.
struct CurveRef {
    int32_t table;
    double divisor;
    double factor;
};

// 12 bytes: table offset, x divisor and y factor as whole numbers.
struct PackedCurveRef {
    int32_t table;
    uint32_t divisor;
    uint32_t factor;
};

template <typename T>
struct Field {
    uint32_t offset;
};

// --- little-endian primitives ------------------------------------------------

inline uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint64_t LoadU64(const uint8_t* p) {
    return uint64_t(LoadU32(p)) | uint64_t(LoadU32(p + 4)) << 32;
}
inline void StoreU64(uint8_t* p, uint64_t v) {
    StoreU32(p, uint32_t(v));
    StoreU32(p + 4, uint32_t(v >> 32));
}
inline double LoadF64(const uint8_t* p) {
    uint64_t bits = LoadU64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
inline void StoreF64(uint8_t* p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    StoreU64(p, bits);
}

// --- typed access --------------------------------------------------------------

inline uint8_t Load(const uint8_t* p, uint8_t*) { return p[0]; }
inline int8_t Load(const uint8_t* p, int8_t*) { return int8_t(p[0]); }
inline uint32_t Load(const uint8_t* p, uint32_t*) { return LoadU32(p); }
inline int32_t Load(const uint8_t* p, int32_t*) { return int32_t(LoadU32(p)); }
inline double Load(const uint8_t* p, double*) { return LoadF64(p); }
inline Vec3 Load(const uint8_t* p, Vec3*) {
    return Vec3{LoadF64(p), LoadF64(p + 8), LoadF64(p + 16)};
}
inline CurveRef Load(const uint8_t* p, CurveRef*) {
    return CurveRef{int32_t(LoadU32(p)), LoadF64(p + 8), LoadF64(p + 16)};
}
inline PackedCurveRef Load(const uint8_t* p, PackedCurveRef*) {
    return PackedCurveRef{int32_t(LoadU32(p)), LoadU32(p + 4), LoadU32(p + 8)};
}

inline void Store(uint8_t* p, uint8_t v) { p[0] = v; }
inline void Store(uint8_t* p, int8_t v) { p[0] = uint8_t(v); }
inline void Store(uint8_t* p, uint32_t v) { StoreU32(p, v); }
inline void Store(uint8_t* p, int32_t v) { StoreU32(p, uint32_t(v)); }
inline void Store(uint8_t* p, double v) { StoreF64(p, v); }
inline void Store(uint8_t* p, Vec3 v) {
    StoreF64(p, v.x);
    StoreF64(p + 8, v.y);
    StoreF64(p + 16, v.z);
}
inline void Store(uint8_t* p, CurveRef v) {
    StoreU32(p, uint32_t(v.table));
    StoreU32(p + 4, 0);
    StoreF64(p + 8, v.divisor);
    StoreF64(p + 16, v.factor);
}
inline void Store(uint8_t* p, PackedCurveRef v) {
    StoreU32(p, uint32_t(v.table));
    StoreU32(p + 4, v.divisor);
    StoreU32(p + 8, v.factor);
}

template <typename T>
inline T Get(const uint8_t* record, Field<T> f) {
    return Load(record + f.offset, static_cast<T*>(nullptr));
}
template <typename T>
inline void Set(uint8_t* record, Field<T> f, T v) {
    Store(record + f.offset, v);
}

// Sizes of the stored forms.
constexpr uint32_t kCurveRefSize = 24;
constexpr uint32_t kPackedCurveRefSize = 12;
constexpr uint32_t kVec3Size = 24;

// --- PlantHeader ---------------------------------------------------------------

namespace PlantHeader {
constexpr uint32_t kIconSize = 2240;
constexpr uint32_t kFixedSize = 3568;  // icon and fixed fields; tables follow

constexpr Field<uint32_t> blockSize{0x08C0};
constexpr Field<uint32_t> elementSize{0x08C4};
constexpr Field<uint32_t> maxMeshFaces{0x08C8};
constexpr Field<uint32_t> maxMeshVertices{0x08CC};
constexpr Field<uint32_t> elementCapacity{0x08D0};
constexpr Field<uint32_t> capacityStep{0x08D4};
constexpr Field<double> pixelScaleFactor{0x08D8};
constexpr Field<double> sizeScale{0x08E0};
constexpr Field<double> anchorX{0x08E8};
constexpr Field<double> anchorY{0x08F0};
constexpr Field<uint32_t> elementCount{0x08F8};
constexpr Field<int32_t> clock{0x08FC};
constexpr Field<uint32_t> tickSeconds{0x0900};
constexpr Field<int32_t> dayOfYear{0x0904};
constexpr Field<uint32_t> tickCount{0x0908};
constexpr Field<double> waterTarget{0x0910};
constexpr Field<CurveRef> waterUseByCount{0x0918};
constexpr Field<CurveRef> waterUseByTemperature{0x0930};
constexpr Field<double> nutrientTarget{0x0948};
constexpr Field<CurveRef> fertilizerUseByCount{0x0950};
constexpr Field<CurveRef> useBySeason{0x0968};
constexpr Field<double> temperature{0x0980};
constexpr Field<CurveRef> growthByTemperature{0x0988};
constexpr Field<double> light{0x09A0};
constexpr Field<CurveRef> growthByLight{0x09A8};
constexpr Field<Vec3> lightDirection{0x09C0};
constexpr Field<double> waterLevel{0x09D8};
constexpr Field<double> fertilizerLevel{0x09E0};
constexpr Field<CurveRef> waterContentByLevel{0x09E8};
constexpr Field<CurveRef> nutrientContentByLevel{0x0A00};
constexpr Field<double> idealWater{0x0A18};
constexpr Field<double> idealFertilizer{0x0A20};
constexpr Field<double> idealTemperature{0x0A28};
constexpr Field<double> idealLight{0x0A30};
constexpr Field<double> brightness{0x0A38};
constexpr Field<uint32_t> flags{0x0A40};
constexpr Field<double> placeLeft{0x0A58};
constexpr Field<double> placeTop{0x0A60};
constexpr Field<double> placeRight{0x0A68};
constexpr Field<double> placeBottom{0x0A70};
constexpr Field<double> minWidth{0x0A78};
constexpr Field<double> maxWidth{0x0A80};
constexpr Field<double> minHeight{0x0A88};
constexpr Field<double> maxHeight{0x0A90};

// Texts: zero-terminated inside their fields.
constexpr uint32_t plantName = 0x0A98;
constexpr uint32_t plantNameSize = 32;
constexpr uint32_t careTips = 0x0AB8;
constexpr uint32_t careTipsSize = 516;
constexpr uint32_t potLabel = 0x0CBC;
constexpr uint32_t potLabelSize = 32;
constexpr uint32_t saucerLabel = 0x0CDC;
constexpr uint32_t saucerLabelSize = 32;

constexpr Field<uint32_t> potColor{0x0CFC};
constexpr Field<uint32_t> saucerColor{0x0D00};
constexpr Field<uint32_t> defaultPotColor{0x0D04};
constexpr Field<uint32_t> defaultSaucerColor{0x0D08};

// Colour slot k is the uint32 at 0x0CFC + 4k: 61 slots up to the tables,
// and slots 61 to 127 among the tables when the block reaches that far.
constexpr uint32_t colorSlots = 0x0CFC;
constexpr uint32_t colorSlotCount = (kFixedSize - colorSlots) / 4;
static_assert(colorSlotCount == 61, "61 colour slots");
inline int64_t ColorSlot(uint32_t k) { return int64_t(colorSlots) + 4 * int64_t(k); }

// Ranges of the numbers the loader accepts. A plant's size factor, its
// anchor and placement (fractions of the screen), its size limits (likewise)
// and its brightness correction never come near them in use; beyond them
// the pixel arithmetic of a frame would lose its meaning.
constexpr double kLeastSizeScale = 1e-6;
constexpr double kGreatestSizeScale = 1e6;
constexpr double kGreatestPlacement = 100;
constexpr double kGreatestSizeLimit = 100;
constexpr double kGreatestBrightness = 10;
}  // namespace PlantHeader

// Flag bits of PlantHeader::flags.
constexpr uint32_t UsePlantImages = 0x02;
constexpr uint32_t AutoCare = 0x04;
constexpr uint32_t GrowWhileOff = 0x10;
constexpr uint32_t CleanShutdown = 0x20;
constexpr uint32_t WelcomeShown = 0x40;

// --- ElementRecord -------------------------------------------------------------

namespace ElementRecord {
constexpr uint32_t kFixedSize = 0x130;  // ruleCounts follow

constexpr Field<int32_t> parent{0x000};
constexpr Field<uint8_t> slot{0x004};
constexpr Field<uint32_t> childCount{0x008};
constexpr Field<int32_t> kind{0x00C};
constexpr Field<uint8_t> marker{0x010};
constexpr Field<int32_t> frameRef{0x014};
constexpr Field<int32_t> axisRef{0x018};
constexpr Field<double> stage{0x020};
constexpr Field<double> sizeX{0x028};
constexpr Field<double> sizeY{0x030};
constexpr Field<double> sizeZ{0x038};
constexpr Field<double> crossScale{0x040};
constexpr Field<double> lengthScale{0x048};
constexpr Field<double> waterContent{0x050};
constexpr Field<double> nutrientContent{0x058};
constexpr Field<int8_t> waterDrift{0x060};
constexpr Field<int8_t> nutrientDrift{0x061};
constexpr Field<double> waterRateDown{0x068};
constexpr Field<double> waterRateUp{0x070};
constexpr Field<double> nutrientRateDown{0x078};
constexpr Field<double> nutrientRateUp{0x080};
constexpr Field<Vec3> localNormal{0x088};
constexpr Field<Vec3> localDirection{0x0A0};
constexpr Field<Vec3> axisX{0x0B8};
constexpr Field<Vec3> axisY{0x0D0};
constexpr Field<Vec3> axisZ{0x0E8};
constexpr Field<Vec3> attachOffset{0x100};
constexpr Field<Vec3> position{0x118};
constexpr uint32_t ruleCounts = 0x130;  // int8 per rule

inline Field<int8_t> ruleCount(uint32_t j) { return Field<int8_t>{ruleCounts + j}; }

// The record's doubles lie in two runs, [first, end): stage to
// nutrientContent, and waterRateDown to position.
struct DoubleRun {
    uint32_t first, end;
};
constexpr DoubleRun kDoubleRuns[] = {{0x020, 0x060}, {0x068, 0x130}};
}  // namespace ElementRecord

// --- ElementKind and ChildRule -------------------------------------------------

namespace ElementKind {
constexpr uint32_t kFixedSize = 0x58;  // rules follow

constexpr Field<int32_t> profile{0x00};
constexpr Field<CurveRef> sizeXByStage{0x08};
constexpr Field<CurveRef> sizeYByStage{0x20};
constexpr Field<CurveRef> sizeZByStage{0x38};
constexpr Field<uint32_t> maxChildren{0x50};
constexpr Field<uint8_t> ruleCount{0x54};
constexpr uint32_t rules = 0x58;
}  // namespace ElementKind

namespace ChildRule {
constexpr uint32_t kSize = 40;

constexpr Field<int32_t> childKind{0x00};
constexpr Field<uint8_t> maxPerParent{0x04};
constexpr Field<CurveRef> birthByParentStage{0x08};
constexpr Field<int32_t> placement{0x20};
}  // namespace ChildRule

// --- KindProfile ---------------------------------------------------------------

namespace KindProfile {
constexpr uint32_t kSize = 0x230;

constexpr Field<int32_t> drawingModel{0x000};
constexpr Field<double> crossScaleMin{0x008};
constexpr Field<double> crossScaleMax{0x010};
constexpr Field<double> lengthScaleMin{0x018};
constexpr Field<double> lengthScaleMax{0x020};
constexpr Field<int32_t> twistMode{0x028};
constexpr Field<int32_t> twistAxes{0x02C};
constexpr Field<CurveRef> twistByStage{0x030};
constexpr Field<CurveRef> sizeByWater{0x048};
constexpr Field<CurveRef> droopByWater{0x060};
constexpr Field<CurveRef> wiltBySeason{0x078};
constexpr Field<CurveRef> wiltByWater{0x090};
constexpr Field<CurveRef> nutrientWiltByNutrient{0x0A8};
constexpr Field<CurveRef> wiltByStage{0x0C0};
constexpr Field<CurveRef> birthBySeason{0x0D8};
constexpr Field<CurveRef> birthByPlantAge{0x0F0};
constexpr Field<CurveRef> birthByParentWater{0x108};
constexpr Field<CurveRef> birthByGrowth{0x120};
constexpr Field<CurveRef> childLimitByGrowth{0x138};
constexpr Field<double> waterRateDownBase{0x150};
constexpr Field<double> waterRateUpBase{0x158};
constexpr Field<double> waterRateJitter{0x160};
constexpr Field<double> nutrientRateDownBase{0x168};
constexpr Field<double> nutrientRateUpBase{0x170};
constexpr Field<double> nutrientRateJitter{0x178};
constexpr Field<double> waterDriftSpeed{0x180};
constexpr Field<double> nutrientDriftSpeed{0x188};
constexpr Field<double> waterWiltLow{0x190};
constexpr Field<double> waterWiltHigh{0x198};
constexpr Field<double> nutrientWiltLow{0x1A0};
constexpr Field<double> nutrientWiltHigh{0x1A8};
constexpr Field<double> waterMin{0x1B0};
constexpr Field<double> waterMax{0x1B8};
constexpr Field<double> nutrientMin{0x1C0};
constexpr Field<double> nutrientMax{0x1C8};
constexpr Field<CurveRef> growthByWater{0x1D0};
constexpr Field<CurveRef> growthByNutrient{0x1E8};
constexpr Field<CurveRef> rateByStage{0x200};
constexpr Field<CurveRef> growthBySeason{0x218};
}  // namespace KindProfile

// --- Placement -----------------------------------------------------------------

namespace Placement {
constexpr uint32_t kSize = 136;

constexpr Field<double> attachRadius{0x00};
constexpr Field<double> attachPolar{0x08};
constexpr Field<double> attachAzimuth{0x10};
constexpr Field<double> attachScaleMin{0x18};
constexpr Field<double> attachScaleMax{0x20};
constexpr Field<uint8_t> marker{0x28};
constexpr Field<int32_t> frameSelector{0x2C};
constexpr Field<int32_t> axisSelector{0x30};
constexpr Field<int32_t> directionSelector{0x34};
constexpr Field<int32_t> sideSelector{0x38};
constexpr Field<double> polarMin{0x40};
constexpr Field<double> polarMax{0x48};
constexpr Field<double> polarFlipChance{0x50};
constexpr Field<double> azimuthMin{0x58};
constexpr Field<double> azimuthMax{0x60};
constexpr Field<double> azimuthFlipChance{0x68};
constexpr Field<double> rollMin{0x70};
constexpr Field<double> rollMax{0x78};
constexpr Field<double> rollFlipChance{0x80};
}  // namespace Placement

// --- CurveTable ----------------------------------------------------------------

namespace CurveTable {
constexpr uint32_t kFixedSize = 0x20;  // 2N doubles of points follow

constexpr Field<double> pointCount{0x00};
constexpr Field<double> repeatCount{0x08};
constexpr Field<double> repeatStart{0x10};
constexpr Field<double> repeatEnd{0x18};
constexpr uint32_t points = 0x20;

inline Field<double> pointX(uint32_t i) { return Field<double>{points + 16 * i}; }
inline Field<double> pointY(uint32_t i) { return Field<double>{points + 16 * i + 8}; }
}  // namespace CurveTable

// --- Drawing data --------------------------------------------------------------

namespace DrawingModel {
constexpr uint32_t kFixedSize = 0x48;  // meshes, then mixGrid

constexpr Field<uint32_t> meshColumns{0x00};
constexpr Field<uint32_t> meshRows{0x04};
constexpr Field<uint32_t> mixColumns{0x08};
constexpr Field<uint32_t> waterSplit{0x10};
constexpr Field<uint32_t> nutrientSplit{0x14};
constexpr Field<PackedCurveRef> meshColumnByStage{0x18};
constexpr Field<PackedCurveRef> meshRowByWater{0x24};
constexpr Field<PackedCurveRef> shadeByLight{0x30};
constexpr Field<PackedCurveRef> edgeLightBySize{0x3C};
constexpr uint32_t meshes = 0x48;  // int32 x meshColumns x meshRows

// Offset of mixGrid within the model.
inline uint32_t mixGrid(uint32_t meshColumns, uint32_t meshRows) {
    return meshes + 4 * meshColumns * meshRows;
}
}  // namespace DrawingModel

namespace DrawingMesh {
constexpr uint32_t kFixedSize = 0x10;  // faces follow
constexpr uint32_t kVertexSize = 12;   // three int32

constexpr Field<uint32_t> unit{0x00};
constexpr Field<uint32_t> vertexCount{0x04};
constexpr Field<int32_t> vertices{0x08};
constexpr Field<uint32_t> faceCount{0x0C};
constexpr uint32_t faces = 0x10;
}  // namespace DrawingMesh

namespace MeshFace {
constexpr uint32_t kFixedSize = 8;  // corners follow, 4 bytes each

constexpr Field<int32_t> colorSet{0x00};
constexpr Field<uint32_t> cornerCount{0x04};
constexpr uint32_t corners = 0x08;

constexpr uint32_t kVertexMask = 0x0FFFFFFF;
inline uint32_t CornerVertex(uint32_t corner) { return corner & kVertexMask; }
inline uint32_t CornerMark(uint32_t corner) { return corner >> 28; }
inline uint32_t Size(uint32_t cornerCount) { return kFixedSize + 4 * cornerCount; }
}  // namespace MeshFace

namespace ColorSet {
constexpr uint32_t kSize = 0x48;
constexpr uint32_t kRampCount = 12;

constexpr uint32_t ramps = 0x00;  // int32 x 12
inline Field<int32_t> ramp(uint32_t k) { return Field<int32_t>{ramps + 4 * k}; }
constexpr Field<PackedCurveRef> mixColumnByWater{0x30};
constexpr Field<PackedCurveRef> mixRowByNutrient{0x3C};
}  // namespace ColorSet

namespace ColorRamp {
constexpr uint32_t kFixedSize = 0x10;  // entries follow

constexpr Field<uint32_t> entryCount{0x00};
constexpr Field<PackedCurveRef> indexByStage{0x04};
constexpr uint32_t entries = 0x10;  // int32 offsets of ColorEntry values
inline Field<int32_t> entry(uint32_t e) { return Field<int32_t>{entries + 4 * e}; }
}  // namespace ColorRamp

// ColorEntry: 4 bytes, weight floor (or 128 + colour slot), blue, green, red.
namespace ColorEntry {
constexpr uint32_t kSize = 4;
constexpr uint8_t kSlotBase = 128;
}  // namespace ColorEntry

}  // namespace vg
