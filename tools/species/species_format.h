// The species source format: a JSON document that names every table of a
// plant file. compile turns it into plant file bytes, dump turns any valid
// plant file back into it. The two share the field lists below, so every
// field is written by compile exactly where dump reads it.
//
//   std::vector<uint8_t> bytes;
//   std::string error;
//   if (!CompileSpecies(source, "species", &bytes, &error)) ...
//   Json text = DumpPlant(plant);
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulation/plant.h"

namespace vg {

using Json = nlohmann::ordered_json;

// A mistake in the source, with the place it was found ("kinds.leaf.rules[0]").
struct SourceError : std::runtime_error {
    explicit SourceError(const std::string& what) : std::runtime_error(what) {}
};

// Compiles source into the bytes of a plant file. baseDir resolves file
// names in the source (the icon PNG). False with error set when the source
// is wrong or the plant it describes does not validate.
bool CompileSpecies(const Json& source, const std::string& baseDir, std::vector<uint8_t>* file,
                    std::string* error);

// The source of a valid plant: every table at its offset, every
// uninterpreted byte kept, so that compiling it gives the same bytes.
Json DumpPlant(const Plant& plant);

// --- shared by compile and dump --------------------------------------------------

enum class FieldType {
    U8, I8, U32, I32, F64, Vec3, Curve, Packed, Color,
    KindRef, ProfileRef, ModelRef, PlacementRef,
};

struct FieldSpec {
    const char* name;
    uint32_t offset;
    FieldType type;
    const char* defaultValue;  // JSON text; nullptr: zero
};

struct FieldList {
    const FieldSpec* fields;
    size_t count;
};

FieldList HeaderFields();
FieldList ProfileFields();
FieldList PlacementFields();
FieldList KindFields();       // the fixed part; rules separately
FieldList RuleFields();
FieldList ElementFields();    // the fixed part; ruleCounts separately

// The texts of the header, each zero-terminated inside its field.
struct HeaderText {
    const char* key;
    uint32_t at, size;
};
constexpr HeaderText kHeaderTexts[] = {
    {"plantName", PlantHeader::plantName, PlantHeader::plantNameSize},
    {"careTips", PlantHeader::careTips, PlantHeader::careTipsSize},
    {"potLabel", PlantHeader::potLabel, PlantHeader::potLabelSize},
    {"saucerLabel", PlantHeader::saucerLabel, PlantHeader::saucerLabelSize},
};

// Bytes each field type occupies, and the bytes of it that carry a value
// (a CurveRef's padding is not written).
uint32_t FieldSize(FieldType type);

// Doubles: JSON numbers when finite (they round-trip exactly), else the
// 64 bits as a string "0x7FF8000000000000".
Json DoubleToJson(double v);
double JsonToDouble(const Json& j, const std::string& path);

// Texts are bytes of the Windows code page; in JSON byte n is the character
// U+00nn.
std::string BytesToUtf8(const uint8_t* bytes, size_t n);
std::vector<uint8_t> Utf8ToBytes(const std::string& s, const std::string& path);

std::string Base64Encode(const uint8_t* data, size_t n);
std::vector<uint8_t> Base64Decode(const std::string& s, const std::string& path);

// Colour values in ColorEntry layout: byte 0 weight, then blue, green, red.
// JSON: "#RRGGBB", or {"color": "#RRGGBB", "weight": w}.
Json ColorToJson(uint32_t v);
uint32_t JsonToColor(const Json& j, const std::string& path);

// The icon: 2240 bytes holding an ICO file with one 32 x 32 image at 8 bits
// per pixel (2238 bytes). From a PNG file, or drawn by the tool.
std::vector<uint8_t> IconFromPng(const std::string& path);
std::vector<uint8_t> GeneratedIcon(uint32_t leafColor, uint32_t potColor);

}  // namespace vg
