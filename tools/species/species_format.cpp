// Field lists of the species source format and its small value encodings
// (doubles, texts, base64, colours).
#include "tools/species/species_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vg {

namespace {

using F = FieldType;

// Ties the JSON source of a species to the binary layout of a plant file. Each row of the tables
// pairs a JSON key with the byte offset taken from the layout struct, a value type and a default
// written as JSON text, so a colour default carries its own escaped quotes. The accessors further
// down hand these tables to callers as pointer and count. The remaining functions come in pairs
// that convert single values between JSON and bytes, and the readers throw SourceError with the
// caller's path when a value does not fit. Nothing here keeps state between calls.
const FieldSpec kHeader[] = {
    {"capacityStep", PlantHeader::capacityStep.offset, F::U32, "64"},
    {"pixelScaleFactor", PlantHeader::pixelScaleFactor.offset, F::F64, "0.01"},
    {"sizeScale", PlantHeader::sizeScale.offset, F::F64, "1"},
    {"anchorX", PlantHeader::anchorX.offset, F::F64, "0.85"},
    {"anchorY", PlantHeader::anchorY.offset, F::F64, "0.95"},
    {"clock", PlantHeader::clock.offset, F::I32, nullptr},
    {"tickSeconds", PlantHeader::tickSeconds.offset, F::U32, "60"},
    {"dayOfYear", PlantHeader::dayOfYear.offset, F::I32, nullptr},
    {"tickCount", PlantHeader::tickCount.offset, F::U32, nullptr},
    {"waterTarget", PlantHeader::waterTarget.offset, F::F64, nullptr},
    {"waterUseByCount", PlantHeader::waterUseByCount.offset, F::Curve, "0.0002"},
    {"waterUseByTemperature", PlantHeader::waterUseByTemperature.offset, F::Curve, "1"},
    {"nutrientTarget", PlantHeader::nutrientTarget.offset, F::F64, nullptr},
    {"fertilizerUseByCount", PlantHeader::fertilizerUseByCount.offset, F::Curve, "0.0001"},
    {"useBySeason", PlantHeader::useBySeason.offset, F::Curve, "1"},
    {"temperature", PlantHeader::temperature.offset, F::F64, "21"},
    {"growthByTemperature", PlantHeader::growthByTemperature.offset, F::Curve, "1"},
    {"light", PlantHeader::light.offset, F::F64, "0.7"},
    {"growthByLight", PlantHeader::growthByLight.offset, F::Curve, "1"},
    {"lightDirection", PlantHeader::lightDirection.offset, F::Vec3, "[0.6, 0.3, 0.74]"},
    {"waterLevel", PlantHeader::waterLevel.offset, F::F64, "0.6"},
    {"fertilizerLevel", PlantHeader::fertilizerLevel.offset, F::F64, "0.6"},
    {"waterContentByLevel", PlantHeader::waterContentByLevel.offset, F::Curve, "[[0, 0], [1, 1]]"},
    {"nutrientContentByLevel", PlantHeader::nutrientContentByLevel.offset, F::Curve, "[[0, 0], [1, 1]]"},
    {"idealWater", PlantHeader::idealWater.offset, F::F64, "0.6"},
    {"idealFertilizer", PlantHeader::idealFertilizer.offset, F::F64, "0.6"},
    {"idealTemperature", PlantHeader::idealTemperature.offset, F::F64, "21"},
    {"idealLight", PlantHeader::idealLight.offset, F::F64, "0.7"},
    {"brightness", PlantHeader::brightness.offset, F::F64, nullptr},
    {"placeLeft", PlantHeader::placeLeft.offset, F::F64, "0.7"},
    {"placeTop", PlantHeader::placeTop.offset, F::F64, "0.6"},
    {"placeRight", PlantHeader::placeRight.offset, F::F64, "0.95"},
    {"placeBottom", PlantHeader::placeBottom.offset, F::F64, "0.97"},
    {"minWidth", PlantHeader::minWidth.offset, F::F64, "0.02"},
    {"maxWidth", PlantHeader::maxWidth.offset, F::F64, "0.4"},
    {"minHeight", PlantHeader::minHeight.offset, F::F64, "0.02"},
    {"maxHeight", PlantHeader::maxHeight.offset, F::F64, "0.5"},
    {"potColor", PlantHeader::potColor.offset, F::Color, "\"#B5651D\""},
    {"saucerColor", PlantHeader::saucerColor.offset, F::Color, "\"#9C5A2A\""},
    {"defaultPotColor", PlantHeader::defaultPotColor.offset, F::Color, "\"#B5651D\""},
    {"defaultSaucerColor", PlantHeader::defaultSaucerColor.offset, F::Color, "\"#9C5A2A\""},
};

// Curves that act as factors default to 1 and the wilt and twist curves to 0, so a profile that
// leaves them out gets neutral values. Scale ranges default to 1 for both ends, which leaves no
// spread. The down rates are stored as negative numbers, so the sign is part of the value and not
// implied by the field. The content limits default to -1 and 2, wider than the range 0 to 1, and
// the wilt limits start at the same two values.
const FieldSpec kProfile[] = {
    {"drawingModel", KindProfile::drawingModel.offset, F::ModelRef, nullptr},
    {"crossScaleMin", KindProfile::crossScaleMin.offset, F::F64, "1"},
    {"crossScaleMax", KindProfile::crossScaleMax.offset, F::F64, "1"},
    {"lengthScaleMin", KindProfile::lengthScaleMin.offset, F::F64, "1"},
    {"lengthScaleMax", KindProfile::lengthScaleMax.offset, F::F64, "1"},
    {"twistMode", KindProfile::twistMode.offset, F::I32, nullptr},
    {"twistAxes", KindProfile::twistAxes.offset, F::I32, nullptr},
    {"twistByStage", KindProfile::twistByStage.offset, F::Curve, "0"},
    {"sizeByWater", KindProfile::sizeByWater.offset, F::Curve, "1"},
    {"droopByWater", KindProfile::droopByWater.offset, F::Curve, "1"},
    {"wiltBySeason", KindProfile::wiltBySeason.offset, F::Curve, "0"},
    {"wiltByWater", KindProfile::wiltByWater.offset, F::Curve, "0"},
    {"nutrientWiltByNutrient", KindProfile::nutrientWiltByNutrient.offset, F::Curve, "0"},
    {"wiltByStage", KindProfile::wiltByStage.offset, F::Curve, "0"},
    {"birthBySeason", KindProfile::birthBySeason.offset, F::Curve, "1"},
    {"birthByPlantAge", KindProfile::birthByPlantAge.offset, F::Curve, "1"},
    {"birthByParentWater", KindProfile::birthByParentWater.offset, F::Curve, "1"},
    {"birthByGrowth", KindProfile::birthByGrowth.offset, F::Curve, "1"},
    {"childLimitByGrowth", KindProfile::childLimitByGrowth.offset, F::Curve, "1"},
    {"waterRateDownBase", KindProfile::waterRateDownBase.offset, F::F64, "-0.01"},
    {"waterRateUpBase", KindProfile::waterRateUpBase.offset, F::F64, "0.01"},
    {"waterRateJitter", KindProfile::waterRateJitter.offset, F::F64, nullptr},
    {"nutrientRateDownBase", KindProfile::nutrientRateDownBase.offset, F::F64, "-0.01"},
    {"nutrientRateUpBase", KindProfile::nutrientRateUpBase.offset, F::F64, "0.01"},
    {"nutrientRateJitter", KindProfile::nutrientRateJitter.offset, F::F64, nullptr},
    {"waterDriftSpeed", KindProfile::waterDriftSpeed.offset, F::F64, "1"},
    {"nutrientDriftSpeed", KindProfile::nutrientDriftSpeed.offset, F::F64, "1"},
    {"waterWiltLow", KindProfile::waterWiltLow.offset, F::F64, "-1"},
    {"waterWiltHigh", KindProfile::waterWiltHigh.offset, F::F64, "2"},
    {"nutrientWiltLow", KindProfile::nutrientWiltLow.offset, F::F64, "-1"},
    {"nutrientWiltHigh", KindProfile::nutrientWiltHigh.offset, F::F64, "2"},
    {"waterMin", KindProfile::waterMin.offset, F::F64, "-1"},
    {"waterMax", KindProfile::waterMax.offset, F::F64, "2"},
    {"nutrientMin", KindProfile::nutrientMin.offset, F::F64, "-1"},
    {"nutrientMax", KindProfile::nutrientMax.offset, F::F64, "2"},
    {"growthByWater", KindProfile::growthByWater.offset, F::Curve, "1"},
    {"growthByNutrient", KindProfile::growthByNutrient.offset, F::Curve, "1"},
    {"rateByStage", KindProfile::rateByStage.offset, F::Curve, "1"},
    {"growthBySeason", KindProfile::growthBySeason.offset, F::Curve, "1"},
};

// Only the radius and the two attach scales have a default other than zero. An angle range that is
// left out therefore has both ends at 0, and its flip chance is 0 as well.
const FieldSpec kPlacement[] = {
    {"attachRadius", Placement::attachRadius.offset, F::F64, "1"},
    {"attachPolar", Placement::attachPolar.offset, F::F64, nullptr},
    {"attachAzimuth", Placement::attachAzimuth.offset, F::F64, nullptr},
    {"attachScaleMin", Placement::attachScaleMin.offset, F::F64, "1"},
    {"attachScaleMax", Placement::attachScaleMax.offset, F::F64, "1"},
    {"marker", Placement::marker.offset, F::U8, nullptr},
    {"frameSelector", Placement::frameSelector.offset, F::I32, nullptr},
    {"axisSelector", Placement::axisSelector.offset, F::I32, nullptr},
    {"directionSelector", Placement::directionSelector.offset, F::I32, nullptr},
    {"sideSelector", Placement::sideSelector.offset, F::I32, nullptr},
    {"polarMin", Placement::polarMin.offset, F::F64, nullptr},
    {"polarMax", Placement::polarMax.offset, F::F64, nullptr},
    {"polarFlipChance", Placement::polarFlipChance.offset, F::F64, nullptr},
    {"azimuthMin", Placement::azimuthMin.offset, F::F64, nullptr},
    {"azimuthMax", Placement::azimuthMax.offset, F::F64, nullptr},
    {"azimuthFlipChance", Placement::azimuthFlipChance.offset, F::F64, nullptr},
    {"rollMin", Placement::rollMin.offset, F::F64, nullptr},
    {"rollMax", Placement::rollMax.offset, F::F64, nullptr},
    {"rollFlipChance", Placement::rollFlipChance.offset, F::F64, nullptr},
};

// The size curves default to 1 on each axis, while maxChildren has no default text and so becomes
// 0 when the source omits it.
const FieldSpec kKind[] = {
    {"profile", ElementKind::profile.offset, F::ProfileRef, nullptr},
    {"sizeXByStage", ElementKind::sizeXByStage.offset, F::Curve, "1"},
    {"sizeYByStage", ElementKind::sizeYByStage.offset, F::Curve, "1"},
    {"sizeZByStage", ElementKind::sizeZByStage.offset, F::Curve, "1"},
    {"maxChildren", ElementKind::maxChildren.offset, F::U32, nullptr},
};

// The key "kind" is stored in the member childKind, so the JSON name and the struct name differ
// here. maxPerParent occupies one byte, which caps it at 255, and it defaults to 1 rather than 0.
const FieldSpec kRule[] = {
    {"kind", ChildRule::childKind.offset, F::KindRef, nullptr},
    {"maxPerParent", ChildRule::maxPerParent.offset, F::U8, "1"},
    {"birthByParentStage", ChildRule::birthByParentStage.offset, F::Curve, "1"},
    {"placement", ChildRule::placement.offset, F::PlacementRef, nullptr},
};

// The defaults describe an unrotated element: axisX, axisY and axisZ form the identity basis,
// localNormal equals axisY and localDirection equals axisZ. Change them together, or an element
// that omits some of them gets a mixed frame. The four rates repeat the base rates of the profile
// table, and the drifts are signed bytes.
const FieldSpec kElement[] = {
    {"slot", ElementRecord::slot.offset, F::U8, nullptr},
    {"kind", ElementRecord::kind.offset, F::KindRef, nullptr},
    {"marker", ElementRecord::marker.offset, F::U8, nullptr},
    {"frameRef", ElementRecord::frameRef.offset, F::I32, nullptr},
    {"axisRef", ElementRecord::axisRef.offset, F::I32, nullptr},
    {"stage", ElementRecord::stage.offset, F::F64, nullptr},
    {"sizeX", ElementRecord::sizeX.offset, F::F64, nullptr},
    {"sizeY", ElementRecord::sizeY.offset, F::F64, nullptr},
    {"sizeZ", ElementRecord::sizeZ.offset, F::F64, nullptr},
    {"crossScale", ElementRecord::crossScale.offset, F::F64, "1"},
    {"lengthScale", ElementRecord::lengthScale.offset, F::F64, "1"},
    {"waterContent", ElementRecord::waterContent.offset, F::F64, "0.6"},
    {"nutrientContent", ElementRecord::nutrientContent.offset, F::F64, "0.6"},
    {"waterDrift", ElementRecord::waterDrift.offset, F::I8, nullptr},
    {"nutrientDrift", ElementRecord::nutrientDrift.offset, F::I8, nullptr},
    {"waterRateDown", ElementRecord::waterRateDown.offset, F::F64, "-0.01"},
    {"waterRateUp", ElementRecord::waterRateUp.offset, F::F64, "0.01"},
    {"nutrientRateDown", ElementRecord::nutrientRateDown.offset, F::F64, "-0.01"},
    {"nutrientRateUp", ElementRecord::nutrientRateUp.offset, F::F64, "0.01"},
    {"localNormal", ElementRecord::localNormal.offset, F::Vec3, "[0, 1, 0]"},
    {"localDirection", ElementRecord::localDirection.offset, F::Vec3, "[0, 0, 1]"},
    {"axisX", ElementRecord::axisX.offset, F::Vec3, "[1, 0, 0]"},
    {"axisY", ElementRecord::axisY.offset, F::Vec3, "[0, 1, 0]"},
    {"axisZ", ElementRecord::axisZ.offset, F::Vec3, "[0, 0, 1]"},
    {"attachOffset", ElementRecord::attachOffset.offset, F::Vec3, nullptr},
    {"position", ElementRecord::position.offset, F::Vec3, nullptr},
};

// Taking the array by reference lets the compiler deduce N, so the count follows the table when a
// row is added or removed. A plain pointer would not compile here.
template <size_t N>
FieldList List(const FieldSpec (&a)[N]) {
    // The result points into the table and copies nothing. That holds up because the tables are
    // static and live as long as the program.
    return FieldList{a, N};
}

// The position of a character is its 6-bit value: 'A' is 0, '/' is 63. The encoder indexes this
// array and the decoder searches it, so the order must not change.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// The tables are local to this source file, and these accessors are the way to reach them from
// elsewhere. The caller owns nothing and must not free the returned pointer.
FieldList HeaderFields() { return List(kHeader); }
FieldList ProfileFields() { return List(kProfile); }
FieldList PlacementFields() { return List(kPlacement); }
FieldList KindFields() { return List(kKind); }
FieldList RuleFields() { return List(kRule); }
FieldList ElementFields() { return List(kElement); }

// Gives the width in the file, not the size of a C++ type. It has to agree with the layout behind
// the offsets in the tables.
uint32_t FieldSize(FieldType type) {
    switch (type) {
    case F::U8:
    case F::I8: return 1;
    case F::F64: return 8;
    // Three doubles of 8 bytes each.
    case F::Vec3: return 24;
    case F::Curve: return kCurveRefSize;
    case F::Packed: return kPackedCurveRefSize;
    // Covers U32, I32, Color and the four reference types, all 4 bytes wide. A new field type of
    // another width needs its own case, because it would otherwise be counted as 4 without a
    // compiler error.
    default: return 4;
    }
}

// JSON has no notation for infinities or NaN, so these leave as their bit pattern. Positive
// infinity becomes "0x7FF0000000000000".
Json DoubleToJson(double v) {
    if (std::isfinite(v)) return Json(v);
    uint64_t bits;
    // Copying the bytes keeps the sign and payload of a NaN, which a numeric conversion would
    // lose.
    std::memcpy(&bits, &v, 8);
    char t[24];
    // Padding to 16 digits matters, since JsonToDouble accepts the string form only at exactly 18
    // characters. With the terminator that is 19 bytes, within the buffer of 24.
    std::snprintf(t, sizeof t, "0x%016llX", (unsigned long long)bits);
    return Json(t);
}

// Reverses DoubleToJson. The hex form is not limited to special values: "0x3FF0000000000000" reads
// as 1.0.
double JsonToDouble(const Json& j, const std::string& path) {
    // Integers count as numbers too, so a source may write 1 instead of 1.0.
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s.size() == 18 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            char* end = nullptr;
            unsigned long long bits = std::strtoull(s.c_str() + 2, &end, 16);
            // strtoull stops at the first character that is not a hex digit. Requiring the
            // terminator there rejects a string such as "0x7FF00000000000G0", which then falls
            // through to the error below.
            if (end && *end == 0) {
                double v;
                std::memcpy(&v, &bits, 8);
                return v;
            }
        }
    }
    throw SourceError(path + ": expected a number");
}

// Maps each byte to the code point of the same number, so every byte value has a text form, zero
// included. Bytes from 0x80 up take two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29
// = 0xA9.
std::string BytesToUtf8(const uint8_t* bytes, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = bytes[i];
        if (b < 0x80) {
            s += char(b);
        } else {
            s += char(0xC0 | b >> 6);
            s += char(0x80 | (b & 0x3F));
        }
    }
    return s;
}

// Reverses BytesToUtf8; the result can be shorter than the input because two-byte sequences shrink
// to one byte.
std::vector<uint8_t> Utf8ToBytes(const std::string& s, const std::string& path) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < s.size(); i++) {
        uint8_t c = uint8_t(s[i]);
        if (c < 0x80) {
            // ASCII is the same in both forms.
            out.push_back(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() && (uint8_t(s[i + 1]) & 0xC0) == 0x80) {
            // Lead bytes 0xC2 and 0xC3 are the ones that encode U+0080 to U+00FF. The low two bits
            // of the lead become the top bits: 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9.
            out.push_back(uint8_t((c & 0x03) << 6 | (uint8_t(s[i + 1]) & 0x3F)));
            // Steps over the continuation byte, which would otherwise be taken for a new character
            // and rejected.
            i++;
        } else {
            // Also reached by a lead byte at the end of the string or one without a valid
            // continuation byte.
            throw SourceError(path + ": character outside the single-byte code page (U+0000 to U+00FF)");
        }
    }
    return out;
}

// Packs up to three bytes into the top of a 24-bit group and cuts it into four 6-bit indexes. The
// single byte 0x4D gives 0x4D0000, indexes 19 and 16, and so "TQ==". Empty input gives an empty
// string.
std::string Base64Encode(const uint8_t* data, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i += 3) {
        uint32_t v = uint32_t(data[i]) << 16;
        // The bounds checks keep a short last group from reading past the data; the absent bytes
        // count as zero bits.
        if (i + 1 < n) v |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < n) v |= data[i + 2];
        s += kBase64[v >> 18 & 63];
        s += kBase64[v >> 12 & 63];
        s += i + 1 < n ? kBase64[v >> 6 & 63] : '=';
        s += i + 2 < n ? kBase64[v & 63] : '=';
    }
    return s;
}

// Collects 6 bits per character and emits a byte as soon as 8 are waiting. For "TQ==", 'T' leaves
// 6 bits, 'Q' makes 12 with v = 19 << 6 | 16 = 1232, and 1232 >> 4 = 0x4D is emitted. The 4 bits
// left over are filler and are dropped.
std::vector<uint8_t> Base64Decode(const std::string& s, const std::string& path) {
    std::vector<uint8_t> out;
    uint32_t v = 0;
    int bits = 0;
    for (char c : s) {
        // Padding carries no data, so it is skipped, as are line feeds and spaces. Tabs and
        // carriage returns are not, and raise the error below.
        if (c == '=' || c == '\n' || c == ' ') continue;
        const char* at = std::strchr(kBase64, c);
        // strchr also finds the string's terminator, so a zero character would pass as index 64
        // without the separate test.
        if (!at || c == 0) throw SourceError(path + ": not base64");
        // Old bits run off the top of v as it shifts. That does no harm, since at most 6 unused
        // bits are pending before each step and the unsigned shift is well defined.
        v = v << 6 | uint32_t(at - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The cast keeps the low 8 bits and so discards bits that were already emitted.
            out.push_back(uint8_t(v >> bits));
        }
    }
    return out;
}

// The red, green and blue bytes sit above the weight byte. 0xB5651D00 becomes "#B5651D", while
// 0xB5651D40 becomes an object with weight 64, so a non-zero weight is not lost.
Json ColorToJson(uint32_t v) {
    // Exactly enough for '#', six digits and the terminator.
    char t[8];
    std::snprintf(t, sizeof t, "#%02X%02X%02X", v >> 24 & 0xFF, v >> 16 & 0xFF, v >> 8 & 0xFF);
    if ((v & 0xFF) == 0) return Json(t);
    Json j;
    j["color"] = t;
    j["weight"] = v & 0xFF;
    return j;
}

// Accepts both forms that ColorToJson writes, and also a plain unsigned number, which is taken as
// the whole packed value with its weight byte.
uint32_t JsonToColor(const Json& j, const std::string& path) {
    if (j.is_number_unsigned()) return j.get<uint32_t>();
    // A plain string has no weight and keeps 0, matching the case where ColorToJson writes just
    // the string.
    uint32_t weight = 0;
    const Json* text = &j;
    if (j.is_object()) {
        // This test must come before the lookup below, because operator[] on a const Json object
        // requires the key to exist.
        if (!j.contains("color")) throw SourceError(path + ": a colour needs \"color\": \"#RRGGBB\"");
        text = &j["color"];
        if (j.contains("weight")) {
            // The type is tested first so that a string or a negative number gets this message
            // with its path instead of an exception from the JSON library. The limit is 255
            // because the weight has one byte and a larger value would spill into blue.
            if (!j["weight"].is_number_unsigned() || j["weight"].get<uint32_t>() > 255)
                throw SourceError(path + ".weight: expected 0 to 255");
            weight = j["weight"].get<uint32_t>();
        }
    }
    // Applies to the value itself or to its "color" member, whichever text points to.
    if (!text->is_string()) throw SourceError(path + ": expected a colour \"#RRGGBB\"");
    std::string s = text->get<std::string>();
    unsigned r, g, b;
    char tail;
    // Exactly three conversions must succeed. In "#12345G" the third stops after the 5 and %c
    // picks up the G, making four, so the text is rejected even though its length is 7.
    if (s.size() != 7 || std::sscanf(s.c_str(), "#%2x%2x%2x%c", &r, &g, &b, &tail) != 3)
        throw SourceError(path + ": expected a colour \"#RRGGBB\", not \"" + s + "\"");
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | weight;
}

}  // namespace vg
