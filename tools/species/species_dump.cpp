// DumpPlant: the species source of a valid plant file. The tables are
// followed as the validation follows them; each gets the name of its kind
// and offset ("kind_15A0") and keeps its offset in "at", so sharing and
// layout survive a compile. Every byte the dump describes is marked; the
// bytes left over (padding, the unread parts of tables, text after its
// terminator) go into "raw" chunks, so nothing is lost.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "server/plant_file.h"
#include "server/plant_validate.h"
#include "tools/species/species_format.h"

namespace vg {

namespace {

// The offset is printed as at least four uppercase hex digits, so 0x9C gives "curve_009C" and
// larger offsets simply grow longer. References and section keys are both built here, which is
// what makes them match.
std::string Name(const char* prefix, int32_t offset) {
    char t[40];
    std::snprintf(t, sizeof t, "%s_%04X", prefix, unsigned(offset));
    return t;
}

// Header and Elements start the walk. Each reference field they meet dumps the table it points to
// and returns its name, and that table's own references are followed in the same way. Finished
// tables collect in the maps, while claimed_ records which file bytes have been described.
class Dumper {
public:
    // The members are initialised in the order they are declared, and claimed_ needs the three
    // sizes before it. It holds one flag per byte of the header block followed by the element
    // records. The plant is kept by reference and must outlive the dumper.
    explicit Dumper(const Plant& plant)
        : plant_(plant), b_(plant.header.data()), blockSize_(Get(b_, PlantHeader::blockSize)),
          elementSize_(Get(b_, PlantHeader::elementSize)), count_(Get(b_, PlantHeader::elementCount)),
          claimed_(size_t(blockSize_) + size_t(count_) * elementSize_, false) {}
    Json Run();

private:
    // There is no bounds check, so the range must lie inside the file, which is why the plant has
    // to be valid. Claiming a byte twice is harmless, so tables may share bytes.
    void Claim(uint64_t at, uint64_t n) { std::fill_n(claimed_.begin() + at, n, true); }
    Json Fields(const uint8_t* base, uint64_t fileAt, FieldList list);
    Json Field(const uint8_t* p, uint64_t fileAt, const FieldSpec& f);
    Json CurveJson(const uint8_t* p, uint64_t fileAt);
    Json PackedJson(const uint8_t* p, uint64_t fileAt);
    CurveRange PackedRange(PackedCurveRef ref);
    std::string CurveTable(int32_t at);
    std::string Kind(int32_t at);
    std::string Profile(int32_t at);
    std::string Placement(int32_t at);
    std::string Model(int32_t at);
    std::string Mesh(int32_t at, std::set<int32_t>* colorSets);
    std::string ColorSetTable(int32_t at);
    std::string Ramp(int32_t at);
    Json Header();
    Json Elements();
    Json Raw();

    const Plant& plant_;
    const uint8_t* b_;
    uint32_t blockSize_, elementSize_, count_;
    std::vector<bool> claimed_;
    // Keyed by file offset, so a table used many times is dumped once. The presence of a key means
    // the table has been visited, even while its value is still an empty placeholder.
    std::map<int32_t, Json> curves_, kinds_, profiles_, placements_, models_, meshes_, colorSets_, ramps_;
    // The colour sets used by each dumped mesh, kept so that another model sharing the mesh can
    // still learn them.
    std::map<int32_t, std::set<int32_t>> meshColorSets_;
};

// --- values ----------------------------------------------------------------------

Json Vec3Json(Vec3 v) { return Json::array({DoubleToJson(v.x), DoubleToJson(v.y), DoubleToJson(v.z)}); }

Json Dumper::CurveJson(const uint8_t* p, uint64_t fileAt) {
    CurveRef c = Load(p, static_cast<CurveRef*>(nullptr));
    Claim(fileAt, 4);
    // The four bytes between the table offset and the two doubles are not claimed, so a non-zero
    // value there ends up in "raw".
    Claim(fileAt + 8, 16);
    Json j;
    j["curve"] = CurveTable(c.table);
    j["divisor"] = DoubleToJson(c.divisor);
    j["factor"] = DoubleToJson(c.factor);
    return j;
}

Json Dumper::PackedJson(const uint8_t* p, uint64_t fileAt) {
    PackedCurveRef c = Load(p, static_cast<PackedCurveRef*>(nullptr));
    Claim(fileAt, kPackedCurveRefSize);
    Json j;
    j["curve"] = CurveTable(c.table);
    j["divisor"] = c.divisor;
    j["factor"] = c.factor;
    return j;
}

// Gives the range of values a packed reference can produce: the table's range times the factor. A
// table range of 0 to 1 with factor 3 gives 0 to 3. The divisor plays no part here.
CurveRange Dumper::PackedRange(PackedCurveRef ref) {
    CurveRange y{0, 0};
    CheckCurveTable(b_, blockSize_, ref.table, &y);
    return CurveRange{y.lo * double(ref.factor), y.hi * double(ref.factor)};
}

// The pointer p is where the field lies in memory and fileAt is the same field's position in the
// file; element records pass the two separately. A reference claims just its own four bytes, and
// the table it names claims the rest.
Json Dumper::Field(const uint8_t* p, uint64_t fileAt, const FieldSpec& f) {
    switch (f.type) {
    case FieldType::U8: Claim(fileAt, 1); return p[0];
    case FieldType::I8: Claim(fileAt, 1); return int8_t(p[0]);
    case FieldType::U32: Claim(fileAt, 4); return LoadU32(p);
    case FieldType::I32: Claim(fileAt, 4); return int32_t(LoadU32(p));
    case FieldType::F64: Claim(fileAt, 8); return DoubleToJson(LoadF64(p));
    case FieldType::Vec3: Claim(fileAt, 24); return Vec3Json(Load(p, static_cast<Vec3*>(nullptr)));
    case FieldType::Curve: return CurveJson(p, fileAt);
    case FieldType::Packed: return PackedJson(p, fileAt);
    case FieldType::Color: Claim(fileAt, 4); return ColorToJson(LoadU32(p));
    case FieldType::KindRef: Claim(fileAt, 4); return Kind(int32_t(LoadU32(p)));
    case FieldType::ProfileRef: Claim(fileAt, 4); return Profile(int32_t(LoadU32(p)));
    case FieldType::PlacementRef: Claim(fileAt, 4); return Placement(int32_t(LoadU32(p)));
    case FieldType::ModelRef: Claim(fileAt, 4); return Model(int32_t(LoadU32(p)));
    }
    return nullptr;
}

// Field offsets count from the start of the table, so base and fileAt must both point at that
// start.
Json Dumper::Fields(const uint8_t* base, uint64_t fileAt, FieldList list) {
    Json j = Json::object();
    for (size_t i = 0; i < list.count; i++) {
        const FieldSpec& f = list.fields[i];
        j[f.name] = Field(base + f.offset, fileAt + f.offset, f);
    }
    return j;
}

// --- tables ----------------------------------------------------------------------

std::string Dumper::CurveTable(int32_t at) {
    std::string name = Name("curve", at);
    if (curves_.count(at)) return name;
    curves_[at] = Json();
    const uint8_t* t = b_ + at;
    uint32_t n = uint32_t(Get(t, CurveTable::pointCount));
    // Each point takes 16 bytes, an x and a y double, so three points add 48 bytes to the fixed
    // part.
    Claim(uint64_t(at), CurveTable::kFixedSize + 16ull * n);
    Json j;
    j["at"] = at;
    Json points = Json::array();
    for (uint32_t i = 0; i < n; i++)
        points.push_back(Json::array({DoubleToJson(Get(t, CurveTable::pointX(i))), DoubleToJson(Get(t, CurveTable::pointY(i)))}));
    j["points"] = points;
    double r = Get(t, CurveTable::repeatCount), a = Get(t, CurveTable::repeatStart), e = Get(t, CurveTable::repeatEnd);
    uint64_t bits[3];
    std::memcpy(&bits[0], &r, 8);
    std::memcpy(&bits[1], &a, 8);
    std::memcpy(&bits[2], &e, 8);
    // The bits are tested instead of the values because a negative zero compares equal to zero.
    // These bytes are already claimed, so leaving out a negative zero would lose it from "raw" as
    // well.
    if (bits[0] | bits[1] | bits[2]) j["repeat"] = Json::array({DoubleToJson(r), DoubleToJson(a), DoubleToJson(e)});
    curves_[at] = j;
    return name;
}

std::string Dumper::Placement(int32_t at) {
    std::string name = Name("placement", at);
    if (placements_.count(at)) return name;
    placements_[at] = Json();
    Json j;
    j["at"] = at;
    j.update(Fields(b_ + at, uint64_t(at), PlacementFields()));
    placements_[at] = j;
    return name;
}

std::string Dumper::Kind(int32_t at) {
    std::string name = Name("kind", at);
    if (kinds_.count(at)) return name;
    // Entered before any field is followed, so a reference that leads back to this kind finds the
    // key and gets the name instead of recursing forever.
    kinds_[at] = Json();
    const uint8_t* k = b_ + at;
    Json j;
    j["at"] = at;
    j.update(Fields(k, uint64_t(at), KindFields()));
    uint32_t rules = Get(k, ElementKind::ruleCount);
    // The rule count is claimed but gets no key of its own; the length of "rules" carries it.
    Claim(uint64_t(at) + ElementKind::ruleCount.offset, 1);
    Json list = Json::array();
    for (uint32_t r = 0; r < rules; r++) {
        // Rules are stored back to back, so rule 2 starts two rule sizes after the first.
        uint64_t ruleAt = uint64_t(at) + ElementKind::rules + ChildRule::kSize * r;
        list.push_back(Fields(b_ + ruleAt, ruleAt, RuleFields()));
    }
    j["rules"] = list;
    kinds_[at] = j;
    return name;
}

std::string Dumper::Profile(int32_t at) {
    std::string name = Name("profile", at);
    if (profiles_.count(at)) return name;
    profiles_[at] = Json();
    Json j;
    j["at"] = at;
    j.update(Fields(b_ + at, uint64_t(at), ProfileFields()));
    profiles_[at] = j;
    return name;
}

// Follows the meshes that the model's curves can select, then uses the colour sets of those meshes
// to work out how much of the mix grid to dump. The meshes must therefore come before the grid.
std::string Dumper::Model(int32_t at) {
    std::string name = Name("model", at);
    if (models_.count(at)) return name;
    models_[at] = Json();
    const uint8_t* m = b_ + at;
    Json j;
    j["at"] = at;
    const uint32_t columns = Get(m, DrawingModel::meshColumns);
    Claim(uint64_t(at), 4);
    j["meshColumns"] = columns;
    // With no columns nothing after the first four bytes is interpreted. Non-zero bytes there
    // reach "raw" unless another table claims them.
    if (columns == 0) {
        models_[at] = j;
        return name;
    }
    const uint32_t rows = Get(m, DrawingModel::meshRows);
    const uint32_t mixColumns = Get(m, DrawingModel::mixColumns);
    Claim(uint64_t(at) + 4, 8);
    // Bytes 0x0C to 0x0F are skipped between these two claims. The packed curves claim their own
    // bytes in PackedJson.
    Claim(uint64_t(at) + 0x10, 8);
    j["meshRows"] = rows;
    j["mixColumns"] = mixColumns;
    j["waterSplit"] = Get(m, DrawingModel::waterSplit);
    j["nutrientSplit"] = Get(m, DrawingModel::nutrientSplit);
    const PackedCurveRef columnCurve = Get(m, DrawingModel::meshColumnByStage);
    const PackedCurveRef rowCurve = Get(m, DrawingModel::meshRowByWater);
    j["meshColumnByStage"] = PackedJson(m + DrawingModel::meshColumnByStage.offset, at + DrawingModel::meshColumnByStage.offset);
    j["meshRowByWater"] = PackedJson(m + DrawingModel::meshRowByWater.offset, at + DrawingModel::meshRowByWater.offset);
    j["shadeByLight"] = PackedJson(m + DrawingModel::shadeByLight.offset, at + DrawingModel::shadeByLight.offset);
    j["edgeLightBySize"] = PackedJson(m + DrawingModel::edgeLightBySize.offset, at + DrawingModel::edgeLightBySize.offset);

    // The meshes the curves reach are followed; the other cells are kept as offsets.
    const CurveRange cr = PackedRange(columnCurve), rr = PackedRange(rowCurve);
    // As the validation: from the first column and row up to what the curves reach.
    const int64_t c0 = 0, c1 = TruncatedAtMost(cr.hi);
    const int64_t r0 = 0, r1 = TruncatedAtMost(rr.hi);
    // Gathers the colour sets of all the meshes reached below, without duplicates.
    std::set<int32_t> colorSets;
    Json meshRows = Json::array();
    for (uint32_t r = 0; r < rows; r++) {
        Json row = Json::array();
        for (uint32_t c = 0; c < columns; c++) {
            // Cells are stored row by row. With 3 columns, row 1 column 2 is cell 5, which lies 20
            // bytes into the table.
            uint64_t cell = uint64_t(at) + DrawingModel::meshes + 4ull * (uint64_t(r) * columns + c);
            Claim(cell, 4);
            int32_t mesh = int32_t(LoadU32(b_ + cell));
            // An unreached cell is never used as an offset, so its value need not point at a mesh.
            // In the dump a followed cell is a name and an unreached one a number.
            if (r >= r0 && r <= r1 && c >= c0 && c <= c1)
                row.push_back(Mesh(mesh, &colorSets));
            else
                row.push_back(mesh);
        }
        meshRows.push_back(row);
    }
    j["meshes"] = meshRows;

    // The grid as far as the mix coordinates of its colour sets read it.
    uint64_t values = 0;
    for (int32_t cs : colorSets) {
        const uint8_t* set = b_ + cs;
        CurveRange u = PackedRange(Get(set, ColorSet::mixColumnByWater));
        CurveRange w = PackedRange(Get(set, ColorSet::mixRowByNutrient));
        // Index of the furthest grid value read, one row and one column past the truncated
        // coordinates. With 4 mix columns, a row of 1 and a column of 2, it is (1 + 1) * 4 + 2 + 1
        // = 11, so 12 values are kept.
        uint64_t last = uint64_t(TruncatedAtMost(w.hi) + 1) * mixColumns + uint64_t(TruncatedAtMost(u.hi)) + 1;
        values = std::max(values, last + 1);
    }
    const uint64_t gridAt = uint64_t(at) + DrawingModel::mixGrid(columns, rows);
    Claim(gridAt, 4 * values);
    Json grid = Json::array();
    Json row = Json::array();
    for (uint64_t k = 0; k < values; k++) {
        uint32_t v = LoadU32(b_ + gridAt + 4 * k);
        // The upper 24 bits and the low byte are written as a pair: 0x00012A40 becomes [298, 64].
        row.push_back(Json::array({v >> 8, v & 0xFF}));
        // The last row may be short, since the values can stop partway: 11 values over 4 columns
        // give rows of 4, 4 and 3.
        if (row.size() == mixColumns || k + 1 == values) {
            grid.push_back(row);
            row = Json::array();
        }
    }
    j["mixGrid"] = grid;
    models_[at] = j;
    return name;
}

std::string Dumper::Mesh(int32_t at, std::set<int32_t>* colorSets) {
    std::string name = Name("mesh", at);
    // A mesh already dumped must still hand its colour sets to the caller, or a second model
    // sharing it would work out too small a mix grid.
    if (meshes_.count(at)) {
        colorSets->insert(meshColorSets_[at].begin(), meshColorSets_[at].end());
        return name;
    }
    meshes_[at] = Json();
    const uint8_t* m = b_ + at;
    Claim(uint64_t(at), DrawingMesh::kFixedSize);
    const uint32_t vertexCount = Get(m, DrawingMesh::vertexCount);
    const int32_t vertices = Get(m, DrawingMesh::vertices);
    const uint32_t faceCount = Get(m, DrawingMesh::faceCount);
    Json j;
    j["at"] = at;
    j["unit"] = Get(m, DrawingMesh::unit);
    j["verticesAt"] = vertices;
    Json vs = Json::array();
    // The vertices lie at an offset of their own, apart from the mesh table. With no vertices that
    // offset is kept in "verticesAt" but not followed.
    if (vertexCount > 0) Claim(uint64_t(uint32_t(vertices)), 12ull * vertexCount);
    for (uint32_t v = 0; v < vertexCount; v++) {
        // A vertex is three signed 32-bit integers, 12 bytes in all.
        const uint8_t* p = b_ + uint32_t(vertices) + 12 * v;
        vs.push_back(Json::array({int32_t(LoadU32(p)), int32_t(LoadU32(p + 4)), int32_t(LoadU32(p + 8))}));
    }
    j["vertices"] = vs;
    Json faces = Json::array();
    uint64_t face = uint64_t(at) + DrawingMesh::faces;
    // Creates the entry even for a mesh without faces. The reference stays valid through the loop
    // because inserting into a std::map does not move its other elements.
    std::set<int32_t>& sets = meshColorSets_[at];
    for (uint32_t f = 0; f < faceCount; f++) {
        // Faces vary in size with their corner count, so the count is read first and the next face
        // is found by stepping over this one.
        const uint32_t corners = Get(b_ + face, MeshFace::cornerCount);
        Claim(face, MeshFace::Size(corners));
        const int32_t colorSet = Get(b_ + face, MeshFace::colorSet);
        sets.insert(colorSet);
        Json fj;
        fj["colorSet"] = ColorSetTable(colorSet);
        uint32_t first = LoadU32(b_ + face + MeshFace::corners);
        // Corners sharing one mark are written as plain vertex numbers, with the mark given once
        // on the face. Marks 2, 2, 2 give "mark": 2, while marks 0, 2, 0 make each corner a pair
        // of vertex and mark.
        bool sameMark = true;
        for (uint32_t k = 0; k < corners; k++)
            sameMark = sameMark && MeshFace::CornerMark(LoadU32(b_ + face + MeshFace::corners + 4 * k)) == MeshFace::CornerMark(first);
        Json cs = Json::array();
        for (uint32_t k = 0; k < corners; k++) {
            uint32_t c = LoadU32(b_ + face + MeshFace::corners + 4 * k);
            if (sameMark)
                cs.push_back(MeshFace::CornerVertex(c));
            else
                cs.push_back(Json::array({MeshFace::CornerVertex(c), MeshFace::CornerMark(c)}));
        }
        fj["corners"] = cs;
        // A shared mark of zero is left out, so a face with plain corners and no "mark" means that
        // all its marks are zero.
        if (sameMark && MeshFace::CornerMark(first) != 0) fj["mark"] = MeshFace::CornerMark(first);
        faces.push_back(fj);
        face += MeshFace::Size(corners);
    }
    j["faces"] = faces;
    meshes_[at] = j;
    colorSets->insert(sets.begin(), sets.end());
    return name;
}

std::string Dumper::ColorSetTable(int32_t at) {
    std::string name = Name("colorSet", at);
    if (colorSets_.count(at)) return name;
    colorSets_[at] = Json();
    const uint8_t* s = b_ + at;
    Json j;
    j["at"] = at;
    Json ramps = Json::array();
    // Covers the ramp offsets alone; the two packed curves after them claim their own bytes.
    Claim(uint64_t(at), 4 * ColorSet::kRampCount);
    for (uint32_t k = 0; k < ColorSet::kRampCount; k++) ramps.push_back(Ramp(Get(s, ColorSet::ramp(k))));
    j["ramps"] = ramps;
    j["mixColumnByWater"] = PackedJson(s + ColorSet::mixColumnByWater.offset, at + ColorSet::mixColumnByWater.offset);
    j["mixRowByNutrient"] = PackedJson(s + ColorSet::mixRowByNutrient.offset, at + ColorSet::mixRowByNutrient.offset);
    colorSets_[at] = j;
    return name;
}

// Dumps the entries the index curve can reach, together with the bytes they point to, and keeps
// the others as bare offsets. The length of "entries" stands for the entry count.
std::string Dumper::Ramp(int32_t at) {
    std::string name = Name("ramp", at);
    if (ramps_.count(at)) return name;
    ramps_[at] = Json();
    const uint8_t* r = b_ + at;
    const uint32_t entries = Get(r, ColorRamp::entryCount);
    Claim(uint64_t(at), ColorRamp::kFixedSize + 4ull * entries);
    Json j;
    j["at"] = at;
    j["indexByStage"] = PackedJson(r + ColorRamp::indexByStage.offset, at + ColorRamp::indexByStage.offset);
    const CurveRange index = PackedRange(Get(r, ColorRamp::indexByStage));
    const int64_t e0 = 0;
    // One entry past the truncated index is included, but never beyond the last. A truncated index
    // of 2 among 8 entries follows entries 0 to 3; among 3 entries it stops at entry 2.
    const int64_t e1 = std::min<int64_t>(TruncatedAtMost(index.hi) + 1, int64_t(entries) - 1);
    Json list = Json::array();
    for (uint32_t e = 0; e < entries; e++) {
        int32_t entry = Get(r, ColorRamp::entry(e));
        if (e < e0 || e > e1) {
            list.push_back(entry);
            continue;
        }
        Json ej;
        ej["at"] = entry;
        uint8_t weight = b_[entry];
        // The first byte decides the form: from kSlotBase up the entry is a single byte naming a
        // colour slot, below it a four-byte colour. Claiming four bytes for a slot would hide
        // three unread bytes from "raw".
        if (weight >= ColorEntry::kSlotBase) {
            Claim(uint64_t(entry), 1);
            ej["slot"] = weight - ColorEntry::kSlotBase;
        } else {
            Claim(uint64_t(entry), 4);
            Json c = ColorToJson(LoadU32(b_ + entry));
            // ColorToJson gives either a plain string or an object with colour and weight. The
            // object's values are copied so that they sit beside "at" instead of nested inside
            // "color".
            if (c.is_string()) {
                ej["color"] = c;
            } else {
                ej["color"] = c["color"];
                ej["weight"] = c["weight"];
            }
        }
        list.push_back(ej);
    }
    j["entries"] = list;
    ramps_[at] = j;
    return name;
}

// --- header, elements, leftovers ---------------------------------------------------

Json Dumper::Header() {
    // The icon bytes are claimed here, but Run writes them out as base64.
    Claim(0, PlantHeader::kIconSize);
    Json h;
    h["blockSize"] = blockSize_;
    h["elementSize"] = elementSize_;
    h["maxMeshFaces"] = Get(b_, PlantHeader::maxMeshFaces);
    h["maxMeshVertices"] = Get(b_, PlantHeader::maxMeshVertices);
    h["elementCapacity"] = Get(b_, PlantHeader::elementCapacity);
    Claim(PlantHeader::blockSize.offset, 24);
    // The element count gets no key here; the "elements" list has exactly that many entries.
    Claim(PlantHeader::elementCount.offset, 4);
    h.update(Fields(b_, 0, HeaderFields()));
    h["flags"] = Get(b_, PlantHeader::flags);
    Claim(PlantHeader::flags.offset, 4);
    for (const HeaderText& t : kHeaderTexts) {
        size_t n = strnlen(reinterpret_cast<const char*>(b_ + t.at), t.size);
        // The extra byte is the terminator: a text of four bytes claims five.
        Claim(t.at, n + 1);
        h[t.key] = BytesToUtf8(b_ + t.at, n);
    }
    Json slots = Json::object();
    // The first four slots are passed over here, neither written nor claimed by this loop.
    for (uint32_t k = 4; k < PlantHeader::colorSlotCount; k++) {
        uint32_t v = LoadU32(b_ + PlantHeader::colorSlots + 4 * k);
        Claim(PlantHeader::colorSlots + 4 * k, 4);
        // Zero slots are left out, so a missing key stands for zero. Keys are the slot numbers as
        // strings.
        if (v != 0) slots[std::to_string(k)] = ColorToJson(v);
    }
    if (!slots.empty()) h["colorSlots"] = slots;
    return h;
}

Json Dumper::Elements() {
    Json list = Json::array();
    // The part of a record beyond its fixed size holds one count byte per slot, so six extra bytes
    // mean six counts.
    const uint32_t slots = elementSize_ - ElementRecord::kFixedSize;
    for (uint32_t i = 0; i < count_; i++) {
        const uint8_t* e = ElementAt(plant_, i);
        const uint64_t fileAt = uint64_t(blockSize_) + uint64_t(i) * elementSize_;
        Json j;
        j["parent"] = Get(e, ElementRecord::parent);
        Claim(fileAt, 4);
        for (size_t f = 0; f < ElementFields().count; f++) {
            const FieldSpec& spec = ElementFields().fields[f];
            if (i == 0 && spec.type == FieldType::KindRef) {
                // The root's kind is never read; it stays a number unless it
                // names a kind the plant has anyway (settled below).
                Claim(fileAt + spec.offset, 4);
                j[spec.name] = Get(e, ElementRecord::kind);
                continue;
            }
            j[spec.name] = Field(e + spec.offset, fileAt + spec.offset, spec);
        }
        j["childCount"] = Get(e, ElementRecord::childCount);
        Claim(fileAt + ElementRecord::childCount.offset, 4);
        Json counts = Json::array();
        for (uint32_t k = 0; k < slots; k++) counts.push_back(Get(e, ElementRecord::ruleCount(k)));
        Claim(fileAt + ElementRecord::ruleCounts, slots);
        j["ruleCounts"] = counts;
        list.push_back(j);
    }
    // Done after the loop because a later element may be the one that brings in the root's kind.
    // The plant must have at least one element.
    int32_t rootKind = Get(ElementAt(plant_, 0), ElementRecord::kind);
    if (kinds_.count(rootKind)) list[0]["kind"] = Name("kind", rootKind);
    return list;
}

// Must run after every table has been dumped, since bytes not yet claimed would be repeated here.
// An unclaimed zero byte gets no chunk of its own, so whoever rebuilds the file must take bytes
// covered by nothing as zero.
Json Dumper::Raw() {
    const std::vector<uint8_t> file = PlantFileBytes(plant_);
    Json chunks = Json::array();
    size_t i = 0;
    while (i < file.size()) {
        if (claimed_[i] || file[i] == 0) {
            i++;
            continue;
        }
        // A chunk runs until 16 bytes pass with nothing left to keep.
        size_t start = i, end = i + 1, j = i + 1;
        // The limit moves with each byte kept. Leftovers at 100 and 116 share a chunk, but at 100
        // and 117 they form two. Claimed or zero bytes in between go into the hex with their file
        // values.
        while (j < file.size() && j < end + 16) {
            if (!claimed_[j] && file[j] != 0) end = j + 1;
            j++;
        }
        std::string hex;
        char t[3];
        for (size_t k = start; k < end; k++) {
            std::snprintf(t, sizeof t, "%02X", file[k]);
            hex += t;
        }
        Json c;
        c["at"] = start;
        c["hex"] = hex;
        chunks.push_back(c);
        // The bytes from end to j were already found to need no keeping, so scanning them again
        // finds nothing until the next leftover.
        i = end;
    }
    return chunks;
}

Json Dumper::Run() {
    Json out;
    // Header and Elements fill the table maps and the claims as they go, so both must finish
    // before the sections and Raw are built.
    Json header = Header();
    Json elements = Elements();
    out["header"] = header;
    out["icon"] = Json::object({{"base64", Base64Encode(b_, PlantHeader::kIconSize)}});
    // Copies one map into the output under names built the same way as the references. A section
    // without tables is left out altogether.
    auto section = [&](const char* key, const char* prefix, const std::map<int32_t, Json>& tables) {
        Json s = Json::object();
        for (const auto& t : tables) s[Name(prefix, t.first)] = t.second;
        if (!s.empty()) out[key] = s;
    };
    section("curves", "curve", curves_);
    section("placements", "placement", placements_);
    section("profiles", "profile", profiles_);
    section("kinds", "kind", kinds_);
    section("models", "model", models_);
    section("meshes", "mesh", meshes_);
    section("colorSets", "colorSet", colorSets_);
    section("ramps", "ramp", ramps_);
    out["elements"] = elements;
    Json raw = Raw();
    if (!raw.empty()) out["raw"] = raw;
    return out;
}

}  // namespace

Json DumpPlant(const Plant& plant) { return Dumper(plant).Run(); }

}  // namespace vg
