/*
 * Finds where the file name starts, then its first .PLT, then checks the room before writing, so a
 * refusal leaves out as the empty string.
 */
#include "common/plant_image_name.h"

#include <cstring>

namespace vg {

bool PlantImageName(const char* plantPath, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!plantPath) return false;
    const size_t length = std::strlen(plantPath);
    // A .PLT in a folder name must not match.
    size_t nameStart = 0;
    for (size_t i = 0; i < length; i++)
        if (plantPath[i] == '\\' || plantPath[i] == '/') nameStart = i + 1;
    size_t cut = length;
    for (size_t i = nameStart; i + 4 <= length && cut == length; i++) {
        bool match = plantPath[i] == '.';
        for (size_t k = 1; k < 4 && match; k++) {
            char c = plantPath[i + k];
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            match = c == "PLT"[k - 1];
        }
        if (match) cut = i;
    }
    // The 5 is the new ending with its terminator: C:\A.PLT is cut at 4 and needs 9 bytes.
    if (cut == length || cut + 5 > size) return false;
    for (size_t i = 0; i < cut; i++) {
        char c = plantPath[i];
        out[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    std::memcpy(out + cut, ".PIM", 5);
    return true;
}

}  // namespace vg
