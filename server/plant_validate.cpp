// ValidatePlant: the checks that make a loaded plant safe to simulate and
// draw without any further bounds check. Code 2 for the header and the
// tables, 6 for the element records. Tables are followed from the header's
// curves and from the kind of every element but the root (the root is never
// stepped or drawn, so its kind is never read). Each table is checked once,
// however many records share it; kinds are walked with a work list, so
// cycles of child kinds and long chains cost no recursion.
#include "server/plant_validate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/plant_file.h"

namespace vg {

namespace {

// Slack for rounding when a curve value is worked out at run time, relative to the value's size. A
// bound of 2.9999999999999 is only 1e-13 short of 3 and the slack there is about 4e-12, so
// TruncatedAtMost counts it as 3.
constexpr double kRoundingMargin = 1e-12;
// Bounds of the care values (levels, light 0 to 1, degrees C).
constexpr double kGreatestCareLevel = 1e9;
constexpr double kGreatestLight = 100;
constexpr double kGreatestTemperature = 1000;

// Each check returns true to go on, or false once Fail has stored a code, and the callers pass
// that false straight up to Run. The sets and maps remember by offset what has been checked, so
// shared tables cost one pass. It keeps a reference to the plant, which must stay alive and
// unchanged while Run works.
class Validator {
public:
    Validator(const Plant& plant, std::string* reason) : plant_(plant), reason_(reason) {}
    int Run();

private:
    // Records the first problem; always returns false.
    bool Fail(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    // Compares size with what is left after offset instead of adding the two, so no sum can
    // overflow. In a block of 4000 bytes, offset 3990 with size 16 fails because only 10 bytes are
    // left.
    bool Room(int64_t offset, uint64_t size) const {
        return offset >= 0 && uint64_t(offset) <= blockSize_ && size <= blockSize_ - uint64_t(offset);
    }
    bool Text(uint32_t offset, uint32_t size, const char* name);
    bool Header();
    bool Numbers();
    bool Tree();
    bool ElementNumbers(uint32_t i, const uint8_t* e);
    bool ElementKinds();

    bool Table(int32_t offset, const std::string& where, CurveRange* range);
    bool Curve(CurveRef ref, const std::string& where);
    bool Packed(PackedCurveRef ref, const std::string& where, CurveRange* range);
    bool IndexRange(const CurveRange& r, uint64_t count, const std::string& where, const char* what);

    bool Kind(int32_t offset, const std::string& where);
    bool Profile(int32_t offset, const std::string& where);
    bool Model(int32_t offset, const std::string& where);
    bool Mesh(int32_t offset, const std::string& where);
    bool ColorSetTable(int32_t offset, const std::string& where);
    bool Ramp(int32_t offset, const std::string& where);
    bool MixCoordinates(int32_t model, int32_t colorSet, const std::string& where);

    // Does no check of its own: Room must have accepted the offset first, and Header must have set
    // block_.
    const uint8_t* At(int32_t offset) const { return block_ + offset; }

    const Plant& plant_;
    std::string* reason_;
    int code_ = 0;
    const uint8_t* block_ = nullptr;
    uint32_t blockSize_ = 0;
    uint32_t elementSize_ = 0;
    uint32_t elementCount_ = 0;
    // These two are the header's own limits. Header holds them against the block size before Mesh
    // measures any mesh by them.
    uint32_t maxVertices_ = 0;
    uint32_t maxFaces_ = 0;

    // Holds the y range of each table that has passed, so a later reference to the same table
    // still gets its range without reading the points again.
    std::map<int32_t, CurveRange> tables_;
    std::set<int32_t> kinds_, profiles_, models_, ramps_;
    // An entry also marks the mesh as checked. Mesh writes it only at its end, and Model reads it
    // right afterwards.
    std::map<int32_t, std::vector<int32_t>> meshColorSets_;  // colour sets used by each mesh
    // The first range is u, the mix column, and the second is w, the mix row. ColorSetTable fills
    // them and MixCoordinates relies on finding them.
    std::map<int32_t, std::pair<CurveRange, CurveRange>> colorSets_;  // mix coordinate ranges
    std::set<std::pair<int32_t, int32_t>> mixChecked_;                // (model, colour set)
    // Kinds named by child rules and not yet checked, each with the text that says which rule
    // named it. Kind adds to the list and ElementKinds empties it.
    std::vector<std::pair<int32_t, std::string>> pendingKinds_;
};

// Negative offsets are printed in decimal, since -1 widened to 64 bits would otherwise show as
// sixteen F digits.
std::string Hex(int64_t v) {
    char t[24];
    if (v < 0)
        std::snprintf(t, sizeof t, "%lld", (long long)v);
    else
        std::snprintf(t, sizeof t, "0x%llX", (unsigned long long)v);
    return t;
}

bool Validator::Fail(int code, const char* fmt, ...) {
    // Once a code is set, later calls change neither the code nor the reason, so the report names
    // the first problem met.
    if (code_ != 0) return false;
    code_ = code;
    if (reason_) {
        char text[512];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        *reason_ = text;
    }
    return false;
}

// --- curves ---------------------------------------------------------------------

bool Validator::Table(int32_t offset, const std::string& where, CurveRange* range) {
    // A known table needs no second look, but its stored range must still be handed over, as
    // callers such as Ramp go on to use it.
    auto known = tables_.find(offset);
    if (known != tables_.end()) {
        if (range) *range = known->second;
        return true;
    }
    CurveRange r;
    if (!Room(offset, CurveTable::kFixedSize))
        return Fail(2, "%s: curve table %s is outside the header block", where.c_str(), Hex(offset).c_str());
    // CheckCurveTable only answers yes or no. On a no, the tests below look at the fields again
    // merely to choose the wording, and every path through this branch fails.
    if (!CheckCurveTable(block_, blockSize_, offset, &r)) {
        const uint8_t* t = At(offset);
        double n = Get(t, CurveTable::pointCount);
        double repeat = Get(t, CurveTable::repeatCount);
        // Written as !(n >= 1) so that a point count that is not a number is caught too, since
        // every comparison with NaN is false.
        if (!(n >= 1) || n != std::floor(n))
            return Fail(2, "%s: curve table %s has point count %g, not a whole number of at least 1",
                        where.c_str(), Hex(offset).c_str(), n);
        // The count is still an unchecked double. Capping it at 1e12 keeps the conversion to
        // uint64_t defined and the product with 16 free of overflow, while 1e12 points are still
        // far more than a block with a 32-bit size can hold.
        if (!Room(offset, CurveTable::kFixedSize + 16 * uint64_t(std::min(n, 1e12))))
            return Fail(2, "%s: curve table %s: its %g points run past the end of the header block",
                        where.c_str(), Hex(offset).c_str(), n);
        if (repeat != 0 && !(Get(t, CurveTable::repeatEnd) > Get(t, CurveTable::repeatStart)))
            return Fail(2, "%s: curve table %s repeats (R = %g) a window with B <= A", where.c_str(),
                        Hex(offset).c_str(), repeat);
        // The count, the room and the repeat window have been ruled out by now, so what is left is
        // a repeat field or a point that is not finite.
        return Fail(2, "%s: curve table %s holds a number that is not finite", where.c_str(),
                    Hex(offset).c_str());
    }
    tables_[offset] = r;
    if (range) *range = r;
    return true;
}

// For curves whose value is not used as an index here: the table has to pass, but its y range is
// not asked for.
bool Validator::Curve(CurveRef ref, const std::string& where) {
    if (!Table(ref.table, where, nullptr)) return false;
    if (ref.divisor == 0) return Fail(2, "%s: x divisor is 0", where.c_str());
    if (!std::isfinite(ref.divisor) || !std::isfinite(ref.factor))
        return Fail(2, "%s: x divisor or y factor is not finite", where.c_str());
    return true;
}

bool Validator::Packed(PackedCurveRef ref, const std::string& where, CurveRange* range) {
    CurveRange y;
    if (!Table(ref.table, where, &y)) return false;
    if (ref.divisor == 0) return Fail(2, "%s: x divisor is 0", where.c_str());
    if (range) *range = CurveRange{y.lo * double(ref.factor), y.hi * double(ref.factor)};
    return true;
}

// A truncated curve value used as an index into count entries: from 0 to
// count - 1 for every input.
bool Validator::IndexRange(const CurveRange& r, uint64_t count, const std::string& where, const char* what) {
    // The test is on truncated values, so with count 4 the range -0.5 to 3.9 passes as indices 0
    // to 3. A top of exactly 4 fails, and so does one that falls short of 4 by less than the
    // rounding margin.
    if (TruncatedAtLeast(r.lo) < 0 || TruncatedAtMost(r.hi) >= int64_t(count))
        return Fail(2, "%s: values %g to %g leave the %s 0 to %lld", where.c_str(), r.lo, r.hi, what,
                    (long long)count - 1);
    return true;
}

// --- header ------------------------------------------------------------------------

bool Validator::Text(uint32_t offset, uint32_t size, const char* name) {
    // One zero anywhere in the field is enough, as a reader stops there. The field itself must lie
    // in the fixed header, whose length Header has checked before calling this.
    for (uint32_t i = 0; i < size; i++)
        if (block_[offset + i] == 0) return true;
    return Fail(2, "%s has no terminating zero inside its %u bytes", name, size);
}

bool Validator::Header() {
    const std::vector<uint8_t>& h = plant_.header;
    // Has to come before the first Get, which would otherwise read past a short buffer. Nothing
    // about the vector's length is taken for granted, as ValidatePlant can also be called on a
    // plant that ReadPlant did not load.
    if (h.size() < PlantHeader::kFixedSize)
        return Fail(2, "header block is %llu bytes, shorter than 3568", (unsigned long long)h.size());
    block_ = h.data();
    blockSize_ = Get(block_, PlantHeader::blockSize);
    elementSize_ = Get(block_, PlantHeader::elementSize);
    elementCount_ = Get(block_, PlantHeader::elementCount);
    maxVertices_ = Get(block_, PlantHeader::maxMeshVertices);
    maxFaces_ = Get(block_, PlantHeader::maxMeshFaces);
    if (blockSize_ < PlantHeader::kFixedSize) return Fail(2, "blockSize %u is below 3568", blockSize_);
    // blockSize_ is the limit Room works with, so it must equal the buffer's true length. A larger
    // value would let offsets past the buffer through.
    if (blockSize_ != h.size())
        return Fail(2, "blockSize %u differs from the %llu bytes of the header block", blockSize_,
                    (unsigned long long)h.size());
    // Tree and Kind subtract kFixedSize from elementSize_ to get the number of ruleCounts. Without
    // this test that unsigned difference could wrap to a huge number.
    if (elementSize_ < ElementRecord::kFixedSize) return Fail(2, "elementSize %u is below 0x130", elementSize_);
    // Tree reads record 0 without asking and counts down from elementCount_ - 1, which would wrap
    // for an empty array.
    if (elementCount_ == 0) return Fail(2, "elementCount is 0: there is no root element");
    if (Get(block_, PlantHeader::tickSeconds) == 0) return Fail(2, "tickSeconds is 0");
    double pixelScaleFactor = Get(block_, PlantHeader::pixelScaleFactor);
    if (pixelScaleFactor == 0 || !std::isfinite(pixelScaleFactor))
        return Fail(2, "pixelScaleFactor is %g; the renderer divides by it", pixelScaleFactor);
    if (!Numbers()) return false;
    // No mesh can have more vertices or corners than fit into the block
    // (4 bytes a corner), nor more faces (12 bytes at least); the renderer
    // sizes its buffers by these two.
    if (maxVertices_ > blockSize_ / 4)
        return Fail(2, "maxMeshVertices %u cannot fit into a header block of %u bytes", maxVertices_, blockSize_);
    if (maxFaces_ > blockSize_ / 8)
        return Fail(2, "maxMeshFaces %u cannot fit into a header block of %u bytes", maxFaces_, blockSize_);

    if (!Text(PlantHeader::plantName, PlantHeader::plantNameSize, "plantName") ||
        !Text(PlantHeader::careTips, PlantHeader::careTipsSize, "careTips") ||
        !Text(PlantHeader::potLabel, PlantHeader::potLabelSize, "potLabel") ||
        !Text(PlantHeader::saucerLabel, PlantHeader::saucerLabelSize, "saucerLabel"))
        return false;

    // Field and name are kept side by side so that a failure can say which curve is at fault. A
    // curve added to the header needs a line here, or its table is never checked.
    const std::pair<Field<CurveRef>, const char*> curves[] = {
        {PlantHeader::waterUseByCount, "waterUseByCount"},
        {PlantHeader::waterUseByTemperature, "waterUseByTemperature"},
        {PlantHeader::fertilizerUseByCount, "fertilizerUseByCount"},
        {PlantHeader::useBySeason, "useBySeason"},
        {PlantHeader::growthByTemperature, "growthByTemperature"},
        {PlantHeader::growthByLight, "growthByLight"},
        {PlantHeader::waterContentByLevel, "waterContentByLevel"},
        {PlantHeader::nutrientContentByLevel, "nutrientContentByLevel"},
    };
    for (const auto& c : curves)
        if (!Curve(Get(block_, c.first), std::string("header ") + c.second)) return false;
    return true;
}

// The header's numbers that are multiplied with the screen size and turned
// into pixels, or added to every colour's lightness: finite, and within
// ranges that no working plant leaves.
bool Validator::Numbers() {
    // Both limits are inclusive: a value equal to least or greatest passes.
    struct Bounded {
        Field<double> field;
        const char* name;
        double least, greatest;
    };
    namespace H = PlantHeader;
    const double place = H::kGreatestPlacement, limit = H::kGreatestSizeLimit, light = H::kGreatestBrightness;
    const Bounded numbers[] = {
        {H::sizeScale, "sizeScale", H::kLeastSizeScale, H::kGreatestSizeScale},
        {H::anchorX, "anchorX", -place, place},
        {H::anchorY, "anchorY", -place, place},
        {H::placeLeft, "placeLeft", -place, place},
        {H::placeTop, "placeTop", -place, place},
        {H::placeRight, "placeRight", -place, place},
        {H::placeBottom, "placeBottom", -place, place},
        {H::minWidth, "minWidth", 0, limit},
        {H::maxWidth, "maxWidth", 0, limit},
        {H::minHeight, "minHeight", 0, limit},
        {H::maxHeight, "maxHeight", 0, limit},
        {H::brightness, "brightness", -light, light},
        // Care: the pot's levels fall without a floor while nobody waters,
        // so only what no plant reaches in centuries is refused.
        {H::waterLevel, "waterLevel", -kGreatestCareLevel, kGreatestCareLevel},
        {H::fertilizerLevel, "fertilizerLevel", -kGreatestCareLevel, kGreatestCareLevel},
        {H::idealWater, "idealWater", -kGreatestCareLevel, kGreatestCareLevel},
        {H::idealFertilizer, "idealFertilizer", -kGreatestCareLevel, kGreatestCareLevel},
        {H::light, "light", -kGreatestLight, kGreatestLight},
        {H::idealLight, "idealLight", -kGreatestLight, kGreatestLight},
        {H::temperature, "temperature", -kGreatestTemperature, kGreatestTemperature},
        {H::idealTemperature, "idealTemperature", -kGreatestTemperature, kGreatestTemperature},
    };
    for (const Bounded& b : numbers) {
        double v = Get(block_, b.field);
        // Finiteness has to be tested apart from the range: NaN is neither below least nor above
        // greatest, so the range test alone would let it through.
        if (!std::isfinite(v)) return Fail(2, "%s is %g, not a finite number", b.name, v);
        if (v < b.least || v > b.greatest)
            return Fail(2, "%s is %g, outside %g to %g", b.name, v, b.least, b.greatest);
    }
    // Only finiteness is asked of the three components; no range is set for them.
    Vec3 d = Get(block_, H::lightDirection);
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
        return Fail(2, "lightDirection (%g, %g, %g) is not finite", d.x, d.y, d.z);
    return true;
}

// --- element tree ---------------------------------------------------------------

bool Validator::Tree() {
    const uint64_t arraySize = uint64_t(elementCount_) * elementSize_;
    // More bytes than the records need are accepted, because ReadPlant allocates one spare record
    // after them. The product is 64 bits wide so that large counts cannot wrap to a small size.
    if (plant_.elements.size() < arraySize)
        return Fail(6, "the element array holds %llu bytes, less than %u records of %u bytes",
                    (unsigned long long)plant_.elements.size(), elementCount_, elementSize_);
    const uint8_t* e0 = plant_.elements.data();
    auto record = [&](uint32_t i) { return e0 + size_t(i) * elementSize_; };
    // The bytes of a record after its fixed fields are its ruleCounts, one byte for each slot. A
    // record of 0x138 bytes has 0x138 - 0x130 = 8 slots; one of exactly 0x130 has none, and then
    // any element besides the root fails the slot test below.
    const uint32_t slots = elementSize_ - ElementRecord::kFixedSize;

    for (uint32_t i = 0; i < elementCount_; i++)
        if (!ElementNumbers(i, record(i))) return false;

    if (Get(record(0), ElementRecord::parent) != -1)
        return Fail(6, "element 0 (the root) has parent %d, not -1", Get(record(0), ElementRecord::parent));

    std::vector<uint32_t> children(elementCount_, 0);
    std::vector<uint32_t> firstChild(elementCount_, UINT32_MAX), nextSibling(elementCount_, UINT32_MAX);
    // Goes from the last element to the first because each child is put at the front of its
    // parent's list. If 1 and 3 are children of 0, element 3 goes in first and 1 in front of it,
    // so the list reads 1, 3. With the root alone the loop does not run.
    for (uint32_t i = elementCount_ - 1; i >= 1; i--) {
        const uint8_t* e = record(i);
        int32_t parent = Get(e, ElementRecord::parent);
        // A parent with a smaller index rules out cycles and means that every chain of parents
        // ends at element 0. The walk below depends on it: starting at the root, it reaches each
        // element once.
        if (parent < 0 || uint32_t(parent) >= i)
            return Fail(6, "element %u: parent %d is not an earlier element", i, parent);
        if (Get(e, ElementRecord::stage) == -1.0)
            return Fail(6, "element %u: stage is -1, the mark of an element being removed", i);
        uint32_t slot = Get(e, ElementRecord::slot);
        if (slot >= slots)
            return Fail(6, "element %u: slot %u has no entry in ruleCounts (%u entries)", i, slot, slots);
        children[parent]++;
        nextSibling[i] = firstChild[parent];
        firstChild[parent] = i;
    }

    // Preorder numbers and subtree ends: a is an ancestor of b exactly when
    // pre[a] < pre[b] < end[a].
    std::vector<uint32_t> pre(elementCount_), end(elementCount_);
    {
        // Each element is met twice on the stack: first it gets its number and its children are
        // pushed on top, then, when they are done, its end is set. With 1 and 2 under 0, and 3
        // under 1, the numbers are 0:0, 2:1, 1:2 and 3:3, with end[1] = 4 and end[2] = 2. So 1 is
        // an ancestor of 3 (2 < 3 < 4), and 2 is not.
        std::vector<uint32_t> stack{0};
        uint32_t counter = 0;
        std::vector<bool> opened(elementCount_, false);
        while (!stack.empty()) {
            uint32_t n = stack.back();
            if (!opened[n]) {
                opened[n] = true;
                pre[n] = counter++;
                for (uint32_t c = firstChild[n]; c != UINT32_MAX; c = nextSibling[c]) stack.push_back(c);
            } else {
                stack.pop_back();
                end[n] = counter;
            }
        }
    }
    // The index comes straight from a record, so its range is tested before it is used. Both
    // comparisons are strict, so an element is not its own ancestor, and -1 is refused.
    auto isAncestor = [&](int32_t a, uint32_t b) {
        return a >= 0 && uint32_t(a) < elementCount_ && pre[a] < pre[b] && pre[b] < end[a];
    };

    // One row of slots bytes for each element, laid end to end. The counters are bytes on purpose,
    // to wrap like the stored ones: 300 children in one slot count as 300 - 256 = 44 on both
    // sides.
    std::vector<uint8_t> slotCounts(size_t(elementCount_) * slots, 0);
    // Starts at 1 because the root has no ancestors its two references could name. Parent and slot
    // can index slotCounts without a test, as the loop over the parents has already accepted them.
    for (uint32_t i = 1; i < elementCount_; i++) {
        const uint8_t* e = record(i);
        int32_t frameRef = Get(e, ElementRecord::frameRef);
        int32_t axisRef = Get(e, ElementRecord::axisRef);
        if (!isAncestor(frameRef, i))
            return Fail(6, "element %u: frameRef %d is not one of its ancestors", i, frameRef);
        if (!isAncestor(axisRef, i))
            return Fail(6, "element %u: axisRef %d is not one of its ancestors", i, axisRef);
        uint32_t parent = uint32_t(Get(e, ElementRecord::parent));
        slotCounts[size_t(parent) * slots + Get(e, ElementRecord::slot)]++;
    }
    // The root is included here: its childCount and ruleCounts must agree with its children like
    // those of any other element.
    for (uint32_t i = 0; i < elementCount_; i++) {
        const uint8_t* e = record(i);
        if (Get(e, ElementRecord::childCount) != children[i])
            return Fail(6, "element %u: childCount %u, but %u elements name it as parent", i,
                        Get(e, ElementRecord::childCount), children[i]);
        // ruleCounts are signed bytes and wrap as the counts do.
        for (uint32_t j = 0; j < slots; j++) {
            uint8_t stored = uint8_t(Get(e, ElementRecord::ruleCount(j)));
            if (stored != slotCounts[size_t(i) * slots + j])
                return Fail(6, "element %u: ruleCounts[%u] is %d, but %u children have slot %u", i, j,
                            int8_t(stored), slotCounts[size_t(i) * slots + j], j);
        }
    }
    return true;
}

// Every double of a record, from stage to position, is a finite number.
bool Validator::ElementNumbers(uint32_t i, const uint8_t* e) {
    // Each run gives byte offsets inside the record, from first up to but not including end, and
    // is walked in steps of 8 bytes, the size of a double.
    for (const ElementRecord::DoubleRun& run : ElementRecord::kDoubleRuns) {
        for (uint32_t at = run.first; at < run.end; at += 8) {
            double v = LoadF64(e + at);
            if (!std::isfinite(v))
                return Fail(6, "element %u: the number at 0x%03X is %g, not finite", i, at, v);
        }
    }
    return true;
}

bool Validator::ElementKinds() {
    const uint8_t* e0 = plant_.elements.data();
    for (uint32_t i = 1; i < elementCount_; i++) {
        const uint8_t* e = e0 + size_t(i) * elementSize_;
        int32_t kind = Get(e, ElementRecord::kind);
        // Kind makes the same test but fails with code 2. Made here first, it gives code 6,
        // because the bad offset stands in an element record.
        if (!Room(kind, ElementKind::kFixedSize))
            return Fail(6, "element %u: kind %s leaves no room for an ElementKind in the header block", i,
                        Hex(kind).c_str());
        if (!Kind(kind, "element " + std::to_string(i) + ": kind " + Hex(kind))) return false;
    }
    // Every kind an element can come to have.
    while (!pendingKinds_.empty()) {
        // The entry is copied out before it is popped, and not held by reference, because Kind may
        // push new entries and make the vector move its storage. The loop ends because an offset
        // already in kinds_ returns at once and adds nothing.
        auto next = pendingKinds_.back();
        pendingKinds_.pop_back();
        if (!Kind(next.first, next.second)) return false;
    }
    // Slots of children name rules of their parent's kind (the root's kind
    // is never read, so its children are not checked).
    for (uint32_t i = 1; i < elementCount_; i++) {
        const uint8_t* e = e0 + size_t(i) * elementSize_;
        int32_t parent = Get(e, ElementRecord::parent);
        if (parent == 0) continue;
        const uint8_t* p = e0 + size_t(parent) * elementSize_;
        // Runs only after all kinds have passed, so the parent's kind can be read without another
        // Room test.
        uint32_t rules = Get(At(Get(p, ElementRecord::kind)), ElementKind::ruleCount);
        // Stricter than the slot test in Tree, which knows only the size of the record. With 8
        // ruleCounts and a parent kind of 3 rules, slot 5 passes there and fails here.
        if (Get(e, ElementRecord::slot) >= rules)
            return Fail(6, "element %u: slot %u, but the kind of its parent %d has %u rules", i,
                        Get(e, ElementRecord::slot), parent, rules);
    }
    return true;
}

// --- species tables ---------------------------------------------------------------

bool Validator::Kind(int32_t offset, const std::string& where) {
    // The offset is noted before the checks, not after them. A kind that names itself as a child
    // then counts as known and is not queued again. A kind that fails stays noted too, which does
    // no harm, as the first failure ends the run.
    if (!kinds_.insert(offset).second) return true;
    if (!Room(offset, ElementKind::kFixedSize))
        return Fail(2, "%s: ElementKind %s leaves too little room in the header block", where.c_str(),
                    Hex(offset).c_str());
    const uint8_t* k = At(offset);
    uint32_t ruleCount = Get(k, ElementKind::ruleCount);
    // Each rule needs its own ruleCounts byte in the parent's record, so a kind may not have more
    // rules than a record has slots.
    if (ruleCount > elementSize_ - ElementRecord::kFixedSize)
        return Fail(2, "%s: ruleCount %u exceeds the %u ruleCounts of an element record", where.c_str(), ruleCount,
                    elementSize_ - ElementRecord::kFixedSize);
    // The rules follow the fixed fields directly and their number is known only now, so room is
    // tested a second time, with the full size worked out in 64 bits.
    if (!Room(offset, ElementKind::kFixedSize + uint64_t(ChildRule::kSize) * ruleCount))
        return Fail(2, "%s: its %u rules run past the end of the header block", where.c_str(), ruleCount);

    // From here on messages name the kind by its offset and not by the element that led here,
    // since many elements may share it.
    std::string self = "kind " + Hex(offset);
    if (!Profile(Get(k, ElementKind::profile), self + " profile") ||
        !Curve(Get(k, ElementKind::sizeXByStage), self + " sizeXByStage") ||
        !Curve(Get(k, ElementKind::sizeYByStage), self + " sizeYByStage") ||
        !Curve(Get(k, ElementKind::sizeZByStage), self + " sizeZByStage"))
        return false;
    for (uint32_t j = 0; j < ruleCount; j++) {
        const uint8_t* rule = k + ElementKind::rules + ChildRule::kSize * j;
        std::string at = self + " rules[" + std::to_string(j) + "]";
        if (!Curve(Get(rule, ChildRule::birthByParentStage), at + " birthByParentStage")) return false;
        int32_t placement = Get(rule, ChildRule::placement);
        if (!Room(placement, Placement::kSize))
            return Fail(2, "%s: placement %s leaves too little room for a Placement", at.c_str(),
                        Hex(placement).c_str());
        int32_t child = Get(rule, ChildRule::childKind);
        // Child kinds are put on the list and not checked by a call from here, so a long chain of
        // kinds cannot exhaust the stack. The offset is still raw at this point; Kind tests it
        // when its turn comes.
        if (kinds_.count(child) == 0) pendingKinds_.emplace_back(child, at + " childKind");
    }
    return true;
}

bool Validator::Profile(int32_t offset, const std::string& where) {
    if (!profiles_.insert(offset).second) return true;
    if (!Room(offset, KindProfile::kSize))
        return Fail(2, "%s: KindProfile %s leaves too little room in the header block", where.c_str(),
                    Hex(offset).c_str());
    const uint8_t* d = At(offset);
    // As with the header's curves, a curve missing from this list would go unchecked. The list
    // holds only curves that need no index range, so Curve is enough for each.
    const std::pair<Field<CurveRef>, const char*> curves[] = {
        {KindProfile::twistByStage, "twistByStage"},
        {KindProfile::sizeByWater, "sizeByWater"},
        {KindProfile::droopByWater, "droopByWater"},
        {KindProfile::wiltBySeason, "wiltBySeason"},
        {KindProfile::wiltByWater, "wiltByWater"},
        {KindProfile::nutrientWiltByNutrient, "nutrientWiltByNutrient"},
        {KindProfile::wiltByStage, "wiltByStage"},
        {KindProfile::birthBySeason, "birthBySeason"},
        {KindProfile::birthByPlantAge, "birthByPlantAge"},
        {KindProfile::birthByParentWater, "birthByParentWater"},
        {KindProfile::birthByGrowth, "birthByGrowth"},
        {KindProfile::childLimitByGrowth, "childLimitByGrowth"},
        {KindProfile::growthByWater, "growthByWater"},
        {KindProfile::growthByNutrient, "growthByNutrient"},
        {KindProfile::rateByStage, "rateByStage"},
        {KindProfile::growthBySeason, "growthBySeason"},
    };
    std::string self = "profile " + Hex(offset);
    for (const auto& c : curves)
        if (!Curve(Get(d, c.first), self + " " + c.second)) return false;
    // The drawing side hangs on this one reference: from the model the walk goes on to meshes,
    // colour sets and ramps.
    return Model(Get(d, KindProfile::drawingModel), self + " drawingModel");
}

bool Validator::Model(int32_t offset, const std::string& where) {
    if (!models_.insert(offset).second) return true;
    if (!Room(offset, DrawingModel::kFixedSize))
        return Fail(2, "%s: DrawingModel %s leaves too little room in the header block", where.c_str(),
                    Hex(offset).c_str());
    const uint8_t* m = At(offset);
    const uint32_t columns = Get(m, DrawingModel::meshColumns);
    // Such a model passes whatever its other fields hold, so code that draws must look at
    // meshColumns before it reads anything else.
    if (columns == 0) return true;  // not drawn: nothing else is read
    const uint32_t rows = Get(m, DrawingModel::meshRows);
    std::string self = "model " + Hex(offset);
    if (rows == 0) return Fail(2, "%s: meshColumns %u but meshRows 0", self.c_str(), columns);
    if (!Room(offset, DrawingModel::kFixedSize + 4 * uint64_t(columns) * rows))
        return Fail(2, "%s: its %u x %u meshes run past the end of the header block", self.c_str(), columns, rows);

    // The chain below depends on its order: Packed fills a range and IndexRange reads it in the
    // next step, and || stops at the first failure, so a range that was never filled is not read.
    CurveRange columnRange, rowRange;
    if (!Packed(Get(m, DrawingModel::meshColumnByStage), self + " meshColumnByStage", &columnRange) ||
        !IndexRange(columnRange, columns, self + " meshColumnByStage", "mesh columns") ||
        !Packed(Get(m, DrawingModel::meshRowByWater), self + " meshRowByWater", &rowRange) ||
        !IndexRange(rowRange, rows, self + " meshRowByWater", "mesh rows") ||
        !Packed(Get(m, DrawingModel::shadeByLight), self + " shadeByLight", nullptr) ||
        !Packed(Get(m, DrawingModel::edgeLightBySize), self + " edgeLightBySize", nullptr))
        return false;

    // Only the meshes the two curves can reach are followed, and the first
    // row and column always: an input that is not a number (a stage grown
    // past the range of doubles) gives a value that truncates to 0.
    const int64_t c0 = 0, c1 = TruncatedAtMost(columnRange.hi);
    const int64_t r0 = 0, r1 = TruncatedAtMost(rowRange.hi);
    for (int64_t r = r0; r <= r1; r++) {
        for (int64_t c = c0; c <= c1; c++) {
            // Meshes are stored row by row as 4-byte offsets. With 4 columns, row 1 and column 2
            // give entry 1 * 4 + 2 = 6, which lies 24 bytes into the table.
            int32_t mesh = Get(m, Field<int32_t>{uint32_t(DrawingModel::meshes + 4 * (r * columns + c))});
            std::string at = self + " meshes[" + std::to_string(r * columns + c) + "]";
            if (!Mesh(mesh, at)) return false;
            // Comes after Mesh, which has just listed the mesh's colour sets. It is repeated for
            // each model because the mix grid belongs to the model while the coordinates belong to
            // the colour set, so a set that suits one model may not suit another.
            for (int32_t colorSet : meshColorSets_[mesh])
                if (!MixCoordinates(offset, colorSet, at + " colorSet " + Hex(colorSet))) return false;
        }
    }
    return true;
}

bool Validator::Mesh(int32_t offset, const std::string& where) {
    // Looks the offset up without inserting it, because the entry also carries the list of colour
    // sets and is written only when the mesh has passed.
    if (meshColorSets_.count(offset)) return true;
    if (!Room(offset, DrawingMesh::kFixedSize))
        return Fail(2, "%s: DrawingMesh %s leaves too little room in the header block", where.c_str(),
                    Hex(offset).c_str());
    const uint8_t* mesh = At(offset);
    const std::string self = "mesh " + Hex(offset);
    const uint32_t unit = Get(mesh, DrawingMesh::unit);
    const uint32_t vertexCount = Get(mesh, DrawingMesh::vertexCount);
    const int32_t vertices = Get(mesh, DrawingMesh::vertices);
    const uint32_t faceCount = Get(mesh, DrawingMesh::faceCount);
    if (unit == 0) return Fail(2, "%s: unit is 0", self.c_str());
    if (vertexCount > maxVertices_)
        return Fail(2, "%s: vertexCount %u exceeds maxMeshVertices %u", self.c_str(), vertexCount, maxVertices_);
    if (faceCount > maxFaces_)
        return Fail(2, "%s: faceCount %u exceeds maxMeshFaces %u", self.c_str(), faceCount, maxFaces_);
    // A mesh without vertices may hold any offset, as nothing is read through it. Should it have
    // faces all the same, their corners fail below, since no vertex number is below 0.
    if (vertexCount > 0 && !Room(vertices, uint64_t(DrawingMesh::kVertexSize) * vertexCount))
        return Fail(2, "%s: vertices %s: %u vertices leave the header block", self.c_str(), Hex(vertices).c_str(),
                    vertexCount);

    std::set<int32_t> colorSets;
    // Faces differ in length, so they can be found only by walking from one to the next. The
    // position is kept in 64 bits so that it cannot wrap back into the block.
    uint64_t at = uint64_t(offset) + DrawingMesh::faces;
    for (uint32_t f = 0; f < faceCount; f++) {
        // Room is tested twice for each face: here for the fixed part, so that cornerCount can be
        // read, and again below for the whole face once the number of corners is known.
        if (!Room(int64_t(at), MeshFace::kFixedSize))
            return Fail(2, "%s: face %u runs past the end of the header block", self.c_str(), f);
        const uint8_t* face = block_ + at;
        const uint32_t corners = Get(face, MeshFace::cornerCount);
        if (corners == 0) return Fail(2, "%s: face %u has no corners", self.c_str(), f);
        // The limit on vertices holds for corners as well, although a face could name one vertex
        // several times.
        if (corners > maxVertices_)
            return Fail(2, "%s: face %u has %u corners, more than maxMeshVertices %u", self.c_str(), f, corners,
                        maxVertices_);
        if (!Room(int64_t(at), MeshFace::Size(corners)))
            return Fail(2, "%s: face %u runs past the end of the header block", self.c_str(), f);
        for (uint32_t k = 0; k < corners; k++) {
            uint32_t corner = LoadU32(face + MeshFace::corners + 4 * k);
            // Vertex numbers count from 0, so in a mesh of 8 vertices 7 is the last one accepted.
            if (MeshFace::CornerVertex(corner) >= vertexCount)
                return Fail(2, "%s: face %u corner %u names vertex %u of %u", self.c_str(), f, k,
                            MeshFace::CornerVertex(corner), vertexCount);
        }
        int32_t colorSet = Get(face, MeshFace::colorSet);
        // Many faces tend to share a colour set. The insert succeeds only for the first of them,
        // so the set is followed, and its message text built, once for each mesh.
        if (colorSets.insert(colorSet).second &&
            !ColorSetTable(colorSet, self + " face " + std::to_string(f) + " colorSet"))
            return false;
        at += MeshFace::Size(corners);
    }
    // Copied out of a std::set, so the list is free of duplicates and in ascending order of
    // offset.
    meshColorSets_[offset].assign(colorSets.begin(), colorSets.end());
    return true;
}

bool Validator::ColorSetTable(int32_t offset, const std::string& where) {
    if (colorSets_.count(offset)) return true;
    if (!Room(offset, ColorSet::kSize))
        return Fail(2, "%s: ColorSet %s leaves too little room in the header block", where.c_str(),
                    Hex(offset).c_str());
    const uint8_t* set = At(offset);
    const std::string self = "colour set " + Hex(offset);
    for (uint32_t k = 0; k < ColorSet::kRampCount; k++)
        if (!Ramp(Get(set, ColorSet::ramp(k)), self + " ramps[" + std::to_string(k) + "]")) return false;
    CurveRange u, w;
    if (!Packed(Get(set, ColorSet::mixColumnByWater), self + " mixColumnByWater", &u) ||
        !Packed(Get(set, ColorSet::mixRowByNutrient), self + " mixRowByNutrient", &w))
        return false;
    // Tested before truncation, unlike the mesh indices: -0.25 would truncate to 0 but is refused
    // here. The upper ends cannot be judged yet, as they depend on the grid of the model;
    // MixCoordinates does that.
    if (u.lo < 0 || w.lo < 0)
        return Fail(2, "%s: mix coordinates reach below 0 (u from %g, w from %g)", self.c_str(), u.lo, w.lo);
    colorSets_[offset] = {u, w};
    return true;
}

bool Validator::Ramp(int32_t offset, const std::string& where) {
    if (!ramps_.insert(offset).second) return true;
    if (!Room(offset, ColorRamp::kFixedSize))
        return Fail(2, "%s: ColorRamp %s leaves too little room in the header block", where.c_str(),
                    Hex(offset).c_str());
    const uint8_t* ramp = At(offset);
    const std::string self = "ramp " + Hex(offset);
    const uint32_t entries = Get(ramp, ColorRamp::entryCount);
    // Must come before the range test, whose message and upper bound use entries - 1, which would
    // wrap for 0.
    if (entries == 0) return Fail(2, "%s: entryCount is 0", self.c_str());
    if (!Room(offset, ColorRamp::kFixedSize + 4 * uint64_t(entries)))
        return Fail(2, "%s: its %u entries run past the end of the header block", self.c_str(), entries);
    CurveRange index;
    if (!Packed(Get(ramp, ColorRamp::indexByStage), self + " indexByStage", &index)) return false;
    if (index.lo < 0 || TruncatedAtMost(index.hi) >= int64_t(entries))
        return Fail(2, "%s indexByStage: values %g to %g leave the entries 0 to %u", self.c_str(), index.lo, index.hi,
                    entries - 1);
    // Entries e and e + 1 are read for every reachable index e, and entry 0
    // for an index that is not a number.
    const uint32_t e0 = 0;
    // With 5 entries and a greatest index of 2.3, entries 0 to 3 are checked: 2 is the last index
    // reached and 3 its neighbour. With a greatest index of 4 the neighbour would be 5, so the
    // minimum stops at 4, the last entry.
    const uint32_t e1 = uint32_t(std::min<int64_t>(TruncatedAtMost(index.hi) + 1, entries - 1));
    for (uint32_t e = e0; e <= e1; e++) {
        int32_t entry = Get(ramp, ColorRamp::entry(e));
        // Entries beyond e1 are not looked at, so an unused entry with a bad offset does not make
        // the ramp fail.
        if (!Room(entry, ColorEntry::kSize))
            return Fail(2, "%s entries[%u]: ColorEntry %s is outside the header block", self.c_str(), e,
                        Hex(entry).c_str());
        // A colour slot may lie past the fixed fields, among the tables, as
        // long as it is inside the header block.
        uint8_t weight = block_[entry];
        // The first byte of an entry has two uses. From kSlotBase upwards it names a colour slot,
        // so kSlotBase + 2 means slot 2, whose 4 bytes must lie in the block. A smaller value
        // names no slot and needs no further test.
        if (weight >= ColorEntry::kSlotBase && !Room(PlantHeader::ColorSlot(weight - ColorEntry::kSlotBase), 4))
            return Fail(2, "%s entries[%u]: colour slot %u lies past the end of the header block", self.c_str(), e,
                        weight - ColorEntry::kSlotBase);
    }
    return true;
}

// The mix weights read the grid at (trunc w, trunc u) and the neighbours at
// +1 in both directions. u may reach the last column (its right neighbour is
// then read with weight 0); every value read lies in the header block.
bool Validator::MixCoordinates(int32_t model, int32_t colorSet, const std::string& where) {
    // The pair is the key, because neither the model nor the colour set alone decides the result.
    if (!mixChecked_.insert({model, colorSet}).second) return true;
    const uint8_t* m = At(model);
    const uint64_t mixColumns = Get(m, DrawingModel::mixColumns);
    // Relies on ColorSetTable having stored this colour set. The [] operator would not complain
    // about a missing one but quietly add an empty pair.
    const CurveRange u = colorSets_[colorSet].first;
    const CurveRange w = colorSets_[colorSet].second;
    // The zero test comes first, since mixColumns - 1 would wrap. u is compared without
    // truncation: with 4 columns 3.0 passes, but 3.2 would give weight to a column 4 that does not
    // exist.
    if (mixColumns == 0 || u.hi > double(mixColumns - 1))
        return Fail(2, "%s: mixColumnByWater reaches %g, past the last of the %llu mix columns", where.c_str(), u.hi,
                    (unsigned long long)mixColumns);
    // Where the grid starts depends on the size of the mesh table, so both mesh dimensions go into
    // its offset.
    const uint64_t gridStart = uint64_t(model) + DrawingModel::mixGrid(Get(m, DrawingModel::meshColumns),
                                                                       Get(m, DrawingModel::meshRows));
    // A rough limit that keeps the whole-number arithmetic below from overflowing when w is huge.
    // A block of 4000 bytes with 4 columns gives 4000 / 4 / 4 + 2 = 252 rows. The 2 extra rows
    // leave the close cases to the exact test.
    const double rowsInBlock = double(blockSize_) / 4.0 / double(mixColumns) + 2;
    if (w.hi > rowsInBlock)
        return Fail(2, "%s: mixRowByNutrient reaches %g, past the end of the mix grid", where.c_str(), w.hi);
    // The index of the farthest value read: one row below and one column to the right of the
    // greatest coordinates. With 4 columns, u up to 3 and w up to 1.5 it is (1 + 1) * 4 + 3 + 1 =
    // 12, so 13 values or 52 bytes must fit.
    const uint64_t lastValue = uint64_t(TruncatedAtMost(w.hi) + 1) * mixColumns + uint64_t(TruncatedAtMost(u.hi)) + 1;
    if (!Room(int64_t(gridStart), 4 * (lastValue + 1)))
        return Fail(2, "%s: mix coordinates up to (%g, %g) read past the end of the header block", where.c_str(),
                    u.hi, w.hi);
    return true;
}

int Validator::Run() {
    // The order matters: Tree needs the sizes and counts that Header has checked, and ElementKinds
    // follows parent indices that Tree has checked. A step returns false only through Fail, so
    // code_ is not 0 when it is returned.
    if (!Header() || !Tree() || !ElementKinds()) return code_;
    return 0;
}

}  // namespace

// Works on a bare block and words no reason, so it can be used without a Validator. yRange is
// written only on success and may be null.
bool CheckCurveTable(const uint8_t* block, uint32_t blockSize, int32_t offset, CurveRange* yRange) {
    if (offset < 0 || uint64_t(offset) + CurveTable::kFixedSize > blockSize) return false;
    const uint8_t* t = block + offset;
    const double n = Get(t, CurveTable::pointCount);
    const double repeat = Get(t, CurveTable::repeatCount);
    const double start = Get(t, CurveTable::repeatStart);
    const double end = Get(t, CurveTable::repeatEnd);
    // The number of whole 16-byte points that fit behind the table's fixed part; 100 bytes left
    // give 6. The line above has made sure that the subtraction cannot go below zero.
    const double room = double((blockSize - uint64_t(offset) - CurveTable::kFixedSize) / 16);
    // An infinite count equals its own floor and gets past the first two tests, but it is larger
    // than room. What passes is a whole number from 1 to room, so the cast to uint32_t below is
    // exact.
    if (!(n >= 1) || n != std::floor(n) || n > room) return false;
    if (!std::isfinite(repeat) || !std::isfinite(start) || !std::isfinite(end)) return false;
    // The repeat window matters only when the table repeats; with a repeat count of 0 its ends
    // need only be finite.
    if (repeat != 0 && !(end > start)) return false;
    const uint32_t points = uint32_t(n);
    // Starts as an inverted range so that the first point sets both ends. There is at least one
    // point, so lo is never above hi on return.
    CurveRange r{HUGE_VAL, -HUGE_VAL};
    for (uint32_t i = 0; i < points; i++) {
        double x = Get(t, CurveTable::pointX(i));
        double y = Get(t, CurveTable::pointY(i));
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        r.lo = std::min(r.lo, y);
        r.hi = std::max(r.hi, y);
    }
    if (yRange) *yRange = r;
    return true;
}

int64_t TruncatedAtMost(double v) {
    // The greatest whole number that v can truncate to, allowing for rounding: 2.5 gives 2 and
    // -0.5 gives 0.
    double bound = v + kRoundingMargin * (1 + std::fabs(v));
    // The negated comparison sends NaN to INT64_MAX as well, so that a test against an upper limit
    // fails for it. The limit of 9e18 lies a little inside the int64 range, which keeps the cast
    // defined.
    if (!(bound < 9e18)) return INT64_MAX;
    if (bound <= -9e18) return INT64_MIN;
    return int64_t(bound);
}

// The counterpart for lower ends, with the slack taken off: exactly 3 gives 2, as rounding might
// leave a value just below 3. Exactly 0 still gives 0, because a tiny negative number truncates to
// 0, so a curve that starts at 0 is not refused. NaN gives INT64_MIN.
int64_t TruncatedAtLeast(double v) {
    double bound = v - kRoundingMargin * (1 + std::fabs(v));
    if (!(bound > -9e18)) return INT64_MIN;
    if (bound >= 9e18) return INT64_MAX;
    return int64_t(bound);
}

// Each call starts with a fresh Validator, so nothing is remembered from an earlier check of a
// plant that may have changed since. When the plant passes, reason is left as it was.
int ValidatePlant(const Plant& plant, std::string* reason) {
    Validator v(plant, reason);
    return v.Run();
}

}  // namespace vg
