// CompileSpecies: species source (JSON) to plant file bytes.
//
// Named tables are laid out first: those with an "at" offset where it says
// (dumps give every table one), the others after them in the order of the
// source. Curves given inline (a number, a list of points) become tables of
// their own, shared when equal. Every field is written on its own, never its
// padding, so tables that overlap in a dumped file come out byte for byte.
// The "raw" chunks of a dump restore the bytes no program interprets. The
// result must pass ValidatePlant, or nothing is returned.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "server/plant_file.h"
#include "tools/species/species_format.h"

namespace vg {

namespace {

// The value indexes tables_, byName_ and the two name arrays below, so a new category takes the
// same position in each. The order also decides the file layout: PlaceTables hands out offsets in
// it, so reordering moves the tables that have no "at".
enum Category { Curves, Placements, Ramps, ColorSets, Meshes, Models, Profiles, Kinds, kCategoryCount };
const char* const kCategoryKey[] = {"curves", "placements", "ramps", "colorSets",
                                    "meshes", "models",     "profiles", "kinds"};
const char* const kCategoryNoun[] = {"curve", "placement", "ramp", "colour set",
                                     "mesh",  "model",     "profile", "kind"};

// Names accepted in a header.flags list. A plain number is accepted there too, which is how bits
// without a name here can be set. The error text in WriteHeader repeats these names and has to be
// kept in step.
const struct {
    const char* name;
    uint32_t bit;
} kFlagNames[] = {
    {"UsePlantImages", UsePlantImages}, {"AutoCare", AutoCare},         {"GrowWhileOff", GrowWhileOff},
    {"CleanShutdown", CleanShutdown},   {"WelcomeShown", WelcomeShown},
};

// Gives null both for a missing key and for a value that is not an object, so callers can probe
// nodes whose shape is not checked yet. A key whose value is JSON null is still found. The pointer
// leads into the source, which must stay unchanged while it is used.
const Json* Member(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Accepts only numbers the parser stored as integers, so 3.0 is refused where 3 passes. Callers
// cast the result to a narrower type and rely on max to make that cast exact.
uint64_t Unsigned(const Json& j, const std::string& path, uint64_t max) {
    // The negative test comes before get<uint64_t>(), which would turn -1 into 2^64 - 1 instead of
    // failing.
    if (!j.is_number_integer() || (j.is_number_integer() && !j.is_number_unsigned() && j.get<int64_t>() < 0) ||
        j.get<uint64_t>() > max)
        throw SourceError(path + ": expected a whole number from 0 to " + std::to_string(max));
    return j.get<uint64_t>();
}

// Range check for fields that may be negative, with both ends allowed. Callers pass the limits of
// the type they cast to.
int64_t Signed(const Json& j, const std::string& path, int64_t min, int64_t max) {
    if (!j.is_number_integer()) throw SourceError(path + ": expected a whole number");
    // The parser keeps non-negative integers as unsigned. One above the int64_t range would come
    // out negative below (2^64 - 1 as -1) and could pass the range test, so it is compared as
    // unsigned first.
    if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(max))
        throw SourceError(path + ": expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    int64_t v = j.get<int64_t>();
    if (v < min || v > max)
        throw SourceError(path + ": expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return v;
}

// Hands back its argument, so a check can sit inside a loop header or a size expression. With an
// object or a text, the loop would otherwise run over something that is not a list.
const Json& Array(const Json& j, const std::string& path) {
    if (!j.is_array()) throw SourceError(path + ": expected a list");
    return j;
}

// Builds the header block and the element array in two phases. Layout measures each named table
// and fixes its offset; writing then fills the tables in and resolves names to those offsets.
// While writing, inline curves, ramp entries, vertices and the hidden model are still being
// allocated at the end of the block, so block_ may grow and move at those points. Offsets stay
// valid across that, pointers into block_ do not. One object serves one Run.
class Compiler {
public:
    // Keeps a reference to the source, and the tables keep pointers into it, so the source has to
    // outlive the compiler.
    Compiler(const Json& source, const std::string& baseDir) : src_(source), baseDir_(baseDir) {}
    void Run(std::vector<uint8_t>* file);
    // The source names of the tables placed at each offset.
    std::map<int32_t, std::string> TableNames() const;

private:
    // A named table of the source. CollectTables fills it in; the offset is final only after
    // PlaceTables.
    struct Table {
        std::string name;
        const Json* node;
        std::string path;
        // Offset in the header block, or -1 until PlaceTables has chosen one.
        int64_t at;
        // Bytes from SizeOf, which must cover what the matching Write method stores, because the
        // next table may start right behind.
        uint64_t size;
    };

    // Layout.
    void CollectTables();
    uint64_t SizeOf(Category c, const Json& node, const std::string& path);
    void PlaceTables();
    int32_t Allocate(uint64_t size, uint32_t align, const std::string& path);
    void Reserve(uint64_t end, const std::string& path);
    int32_t Named(Category c, const Json& ref, const std::string& path);
    int32_t Ref(Category c, const Json* ref, const std::string& path);

    // Writing.
    void Put8(uint64_t at, uint8_t v) { block_[at] = v; }
    // The Put methods do not grow the block. The range must already lie inside it, through
    // Allocate, Reserve or the fixed header size.
    void Put32(uint64_t at, uint32_t v) { StoreU32(&block_[at], v); }
    void PutF64(uint64_t at, double v) { StoreF64(&block_[at], v); }
    void WriteFields(std::vector<uint8_t>& bytes, uint64_t base, const Json& obj, FieldList list,
                     const std::string& path, std::initializer_list<const char*> otherKeys);
    void WriteField(std::vector<uint8_t>& bytes, uint64_t at, const FieldSpec& f, const Json& value,
                    const std::string& path);
    CurveRef Curve(const Json& j, const std::string& path);
    PackedCurveRef Packed(const Json& j, const std::string& path);
    int32_t CurveTableOf(const Json& j, const std::string& path, bool* found);
    int32_t AnonymousCurve(const Json& points, const Json* repeat, const std::string& path);
    void WriteCurveTable(int32_t at, const Json& points, const Json* repeat, const std::string& path);
    int32_t HiddenModel();

    void WriteCurve(const Table& t);
    void WritePlacement(const Table& t);
    void WriteRamp(const Table& t);
    void WriteColorSet(const Table& t);
    void WriteMesh(const Table& t);
    void WriteModel(const Table& t);
    void WriteProfile(const Table& t);
    void WriteKind(const Table& t);
    void WriteHeader();
    void WriteElements();
    void WriteIcon();
    void WriteRaw(std::vector<uint8_t>& file);

    const Json& src_;
    std::string baseDir_;
    // The tables of each category, in the order they were collected.
    std::vector<Table> tables_[kCategoryCount];
    // Name to position in tables_, not to an offset, so that it can be filled before the offsets
    // are known.
    std::map<std::string, size_t> byName_[kCategoryCount];
    // The header block: fixed header first, tables behind it. AnonymousCurve swaps it out for a
    // scratch buffer for a moment.
    std::vector<uint8_t> block_;
    // The element records, elementSize_ bytes each. They stay apart from block_ because that one
    // can still grow while they are written.
    std::vector<uint8_t> elements_;
    // End of the space handed out so far, where the next Allocate begins its search. It starts
    // behind the fixed header and only moves up.
    uint64_t cursor_ = PlantHeader::kFixedSize;
    // Offset of each inline curve, keyed by the complete bytes of its table. Named curves are not
    // entered, so an inline curve equal to a named one still gets a table of its own.
    std::map<std::vector<uint8_t>, int32_t> anonymousCurves_;
    // Offset of the shared undrawn model, -1 while no field has needed one.
    int32_t hiddenModel_ = -1;
    // Largest counts met while meshes and kinds are written. The first two are the defaults for
    // header fields, maxRules_ sets the least number of count bytes in an element record.
    uint32_t maxFaces_ = 0, maxVertices_ = 0, maxRules_ = 0;
    // Bytes per element record. Set in WriteElements, and used by Run as a divisor, so it must not
    // be zero there.
    uint32_t elementSize_ = 0;
};

// --- layout --------------------------------------------------------------------

void Compiler::CollectTables() {
    // Only measures and records. No offset is assigned here, because tables without "at" have to
    // go behind those that have one, and these are known only after the last section is read.
    for (int c = 0; c < kCategoryCount; c++) {
        const Json* map = Member(src_, kCategoryKey[c]);
        if (!map) continue;
        if (!map->is_object()) throw SourceError(std::string(kCategoryKey[c]) + ": expected an object of named tables");
        for (auto it = map->begin(); it != map->end(); ++it) {
            Table t;
            t.name = it.key();
            t.node = &it.value();
            t.path = std::string(kCategoryKey[c]) + "." + t.name;
            t.at = -1;
            // The limit keeps a given offset inside int32_t, the type in which tables refer to
            // each other.
            if (const Json* at = Member(*t.node, "at")) t.at = int64_t(Unsigned(*at, t.path + ".at", 0x7FFFFFFF));
            t.size = SizeOf(Category(c), *t.node, t.path);
            byName_[c][t.name] = tables_[c].size();
            tables_[c].push_back(t);
        }
    }
}

// Counts the values of a mix grid in either form. An item whose first member is a list is a row
// and adds its length; anything else is a single pair. So [[[1,2],[3,4]]] counts 2 and
// [[1,2],[3,4]] counts 2 as well. WriteModel tells rows from pairs by the same test, and the two
// have to agree.
size_t CountPairs(const Json& grid, const std::string& path) {
    size_t n = 0;
    for (const Json& item : Array(grid, path)) {
        if (item.is_array() && !item.empty() && item[0].is_array())
            n += item.size();
        else
            n++;
    }
    return n;
}

// Space for the table itself, without the curves, ramp entries and vertices it points to, which
// are allocated while it is written. It also checks that required lists are there, and the Write
// methods rely on that. A change to what one of them stores needs the same change here.
uint64_t Compiler::SizeOf(Category c, const Json& node, const std::string& path) {
    switch (c) {
    case Curves: {
        const Json* points = node.is_object() ? Member(node, "points") : &node;
        if (!points) throw SourceError(path + ": a curve needs \"points\"");
        // A point is two doubles, 16 bytes, so three points take 48 bytes behind the fixed part. A
        // curve given as a plain number becomes one point.
        return CurveTable::kFixedSize + 16 * uint64_t(points->is_array() ? points->size() : 1);
    }
    case Placements: return Placement::kSize;
    case Profiles: return KindProfile::kSize;
    case Kinds: {
        const Json* rules = Member(node, "rules");
        return ElementKind::kFixedSize + ChildRule::kSize * uint64_t(rules ? Array(*rules, path + ".rules").size() : 0);
    }
    case Ramps: {
        const Json* entries = Member(node, "entries");
        if (!entries) throw SourceError(path + ": a ramp needs \"entries\"");
        return ColorRamp::kFixedSize + 4 * uint64_t(Array(*entries, path + ".entries").size());
    }
    case ColorSets: return ColorSet::kSize;
    case Meshes: {
        uint64_t size = DrawingMesh::kFixedSize;
        // Faces differ in length, so each is measured by its own corners. Corners that are missing
        // or not a list count as 0 here; a face without the key is reported in WriteMesh.
        if (const Json* faces = Member(node, "faces"))
            for (const Json& f : Array(*faces, path + ".faces")) {
                const Json* corners = Member(f, "corners");
                size += MeshFace::kFixedSize + 4 * uint64_t(corners && corners->is_array() ? corners->size() : 0);
            }
        return size;
    }
    case Models: {
        const Json* columns = Member(node, "meshColumns");
        // An undrawn model ends after its fixed part. WriteModel uses the same test and writes
        // nothing behind it.
        if (columns && columns->is_number() && columns->get<double>() == 0) return DrawingModel::kFixedSize;
        uint64_t cells = 0;
        if (const Json* meshes = Member(node, "meshes")) {
            if (meshes->is_string())
                cells = 1;
            else
                for (const Json& row : Array(*meshes, path + ".meshes")) cells += row.is_array() ? row.size() : 1;
        }
        uint64_t grid = 0;
        if (const Json* g = Member(node, "mixGrid")) grid = CountPairs(*g, path + ".mixGrid");
        return DrawingModel::kFixedSize + 4 * cells + 4 * grid;
    }
    default: return 0;
    }
}

// Makes the block at least end bytes long, with zeros in the new part. It never shrinks the block
// and leaves cursor_ alone. Resizing can move the bytes, so pointers into block_ taken before the
// call are no longer valid.
void Compiler::Reserve(uint64_t end, const std::string& path) {
    if (end > 0x7FFFFFFF) throw SourceError(path + ": the header block would pass 2 GB");
    // Fields left out of the source rely on these zeros, as several Write methods skip what is not
    // given.
    if (block_.size() < end) block_.resize(size_t(end), 0);
}

// Rounds the cursor up to a multiple of align and takes size bytes from there. With cursor_ 305
// and align 8, (305 + 7) / 8 * 8 gives 312. The bytes skipped in between are not written.
int32_t Compiler::Allocate(uint64_t size, uint32_t align, const std::string& path) {
    uint64_t at = (cursor_ + align - 1) / align * align;
    // This comes before the cast below: once it has passed, the offset is known to fit in int32_t.
    Reserve(at + size, path);
    cursor_ = at + size;
    return int32_t(at);
}

// Gives each collected table its offset, in two passes. The first makes room for fixed tables and
// moves the cursor behind the one that ends last; the second puts the others after that point. A
// fixed table at 5000 of 100 bytes leaves the cursor at 5100 or later, and from 5100 the next
// table aligned to 8 starts at 5104. Gaps between fixed tables are not filled.
void Compiler::PlaceTables() {
    block_.assign(PlantHeader::kFixedSize, 0);
    for (auto& list : tables_)
        for (Table& t : list)
            if (t.at >= 0) {
                Reserve(uint64_t(t.at) + t.size, t.path);
                cursor_ = std::max<uint64_t>(cursor_, uint64_t(t.at) + t.size);
            }
    for (int c = 0; c < kCategoryCount; c++)
        for (Table& t : tables_[c])
            if (t.at < 0) t.at = Allocate(t.size, c == Ramps ? 4 : 8, t.path);
}

// Resolves a name to an offset. It needs PlaceTables to have run, or it would return the -1 of an
// unplaced table, and callers check first that ref is a text. It can resolve tables that are not
// written yet, which is what lets kinds refer to each other in a cycle.
int32_t Compiler::Named(Category c, const Json& ref, const std::string& path) {
    const std::string name = ref.get<std::string>();
    auto it = byName_[c].find(name);
    if (it == byName_[c].end())
        throw SourceError(path + ": no " + kCategoryNoun[c] + " named " + Quote(name));
    return int32_t(tables_[c][it->second].at);
}

// A reference: a name, or a raw file offset.
int32_t Compiler::Ref(Category c, const Json* ref, const std::string& path) {
    if (!ref) throw SourceError(path + ": missing (name a " + std::string(kCategoryNoun[c]) + ")");
    if (ref->is_string()) return Named(c, *ref, path);
    // A number is taken as it stands, negative values included, and is not compared with the
    // tables laid out here.
    if (ref->is_number_integer()) return int32_t(Signed(*ref, path, INT32_MIN, INT32_MAX));
    throw SourceError(path + ": expected the name of a " + std::string(kCategoryNoun[c]));
}

// Allocates on first use, so a source in which no model is left out gets no extra table. Nothing
// is written into it: the zeros from Reserve make its meshColumns 0, which marks a model as not
// drawn.
int32_t Compiler::HiddenModel() {
    if (hiddenModel_ < 0) hiddenModel_ = Allocate(DrawingModel::kFixedSize, 8, "model");
    return hiddenModel_;
}

// --- curves --------------------------------------------------------------------

void Compiler::WriteCurveTable(int32_t at, const Json& points, const Json* repeat, const std::string& path) {
    std::vector<std::pair<double, double>> p;
    if (points.is_number()) {
        // A constant is a single point at x 0, so the number 5 is stored as the point (0, 5) with
        // a point count of 1.
        p.push_back({0, points.get<double>()});
    } else {
        for (size_t i = 0; i < Array(points, path).size(); i++) {
            const Json& pt = points[i];
            std::string at_ = path + "[" + std::to_string(i) + "]";
            if (!pt.is_array() || pt.size() != 2) throw SourceError(at_ + ": a point is [x, y]");
            p.push_back({JsonToDouble(pt[0], at_), JsonToDouble(pt[1], at_)});
        }
        // SizeOf accepts an empty list, so this is where a curve without points is refused.
        if (p.empty()) throw SourceError(path + ": a curve needs at least one point");
    }
    // With no repeat, or with members of the object form left out, the three values stay 0.
    double r = 0, a = 0, b = 0;
    if (repeat) {
        std::string rp = path + ".repeat";
        if (repeat->is_array() && repeat->size() == 3) {
            r = JsonToDouble((*repeat)[0], rp);
            a = JsonToDouble((*repeat)[1], rp);
            b = JsonToDouble((*repeat)[2], rp);
        } else if (repeat->is_object()) {
            if (const Json* v = Member(*repeat, "count")) r = JsonToDouble(*v, rp + ".count");
            if (const Json* v = Member(*repeat, "start")) a = JsonToDouble(*v, rp + ".start");
            if (const Json* v = Member(*repeat, "end")) b = JsonToDouble(*v, rp + ".end");
        } else {
            throw SourceError(rp + ": expected {\"count\", \"start\", \"end\"} or [count, start, end]");
        }
    }
    // The counts are stored as doubles, like the coordinates.
    PutF64(uint64_t(at) + CurveTable::pointCount.offset, double(p.size()));
    PutF64(uint64_t(at) + CurveTable::repeatCount.offset, r);
    PutF64(uint64_t(at) + CurveTable::repeatStart.offset, a);
    PutF64(uint64_t(at) + CurveTable::repeatEnd.offset, b);
    for (uint32_t i = 0; i < p.size(); i++) {
        PutF64(uint64_t(at) + CurveTable::pointX(i).offset, p[i].first);
        PutF64(uint64_t(at) + CurveTable::pointY(i).offset, p[i].second);
    }
}

// Builds the table in a scratch block, then looks its bytes up among the inline curves made
// before. The constant 1 given in twenty fields therefore costs one table. The comparison covers
// points and repeat together, so equal points with another repeat get a separate table.
int32_t Compiler::AnonymousCurve(const Json& points, const Json* repeat, const std::string& path) {
    // Write into a scratch table first, to share equal curves.
    std::vector<uint8_t> saved;
    // WriteCurveTable writes only to block_, so the real block is parked here. Nothing may
    // allocate until it is swapped back, or the new space would go into the scratch buffer.
    saved.swap(block_);
    uint64_t n = points.is_array() ? points.size() : 1;
    block_.assign(CurveTable::kFixedSize + 16 * n, 0);
    try {
        WriteCurveTable(0, points, repeat, path);
    } catch (...) {
        // The real block goes back before the error travels on, so that block_ is whole again
        // whatever the caller does.
        block_.swap(saved);
        throw;
    }
    std::vector<uint8_t> bytes;
    bytes.swap(block_);
    block_.swap(saved);
    auto it = anonymousCurves_.find(bytes);
    if (it != anonymousCurves_.end()) return it->second;
    int32_t at = Allocate(bytes.size(), 8, path);
    // The position is worked out after Allocate, which may have moved the block.
    std::copy(bytes.begin(), bytes.end(), block_.begin() + at);
    anonymousCurves_[bytes] = at;
    return at;
}

// Turns a curve in any of its forms into the offset of a table. isObject tells the caller whether
// j can carry "divisor" and "factor", which the short forms cannot. This may allocate, so callers
// must take addresses in block_ only afterwards.
int32_t Compiler::CurveTableOf(const Json& j, const std::string& path, bool* isObject) {
    *isObject = false;
    if (j.is_number() || j.is_array()) return AnonymousCurve(j, nullptr, path);
    if (j.is_string()) return Named(Curves, j, path);
    if (!j.is_object()) throw SourceError(path + ": expected a curve (a number, points, a name or an object)");
    *isObject = true;
    // "divisor" and "factor" are allowed through here but read by Curve and Packed, which know the
    // number type they need.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "curve" && it.key() != "points" && it.key() != "repeat" && it.key() != "table" &&
            it.key() != "divisor" && it.key() != "factor")
            throw SourceError(path + ": unknown field " + Quote(it.key()));
    // If several are given, "curve" wins over "points" and "points" over "table". "repeat" is read
    // only together with "points", as a named curve has its own.
    if (const Json* name = Member(j, "curve")) {
        if (!name->is_string()) throw SourceError(path + ".curve: expected the name of a curve");
        return Named(Curves, *name, path + ".curve");
    }
    if (const Json* points = Member(j, "points")) return AnonymousCurve(*points, Member(j, "repeat"), path + ".points");
    if (const Json* table = Member(j, "table")) return int32_t(Signed(*table, path + ".table", INT32_MIN, INT32_MAX));
    throw SourceError(path + ": a curve needs \"curve\", \"points\" or \"table\"");
}

// Both scale values are 1 unless the object form gives others, so a plain number or name stands
// for the curve unscaled.
CurveRef Compiler::Curve(const Json& j, const std::string& path) {
    bool isObject;
    CurveRef ref{CurveTableOf(j, path, &isObject), 1, 1};
    if (isObject) {
        if (const Json* d = Member(j, "divisor")) ref.divisor = JsonToDouble(*d, path + ".divisor");
        if (const Json* f = Member(j, "factor")) ref.factor = JsonToDouble(*f, path + ".factor");
    }
    return ref;
}

// The same as Curve, but divisor and factor are whole numbers of 32 bits here, so 0.5 is an error
// and not rounded.
PackedCurveRef Compiler::Packed(const Json& j, const std::string& path) {
    bool isObject;
    PackedCurveRef ref{CurveTableOf(j, path, &isObject), 1, 1};
    if (isObject) {
        if (const Json* d = Member(j, "divisor")) ref.divisor = uint32_t(Unsigned(*d, path + ".divisor", 0xFFFFFFFF));
        if (const Json* f = Member(j, "factor")) ref.factor = uint32_t(Unsigned(*f, path + ".factor", 0xFFFFFFFF));
    }
    return ref;
}

// --- fields --------------------------------------------------------------------

void Compiler::WriteField(std::vector<uint8_t>& bytes, uint64_t at, const FieldSpec& f, const Json& v,
                          const std::string& path) {
    uint8_t* p = nullptr;
    auto here = [&]() { return &bytes[at]; };  // bytes may grow while curves are allocated
    switch (f.type) {
    case FieldType::U8: here()[0] = uint8_t(Unsigned(v, path, 255)); break;
    case FieldType::I8: here()[0] = uint8_t(int8_t(Signed(v, path, -128, 127))); break;
    case FieldType::U32: StoreU32(here(), uint32_t(Unsigned(v, path, 0xFFFFFFFF))); break;
    case FieldType::I32: StoreU32(here(), uint32_t(int32_t(Signed(v, path, INT32_MIN, INT32_MAX)))); break;
    case FieldType::F64: StoreF64(here(), JsonToDouble(v, path)); break;
    case FieldType::Vec3: {
        if (!v.is_array() || v.size() != 3) throw SourceError(path + ": expected [x, y, z]");
        // All three are converted before the first is stored, so an error in z does not leave x
        // and y behind.
        double x = JsonToDouble(v[0], path), y = JsonToDouble(v[1], path), z = JsonToDouble(v[2], path);
        p = here();
        StoreF64(p, x);
        StoreF64(p + 8, y);
        StoreF64(p + 16, z);
        break;
    }
    case FieldType::Curve: {
        // The curve is resolved first and the address taken after it, since a new curve table can
        // move block_.
        CurveRef c = Curve(v, path);
        p = here();
        // Stored in three parts: table at 0, divisor at 8, factor at 16. Bytes 4 to 7 are padding
        // and keep what they had.
        StoreU32(p, uint32_t(c.table));
        StoreF64(p + 8, c.divisor);
        StoreF64(p + 16, c.factor);
        break;
    }
    case FieldType::Packed: {
        PackedCurveRef c = Packed(v, path);
        Store(here(), c);
        break;
    }
    case FieldType::Color: StoreU32(here(), JsonToColor(v, path)); break;
    // The address may be taken before or after Ref is called, in this case and the other
    // references below, because Ref only looks offsets up and does not allocate.
    case FieldType::KindRef: StoreU32(here(), uint32_t(Ref(Kinds, &v, path))); break;
    case FieldType::ProfileRef: StoreU32(here(), uint32_t(Ref(Profiles, &v, path))); break;
    case FieldType::PlacementRef: StoreU32(here(), uint32_t(Ref(Placements, &v, path))); break;
    case FieldType::ModelRef: StoreU32(here(), uint32_t(Ref(Models, &v, path))); break;
    }
}

// Writes the fields of a record by its field list. otherKeys names the keys the caller handles
// itself; they are let through and otherwise ignored. A new key that a caller reads on its own has
// to be added to its otherKeys, or sources that use it are refused.
void Compiler::WriteFields(std::vector<uint8_t>& bytes, uint64_t base, const Json& obj, FieldList list,
                           const std::string& path, std::initializer_list<const char*> otherKeys) {
    if (!obj.is_object()) throw SourceError(path + ": expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // Unknown keys fail before anything is written. A misspelt optional field would otherwise
        // go unnoticed and get its default.
        bool known = std::any_of(list.fields, list.fields + list.count,
                                 [&](const FieldSpec& f) { return it.key() == f.name; }) ||
                     std::any_of(otherKeys.begin(), otherKeys.end(), [&](const char* k) { return it.key() == k; });
        if (!known) throw SourceError(path + ": unknown field " + Quote(it.key()));
    }
    for (size_t i = 0; i < list.count; i++) {
        const FieldSpec& f = list.fields[i];
        const std::string at = path + "." + f.name;
        if (const Json* v = Member(obj, f.name)) {
            WriteField(bytes, base + f.offset, f, *v, at);
        } else if (f.type == FieldType::ModelRef) {
            StoreU32(&bytes[base + f.offset], uint32_t(HiddenModel()));
        } else if (f.type == FieldType::ProfileRef || f.type == FieldType::PlacementRef ||
                   (f.type == FieldType::KindRef && &bytes == &block_)) {
            throw SourceError(at + ": missing");
        } else if (f.defaultValue) {
            WriteField(bytes, base + f.offset, f, Json::parse(f.defaultValue), at);
        }
    }
}

// --- tables --------------------------------------------------------------------

void Compiler::WriteCurve(const Table& t) {
    const Json& n = *t.node;
    if (n.is_object()) {
        for (auto it = n.begin(); it != n.end(); ++it)
            if (it.key() != "at" && it.key() != "points" && it.key() != "repeat")
                throw SourceError(t.path + ": unknown field " + Quote(it.key()));
        // The const operator[] needs the key to exist. SizeOf has already refused an object
        // without "points".
        WriteCurveTable(int32_t(t.at), n["points"], Member(n, "repeat"), t.path + ".points");
    } else {
        WriteCurveTable(int32_t(t.at), n, nullptr, t.path);
    }
}

void Compiler::WritePlacement(const Table& t) {
    WriteFields(block_, uint64_t(t.at), *t.node, PlacementFields(), t.path, {"at"});
}

// Writes the count, the index curve and one offset per entry. The colours themselves lie elsewhere
// in the block, each in a small entry of its own.
void Compiler::WriteRamp(const Table& t) {
    const Json& n = *t.node;
    for (auto it = n.begin(); it != n.end(); ++it)
        if (it.key() != "at" && it.key() != "entries" && it.key() != "indexByStage")
            throw SourceError(t.path + ": unknown field " + Quote(it.key()));
    // SizeOf has made sure that "entries" is there and is a list.
    const Json& entries = n["entries"];
    Put32(uint64_t(t.at) + ColorRamp::entryCount.offset, uint32_t(entries.size()));
    // Without a curve the index is the constant 0. Packed may allocate, so it is finished before
    // the address for Store is taken.
    PackedCurveRef index = Packed(Member(n, "indexByStage") ? n["indexByStage"] : Json(0), t.path + ".indexByStage");
    Store(&block_[uint64_t(t.at) + ColorRamp::indexByStage.offset], index);
    for (uint32_t e = 0; e < entries.size(); e++) {
        const Json& entry = entries[e];
        const std::string path = t.path + ".entries[" + std::to_string(e) + "]";
        int32_t at;
        // A plain integer points to an entry that exists elsewhere, by file offset; no colour is
        // written for it. This is how two ramps can use one entry.
        if (entry.is_number_integer()) {
            at = int32_t(Signed(entry, path, INT32_MIN, INT32_MAX));
        } else {
            const Json* fixed = Member(entry, "at");
            at = fixed ? int32_t(Unsigned(*fixed, path + ".at", 0x7FFFFFFF)) : Allocate(ColorEntry::kSize, 4, path);
            Reserve(uint64_t(at) + ColorEntry::kSize, path);
            if (const Json* slot = Member(entry, "slot")) {
                // Only byte 0 is written. A slot is told from a fixed colour by that byte: slot 0
                // is stored as 128, so the limit of 127 just fits into the byte as 255.
                Put8(uint64_t(at), uint8_t(ColorEntry::kSlotBase + Unsigned(*slot, path + ".slot", 127)));
            } else {
                // A copy without "at", because the source is const and JsonToColor should see only
                // the colour.
                Json color = entry;
                if (entry.is_object()) color.erase("at");
                Put32(uint64_t(at), JsonToColor(color, path));
            }
        }
        Put32(uint64_t(t.at) + ColorRamp::entry(e).offset, uint32_t(at));
    }
}

// Resolves the ramps, then writes their offsets and the two curves that pick a place in the mix
// grid.
void Compiler::WriteColorSet(const Table& t) {
    const Json& n = *t.node;
    for (auto it = n.begin(); it != n.end(); ++it)
        if (it.key() != "at" && it.key() != "ramps" && it.key() != "mixColumnByWater" && it.key() != "mixRowByNutrient")
            throw SourceError(t.path + ": unknown field " + Quote(it.key()));
    const Json* ramps = Member(n, "ramps");
    if (!ramps) throw SourceError(t.path + ": a colour set needs \"ramps\"");
    const std::string path = t.path + ".ramps";
    // Both forms of the source end up in this list, so the loop that stores the offsets is the
    // same for either.
    int32_t offsets[ColorSet::kRampCount];
    if (ramps->is_array()) {
        if (ramps->size() != ColorSet::kRampCount) throw SourceError(path + ": twelve ramps, by role");
        for (uint32_t k = 0; k < ColorSet::kRampCount; k++)
            offsets[k] = Ref(Ramps, &(*ramps)[k], path + "[" + std::to_string(k) + "]");
    } else if (ramps->is_object()) {
        // Shorthand: "fill" for ramps 0 to 5, "edge" for 6 to 11.
        const Json* fill = Member(*ramps, "fill");
        const Json* edge = Member(*ramps, "edge");
        int32_t f = Ref(Ramps, fill, path + ".fill");
        // Without "edge" the fill ramp serves all twelve roles.
        int32_t e = edge ? Ref(Ramps, edge, path + ".edge") : f;
        for (uint32_t k = 0; k < ColorSet::kRampCount; k++) offsets[k] = k < 6 ? f : e;
        for (auto it = ramps->begin(); it != ramps->end(); ++it)
            if (it.key() != "fill" && it.key() != "edge")
                throw SourceError(path + ": unknown field " + Quote(it.key()) + " (use \"fill\" and \"edge\")");
    } else {
        throw SourceError(path + ": expected twelve ramps or {\"fill\", \"edge\"}");
    }
    for (uint32_t k = 0; k < ColorSet::kRampCount; k++)
        Put32(uint64_t(t.at) + ColorSet::ramp(k).offset, uint32_t(offsets[k]));
    PackedCurveRef u = Packed(Member(n, "mixColumnByWater") ? n["mixColumnByWater"] : Json(0), t.path + ".mixColumnByWater");
    Store(&block_[uint64_t(t.at) + ColorSet::mixColumnByWater.offset], u);
    PackedCurveRef w = Packed(Member(n, "mixRowByNutrient") ? n["mixRowByNutrient"] : Json(0), t.path + ".mixRowByNutrient");
    Store(&block_[uint64_t(t.at) + ColorSet::mixRowByNutrient.offset], w);
}

// Writes the fixed part and the faces at the place of the table, and the vertices in space of
// their own or at "verticesAt". It keeps offsets instead of pointers, since allocating the
// vertices can move the block.
void Compiler::WriteMesh(const Table& t) {
    const Json& n = *t.node;
    for (auto it = n.begin(); it != n.end(); ++it)
        if (it.key() != "at" && it.key() != "unit" && it.key() != "vertices" && it.key() != "verticesAt" &&
            it.key() != "faces")
            throw SourceError(t.path + ": unknown field " + Quote(it.key()));
    const uint64_t at = uint64_t(t.at);
    Put32(at + DrawingMesh::unit.offset,
          uint32_t(Member(n, "unit") ? Unsigned(n["unit"], t.path + ".unit", 0xFFFFFFFF) : 100));
    const Json empty = Json::array();
    const Json& vertices = Member(n, "vertices") ? Array(n["vertices"], t.path + ".vertices") : empty;
    int32_t verticesAt;
    // A given offset is stored even when no vertices are listed; the count is then 0 and nothing
    // is written there.
    if (const Json* fixed = Member(n, "verticesAt"))
        verticesAt = int32_t(Signed(*fixed, t.path + ".verticesAt", INT32_MIN, INT32_MAX));
    else
        verticesAt = vertices.empty() ? 0 : Allocate(DrawingMesh::kVertexSize * uint64_t(vertices.size()), 4, t.path);
    // The step through uint32_t turns a negative offset into one past 2 GB: -4 becomes 4294967292,
    // which Reserve refuses. Without it, the stores below would use a wrong position.
    if (!vertices.empty()) Reserve(uint64_t(uint32_t(verticesAt)) + DrawingMesh::kVertexSize * vertices.size(), t.path);
    for (uint32_t v = 0; v < vertices.size(); v++) {
        const std::string path = t.path + ".vertices[" + std::to_string(v) + "]";
        const Json& xyz = vertices[v];
        if (!xyz.is_array() || xyz.size() != 3) throw SourceError(path + ": a vertex is [x, y, z], whole numbers");
        for (uint32_t c = 0; c < 3; c++)
            Put32(uint64_t(uint32_t(verticesAt)) + 12 * v + 4 * c, uint32_t(int32_t(Signed(xyz[c], path, INT32_MIN, INT32_MAX))));
    }
    Put32(at + DrawingMesh::vertexCount.offset, uint32_t(vertices.size()));
    Put32(at + DrawingMesh::vertices.offset, uint32_t(verticesAt));
    maxVertices_ = std::max(maxVertices_, uint32_t(vertices.size()));

    const Json& faces = Member(n, "faces") ? n["faces"] : empty;
    Put32(at + DrawingMesh::faceCount.offset, uint32_t(faces.size()));
    maxFaces_ = std::max(maxFaces_, uint32_t(faces.size()));
    // Faces follow each other without gaps and vary in length, so this runs along and is moved on
    // by the size of each face.
    uint64_t face = at + DrawingMesh::faces;
    for (uint32_t f = 0; f < faces.size(); f++) {
        const std::string path = t.path + ".faces[" + std::to_string(f) + "]";
        const Json& fj = faces[f];
        if (!fj.is_object()) throw SourceError(path + ": expected {\"colorSet\", \"corners\"}");
        for (auto it = fj.begin(); it != fj.end(); ++it)
            if (it.key() != "colorSet" && it.key() != "corners" && it.key() != "mark")
                throw SourceError(path + ": unknown field " + Quote(it.key()));
        Put32(face + MeshFace::colorSet.offset, uint32_t(Ref(ColorSets, Member(fj, "colorSet"), path + ".colorSet")));
        const Json* corners = Member(fj, "corners");
        if (!corners) throw SourceError(path + ": a face needs \"corners\"");
        uint32_t mark = Member(fj, "mark") ? uint32_t(Unsigned(fj["mark"], path + ".mark", 15)) : 0;
        Put32(face + MeshFace::cornerCount.offset, uint32_t(corners->size()));
        // The header maximum covers corners as well as vertices. A face can use a vertex twice, so
        // a mesh of 4 vertices with a face of 5 corners raises it to 5.
        maxVertices_ = std::max(maxVertices_, uint32_t(corners->size()));
        for (uint32_t k = 0; k < corners->size(); k++) {
            const std::string cp = path + ".corners[" + std::to_string(k) + "]";
            const Json& c = (*corners)[k];
            uint32_t index, m = mark;
            // A corner is a vertex index, or [index, mark]. The second form replaces the mark of
            // the face for this corner only.
            if (c.is_array() && c.size() == 2) {
                index = uint32_t(Unsigned(c[0], cp, MeshFace::kVertexMask));
                m = uint32_t(Unsigned(c[1], cp, 15));
            } else {
                index = uint32_t(Unsigned(c, cp, MeshFace::kVertexMask));
            }
            // The mark takes the top four bits and the index the rest: vertex 3 with mark 2 is
            // 0x20000003. The limits on both above keep them from running into each other.
            Put32(face + MeshFace::corners + 4 * k, index | m << 28);
        }
        face += MeshFace::Size(uint32_t(corners->size()));
    }
}

// Writes the fixed part, then the mesh offsets row by row, then the mix grid. The number of cells
// and of grid values must match what SizeOf counted, as the space ends there.
void Compiler::WriteModel(const Table& t) {
    const Json& n = *t.node;
    const uint64_t at = uint64_t(t.at);
    const Json* columnsJ = Member(n, "meshColumns");
    // An undrawn model needs no store, since the block was zero filled. Other fields are refused
    // because they would have no effect.
    if (columnsJ && columnsJ->is_number() && columnsJ->get<double>() == 0) {
        for (auto it = n.begin(); it != n.end(); ++it)
            if (it.key() != "at" && it.key() != "meshColumns")
                throw SourceError(t.path + ": a model with meshColumns 0 is not drawn and takes no " + Quote(it.key()));
        return;
    }
    for (auto it = n.begin(); it != n.end(); ++it) {
        static const char* const keys[] = {"at", "meshColumns", "meshRows", "mixColumns", "waterSplit", "nutrientSplit",
                                           "meshColumnByStage", "meshRowByWater", "shadeByLight", "edgeLightBySize",
                                           "meshes", "mixGrid"};
        if (std::none_of(std::begin(keys), std::end(keys), [&](const char* k) { return it.key() == k; }))
            throw SourceError(t.path + ": unknown field " + Quote(it.key()));
    }
    // Meshes: rows of columns, a flat list with meshColumns and meshRows, or one name.
    const Json* meshes = Member(n, "meshes");
    if (!meshes) throw SourceError(t.path + ": a drawn model needs \"meshes\" (or meshColumns 0)");
    std::vector<const Json*> cells;
    uint32_t columns = 0, rows = 0;
    if (meshes->is_string() || meshes->is_number_integer()) {
        cells.push_back(meshes);
        columns = rows = 1;
    } else {
        // The first item decides the form. If it is a list, the rest have to be rows of the same
        // length; if not, the list is flat and counts as one row until meshRows says otherwise.
        bool nested = !Array(*meshes, t.path + ".meshes").empty() && (*meshes)[0].is_array();
        if (nested) {
            rows = uint32_t(meshes->size());
            columns = uint32_t((*meshes)[0].size());
            for (uint32_t r = 0; r < rows; r++) {
                const Json& row = (*meshes)[r];
                if (!row.is_array() || row.size() != columns)
                    throw SourceError(t.path + ".meshes[" + std::to_string(r) + "]: every row has " +
                                      std::to_string(columns) + " meshes");
                for (const Json& m : row) cells.push_back(&m);
            }
        } else {
            for (const Json& m : *meshes) cells.push_back(&m);
            columns = uint32_t(cells.size());
            rows = cells.empty() ? 0 : 1;
        }
    }
    // Explicit counts replace those read from the shape. A flat list of 6 needs both: meshColumns
    // 2 and meshRows 3 fit, while meshColumns 2 alone leaves one row and fails the test below.
    if (columnsJ) columns = uint32_t(Unsigned(*columnsJ, t.path + ".meshColumns", 0xFFFFFFFF));
    if (const Json* r = Member(n, "meshRows")) rows = uint32_t(Unsigned(*r, t.path + ".meshRows", 0xFFFFFFFF));
    // Multiplied in 64 bits. In 32 bits, 65536 by 65536 would wrap to 0 and could pass for an
    // empty list.
    if (uint64_t(columns) * rows != cells.size())
        throw SourceError(t.path + ".meshes: " + std::to_string(cells.size()) + " meshes for " + std::to_string(columns) +
                          " columns by " + std::to_string(rows) + " rows");
    Put32(at + DrawingModel::meshColumns.offset, columns);
    Put32(at + DrawingModel::meshRows.offset, rows);
    // Row by row: the mesh in column c of row r is at position r * columns + c.
    for (uint32_t k = 0; k < cells.size(); k++)
        Put32(at + DrawingModel::meshes + 4 * k,
              uint32_t(Ref(Meshes, cells[k], t.path + ".meshes[" + std::to_string(k) + "]")));

    // Mix grid: rows of [first weight, second weight], or a flat list of them.
    std::vector<uint32_t> grid;
    uint32_t mixColumns = 1;
    if (const Json* g = Member(n, "mixGrid")) {
        bool first = true;
        for (size_t r = 0; r < Array(*g, t.path + ".mixGrid").size(); r++) {
            const Json& item = (*g)[r];
            auto pair = [&](const Json& p, const std::string& path) {
                if (!p.is_array() || p.size() != 2) throw SourceError(path + ": a grid value is [first, second]");
                // The first weight takes the upper 24 bits and the second the low byte, so [1, 2]
                // is stored as 0x102. The limits keep both parts within 32 bits.
                grid.push_back(uint32_t(Unsigned(p[0], path, 0xFFFFFF)) << 8 | uint32_t(Unsigned(p[1], path, 255)));
            };
            const std::string rp = t.path + ".mixGrid[" + std::to_string(r) + "]";
            if (item.is_array() && !item.empty() && item[0].is_array()) {
                // The width comes from the first row. For a flat list it stays 1, one value per
                // row, unless "mixColumns" is given.
                if (first) mixColumns = uint32_t(item.size());
                for (size_t c = 0; c < item.size(); c++) pair(item[c], rp + "[" + std::to_string(c) + "]");
            } else {
                pair(item, rp);
            }
            first = false;
        }
    }
    if (const Json* m = Member(n, "mixColumns")) mixColumns = uint32_t(Unsigned(*m, t.path + ".mixColumns", 0xFFFFFFFF));
    Put32(at + DrawingModel::mixColumns.offset, mixColumns);
    // The grid begins behind the mesh offsets, so its place depends on the final columns and rows,
    // not on those guessed from the shape of the list.
    const uint64_t gridAt = at + DrawingModel::mixGrid(columns, rows);
    for (size_t k = 0; k < grid.size(); k++) Put32(gridAt + 4 * k, grid[k]);

    if (const Json* s = Member(n, "waterSplit")) Put32(at + DrawingModel::waterSplit.offset, uint32_t(Unsigned(*s, t.path + ".waterSplit", 0xFFFFFFFF)));
    if (const Json* s = Member(n, "nutrientSplit")) Put32(at + DrawingModel::nutrientSplit.offset, uint32_t(Unsigned(*s, t.path + ".nutrientSplit", 0xFFFFFFFF)));
    const std::pair<Field<PackedCurveRef>, const char*> curves[] = {
        {DrawingModel::meshColumnByStage, "meshColumnByStage"},
        {DrawingModel::meshRowByWater, "meshRowByWater"},
        {DrawingModel::shadeByLight, "shadeByLight"},
        {DrawingModel::edgeLightBySize, "edgeLightBySize"},
    };
    // A curve left out becomes the constant 0, one inline table shared by all such fields. As in
    // WriteRamp, the address is taken after Packed.
    for (const auto& c : curves) {
        PackedCurveRef ref = Packed(Member(n, c.second) ? n[c.second] : Json(0), t.path + "." + c.second);
        Store(&block_[at + c.first.offset], ref);
    }
}

void Compiler::WriteProfile(const Table& t) {
    WriteFields(block_, uint64_t(t.at), *t.node, ProfileFields(), t.path, {"at"});
}

// Writes the fields of the kind, then its rules directly behind the fixed part. Kinds named in the
// rules may come later in the source, because their offsets are already set.
void Compiler::WriteKind(const Table& t) {
    const Json& n = *t.node;
    WriteFields(block_, uint64_t(t.at), n, KindFields(), t.path, {"at", "rules"});
    const Json empty = Json::array();
    const Json& rules = Member(n, "rules") ? n["rules"] : empty;
    // The count is a single byte in the table, so 256 would be stored as 0.
    if (rules.size() > 255) throw SourceError(t.path + ".rules: at most 255 rules");
    Put8(uint64_t(t.at) + ElementKind::ruleCount.offset, uint8_t(rules.size()));
    maxRules_ = std::max(maxRules_, uint32_t(rules.size()));
    for (uint32_t j = 0; j < rules.size(); j++)
        WriteFields(block_, uint64_t(t.at) + ElementKind::rules + ChildRule::kSize * j, rules[j], RuleFields(),
                    t.path + ".rules[" + std::to_string(j) + "]", {});
}

// --- header and elements ---------------------------------------------------------

void Compiler::WriteHeader() {
    const Json empty = Json::object();
    const Json& h = Member(src_, "header") ? src_["header"] : empty;
    WriteFields(block_, 0, h, HeaderFields(), "header",
                {"blockSize", "elementSize", "maxMeshFaces", "maxMeshVertices", "elementCapacity", "flags",
                 "plantName", "careTips", "potLabel", "saucerLabel", "colorSlots"});
    for (const HeaderText& t : kHeaderTexts) {
        const Json* v = Member(h, t.key);
        if (!v) continue;
        const std::string path = std::string("header.") + t.key;
        if (!v->is_string()) throw SourceError(path + ": expected a text");
        std::vector<uint8_t> bytes = Utf8ToBytes(v->get<std::string>(), path);
        // One byte is kept for the closing zero: a field of 32 bytes holds 31 characters.
        if (bytes.size() >= t.size)
            throw SourceError(path + ": " + std::to_string(bytes.size()) + " characters, the field holds " +
                              std::to_string(t.size - 1));
        std::copy(bytes.begin(), bytes.end(), block_.begin() + t.at);
        block_[t.at + bytes.size()] = 0;
    }
    uint32_t flags = 0;
    if (const Json* f = Member(h, "flags")) {
        if (f->is_array()) {
            for (size_t i = 0; i < f->size(); i++) {
                const std::string path = "header.flags[" + std::to_string(i) + "]";
                const Json& name = (*f)[i];
                auto known = std::find_if(std::begin(kFlagNames), std::end(kFlagNames),
                                          [&](const auto& k) { return name.is_string() && name.get<std::string>() == k.name; });
                if (known == std::end(kFlagNames))
                    throw SourceError(path + ": no flag named " + Quote(name.dump()) +
                                      " (UsePlantImages, AutoCare, GrowWhileOff, CleanShutdown, WelcomeShown)");
                flags |= known->bit;
            }
        } else {
            // A number replaces the whole flags field, bits without a name included.
            flags = uint32_t(Unsigned(*f, "header.flags", 0xFFFFFFFF));
        }
    }
    Put32(PlantHeader::flags.offset, flags);
    if (const Json* slots = Member(h, "colorSlots")) {
        if (!slots->is_object()) throw SourceError("header.colorSlots: expected {\"4\": \"#RRGGBB\", ...}");
        for (auto it = slots->begin(); it != slots->end(); ++it) {
            const std::string path = "header.colorSlots." + it.key();
            char* end = nullptr;
            // The keys are JSON texts, so the number has to be read out of them. strtol stops at
            // the first character that does not fit, and *end shows whether anything was left
            // over, as in "4x".
            long k = std::strtol(it.key().c_str(), &end, 10);
            if (it.key().empty() || *end || k < 0 || k >= long(PlantHeader::colorSlotCount))
                throw SourceError(path + ": slots are numbered 0 to 60");
            Put32(PlantHeader::colorSlots + 4 * uint32_t(k), JsonToColor(it.value(), path));
        }
    }
}

// Writes the element records in two passes. The first stores each record and tallies it for its
// parent; the second writes the tallies, since a parent's counts are known only when the last
// element has been seen. It runs after the kinds, because the record size depends on maxRules_.
void Compiler::WriteElements() {
    const Json* list = Member(src_, "elements");
    // A source without elements gets a single root with default fields.
    const Json root = Json::array({Json::object()});
    if (!list) list = &root;
    if (!list->is_array() || list->empty()) throw SourceError("elements: a list starting with the root");
    const Json empty = Json::object();
    const Json& h = Member(src_, "header") ? src_["header"] : empty;

    // Record size: room for the counts of the largest kind, unless given.
    uint32_t counts = maxRules_;
    for (size_t i = 0; i < list->size(); i++) {
        const Json& e = (*list)[i];
        if (const Json* rc = Member(e, "ruleCounts"))
            if (rc->is_array()) counts = std::max(counts, uint32_t(rc->size()));
        // A child's slot indexes its parent's counts.
        const Json* slot = Member(e, "slot");
        // A child in slot 3 needs four counts in its parent, so with kinds of at most two rules
        // the result is still 4. A child without a slot is taken to be in slot 0. The cap of 255
        // is the largest slot a byte can hold.
        if (i > 0) counts = std::max(counts, slot && slot->is_number_unsigned() ? std::min(slot->get<uint32_t>(), 255u) + 1 : 1u);
    }
    elementSize_ = ElementRecord::kFixedSize + counts;
    if (const Json* s = Member(h, "elementSize"))
        elementSize_ = uint32_t(Unsigned(*s, "header.elementSize", 0x7FFFFFFF));
    // Must come before the subtraction below, which would wrap round to a huge count for a smaller
    // size.
    if (elementSize_ < ElementRecord::kFixedSize)
        throw SourceError("header.elementSize: at least 0x130 (304)");
    const uint32_t slots = elementSize_ - ElementRecord::kFixedSize;

    const uint32_t count = uint32_t(list->size());
    elements_.assign(size_t(count) * elementSize_, 0);
    std::vector<uint32_t> children(count, 0);
    // For each element, the number of its children in each slot, as far as the record has room for
    // slots.
    std::vector<std::vector<uint32_t>> bySlot(count, std::vector<uint32_t>(slots, 0));
    for (uint32_t i = 0; i < count; i++) {
        const Json& e = (*list)[i];
        const std::string path = "elements[" + std::to_string(i) + "]";
        const uint64_t base = uint64_t(i) * elementSize_;
        if (!e.is_object()) throw SourceError(path + ": expected an object");
        // The root has no parent and gets -1. Others are children of the root unless the source
        // says otherwise.
        int32_t parent = i == 0 ? -1 : 0;
        if (const Json* p = Member(e, "parent")) parent = int32_t(Signed(*p, path + ".parent", INT32_MIN, INT32_MAX));
        StoreU32(&elements_[base], uint32_t(parent));
        if (i > 0 && !Member(e, "kind")) throw SourceError(path + ".kind: missing");
        WriteFields(elements_, base, e, ElementFields(), path, {"parent", "childCount", "ruleCounts"});
        // Read back from the record and not from the source, so that a default slot is already
        // applied.
        uint32_t slot = elements_[base + ElementRecord::slot.offset];
        // A parent outside the list is stored but not tallied, because it would index past the
        // vectors. The root is not tallied as a child even if it names a parent.
        if (i > 0 && parent >= 0 && uint32_t(parent) < count) {
            children[parent]++;
            if (slot < slots) bySlot[parent][slot]++;
        }
    }
    // Counts: as given, or as the tree says.
    for (uint32_t i = 0; i < count; i++) {
        const Json& e = (*list)[i];
        const std::string path = "elements[" + std::to_string(i) + "]";
        const uint64_t base = uint64_t(i) * elementSize_;
        // In a list where element 1 is the parent of 2 in slot 0 and of 3 in slot 1, element 1
        // gets childCount 2 and the counts 1, 1. A value in the source overrides the tally,
        // whether it fits the tree or not.
        uint32_t childCount = children[i];
        if (const Json* c = Member(e, "childCount")) childCount = uint32_t(Unsigned(*c, path + ".childCount", 0xFFFFFFFF));
        StoreU32(&elements_[base + ElementRecord::childCount.offset], childCount);
        if (const Json* rc = Member(e, "ruleCounts")) {
            if (!rc->is_array() || rc->size() > slots)
                throw SourceError(path + ".ruleCounts: at most " + std::to_string(slots) + " counts");
            // A given list may be shorter than the room in the record; the counts behind it stay
            // 0.
            for (uint32_t j = 0; j < rc->size(); j++)
                elements_[base + ElementRecord::ruleCounts + j] =
                    uint8_t(int8_t(Signed((*rc)[j], path + ".ruleCounts", -128, 127)));
        } else {
            for (uint32_t j = 0; j < slots; j++)
                elements_[base + ElementRecord::ruleCounts + j] = uint8_t(bySlot[i][j]);
        }
    }
}

// Puts the icon at the very start of the block. It has to run after WriteHeader, because an icon
// that is not given is drawn with the pot colour already stored there.
void Compiler::WriteIcon() {
    std::vector<uint8_t> icon;
    const Json* i = Member(src_, "icon");
    if (!i) {
        icon = GeneratedIcon(0x3C8C3200u, Get(block_.data(), PlantHeader::potColor));
    } else if (i->is_string()) {
        std::string file = i->get<std::string>();
        // A relative name is taken from the base directory, an absolute one is used as it is.
        if (!file.empty() && file[0] != '/') file = baseDir_ + "/" + file;
        icon = IconFromPng(file);
    } else if (const Json* b = Member(*i, "base64")) {
        if (!b->is_string()) throw SourceError("icon.base64: expected a text");
        icon = Base64Decode(b->get<std::string>(), "icon.base64");
    } else {
        throw SourceError("icon: expected the name of a PNG file or {\"base64\": ...}");
    }
    // The icon has a fixed space with other header fields behind it. A shorter one is copied as
    // far as it goes.
    if (icon.size() > PlantHeader::kIconSize) throw SourceError("icon: more than 2240 bytes");
    std::copy(icon.begin(), icon.end(), block_.begin());
}

// Overwrites bytes of the assembled file, so its offsets count from the start of the file and can
// reach into the element array. It has to come after the other writing, or its bytes would be
// replaced.
void Compiler::WriteRaw(std::vector<uint8_t>& file) {
    const Json* raw = Member(src_, "raw");
    if (!raw) return;
    for (size_t k = 0; k < Array(*raw, "raw").size(); k++) {
        const std::string path = "raw[" + std::to_string(k) + "]";
        const Json& chunk = (*raw)[k];
        const Json* at = Member(chunk, "at");
        const Json* hex = Member(chunk, "hex");
        if (!at || !hex || !hex->is_string()) throw SourceError(path + ": expected {\"at\": offset, \"hex\": \"...\"}");
        uint64_t offset = Unsigned(*at, path + ".at", 0xFFFFFFFFull);
        const std::string s = hex->get<std::string>();
        if (s.size() % 2) throw SourceError(path + ".hex: an even number of hex digits");
        // The offset is at most 32 bits and the sum is made in 64, so it cannot wrap. A chunk may
        // change bytes but not lengthen the file.
        if (offset + s.size() / 2 > file.size()) throw SourceError(path + ": runs past the end of the file");
        for (size_t i = 0; i < s.size(); i += 2) {
            char* end = nullptr;
            std::string byte = s.substr(i, 2);
            long v = std::strtol(byte.c_str(), &end, 16);
            if (*end) throw SourceError(path + ".hex: not hex");
            // Two digits make one byte: "0AFF" at 16 sets byte 16 to 0x0A and byte 17 to 0xFF.
            file[offset + i / 2] = uint8_t(v);
        }
    }
}

// Runs the phases in the order they depend on each other: measure, place, write the tables, then
// header and elements, and last the sizes, which need everything before them. Errors leave as
// exceptions, and file is filled only near the end.
void Compiler::Run(std::vector<uint8_t>* file) {
    if (!src_.is_object()) throw SourceError("the species source is a JSON object");
    // Sections not in this list are refused, so a misspelt one is not silently dropped. "comment"
    // is accepted and read by nothing.
    static const char* const topKeys[] = {"header", "icon", "curves", "placements", "ramps", "colorSets",
                                          "meshes", "models", "profiles", "kinds",  "elements", "raw", "trailing",
                                          "comment"};
    for (auto it = src_.begin(); it != src_.end(); ++it)
        if (std::none_of(std::begin(topKeys), std::end(topKeys), [&](const char* k) { return it.key() == k; }))
            throw SourceError("unknown section " + Quote(it.key()));
    CollectTables();
    PlaceTables();
    // From here on the offsets of named tables are fixed, so the order does not matter for
    // references. It does decide where inline curves and vertices go, and which table wins where
    // two fixed ones overlap.
    for (const Table& t : tables_[Curves]) WriteCurve(t);
    for (const Table& t : tables_[Placements]) WritePlacement(t);
    for (const Table& t : tables_[Ramps]) WriteRamp(t);
    for (const Table& t : tables_[ColorSets]) WriteColorSet(t);
    for (const Table& t : tables_[Meshes]) WriteMesh(t);
    for (const Table& t : tables_[Models]) WriteModel(t);
    for (const Table& t : tables_[Profiles]) WriteProfile(t);
    for (const Table& t : tables_[Kinds]) WriteKind(t);
    WriteHeader();
    WriteElements();

    const Json empty = Json::object();
    const Json& h = Member(src_, "header") ? src_["header"] : empty;
    // Taken only now, because the header and the elements can still have added inline curves.
    uint64_t blockSize = cursor_;
    if (const Json* b = Member(h, "blockSize")) {
        blockSize = Unsigned(*b, "header.blockSize", 0x7FFFFFFF);
        // A larger size than needed is allowed and leaves zeros at the end; a smaller one would
        // cut tables off.
        if (blockSize < cursor_)
            throw SourceError("header.blockSize: the tables need " + std::to_string(cursor_) + " bytes");
    }
    Reserve(blockSize, "header.blockSize");
    block_.resize(size_t(blockSize));
    WriteIcon();

    const uint32_t count = uint32_t(elements_.size() / elementSize_);
    // From here on nothing grows the block, so a pointer into it can be kept.
    uint8_t* hb = block_.data();
    Set(hb, PlantHeader::blockSize, uint32_t(blockSize));
    Set(hb, PlantHeader::elementSize, elementSize_);
    Set(hb, PlantHeader::elementCount, count);
    // A value in the header section wins over the one measured while writing, so a stored maximum
    // can be higher than this plant needs.
    auto optional = [&](const char* key, uint32_t def) {
        const Json* v = Member(h, key);
        return v ? uint32_t(Unsigned(*v, std::string("header.") + key, 0xFFFFFFFF)) : def;
    };
    Set(hb, PlantHeader::maxMeshFaces, optional("maxMeshFaces", maxFaces_));
    Set(hb, PlantHeader::maxMeshVertices, optional("maxMeshVertices", maxVertices_));
    Set(hb, PlantHeader::elementCapacity, optional("elementCapacity", count));

    // The elements follow the block directly, so blockSize is also the file offset of element 0.
    file->assign(block_.begin(), block_.end());
    file->insert(file->end(), elements_.begin(), elements_.end());
    WriteRaw(*file);
    // Bytes after the element array: no program reads them, the next save
    // drops them, but a dump keeps them.
    if (const Json* t = Member(src_, "trailing")) {
        if (!t->is_string() || t->get<std::string>().size() % 2) throw SourceError("trailing: expected hex digits");
        const std::string s = t->get<std::string>();
        for (size_t i = 0; i < s.size(); i += 2) {
            char* end = nullptr;
            std::string byte = s.substr(i, 2);
            long v = std::strtol(byte.c_str(), &end, 16);
            if (*end) throw SourceError("trailing: not hex");
            file->push_back(uint8_t(v));
        }
    }
}

// Several tables can share an offset, as when a dump gives them the same "at"; their names are
// then joined with commas. It makes sense only after PlaceTables, before which tables without a
// fixed place are all at -1.
std::map<int32_t, std::string> Compiler::TableNames() const {
    std::map<int32_t, std::string> names;
    for (const auto& list : tables_)
        for (const Table& t : list) {
            std::string& n = names[int32_t(t.at)];
            n += (n.empty() ? "" : ", ") + t.path;
        }
    return names;
}

// Adds the source name after every offset of a named table in a reason of
// the validation: "kind 0x15A0" becomes "kind 0x15A0 (kinds.leaf)".
std::string NameOffsets(const std::string& reason, const std::map<int32_t, std::string>& names) {
    std::string out;
    size_t i = 0;
    while (i < reason.size()) {
        if (reason.compare(i, 2, "0x") == 0) {
            size_t j = i + 2;
            while (j < reason.size() && std::isxdigit(uint8_t(reason[j]))) j++;
            out += reason.substr(i, j - i);
            auto it = names.find(int32_t(std::strtol(reason.substr(i + 2, j - i - 2).c_str(), nullptr, 16)));
            // Needs at least one digit: a bare "0x" would be read as 0 and could match a table
            // there.
            if (j > i + 2 && it != names.end()) out += " (" + it->second + ")";
            i = j;
        } else {
            out += reason[i++];
        }
    }
    return out;
}

}  // namespace

// On success *file is replaced and true returned; on failure *file keeps its contents and the
// reason goes to error, which may be null. Only source errors and those of the JSON library are
// caught; others, such as running out of memory, pass to the caller.
bool CompileSpecies(const Json& source, const std::string& baseDir, std::vector<uint8_t>* file, std::string* error) {
    std::vector<uint8_t> bytes;
    // Declared outside the try block because its table names are needed again if the validation
    // fails.
    Compiler compiler(source, baseDir);
    try {
        compiler.Run(&bytes);
    } catch (const SourceError& e) {
        if (error) *error = e.what();
        return false;
    } catch (const Json::exception& e) {
        if (error) *error = std::string("malformed source: ") + e.what();
        return false;
    }
    // The validator takes header block and element records separately, so the bytes are split
    // again at blockSize. Trailing bytes are left out of the check but stay in the result.
    Plant plant;
    const uint32_t blockSize = Get(bytes.data(), PlantHeader::blockSize);
    const size_t records = size_t(Get(bytes.data(), PlantHeader::elementCount)) * Get(bytes.data(), PlantHeader::elementSize);
    plant.header.assign(bytes.begin(), bytes.begin() + blockSize);
    plant.elements.assign(bytes.begin() + blockSize, bytes.begin() + blockSize + std::min(records, bytes.size() - blockSize));
    std::string reason;
    int code = ValidatePlant(plant, &reason);
    if (code != 0) {
        if (error)
            *error = "the plant does not validate (code " + std::to_string(code) +
                     "): " + NameOffsets(reason, compiler.TableNames());
        return false;
    }
    *file = std::move(bytes);
    return true;
}

}  // namespace vg
