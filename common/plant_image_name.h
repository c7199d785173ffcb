// The name of a plant's image file (.PIM), which lies beside the plant file.
// The server writes and reads it, the control panel deletes or replaces it
// with the plant: both take the name from here.
#pragma once

#include <cstddef>

namespace vg {

// The plant path upper-cased (ASCII a to z only), cut at the first ".PLT" of
// its file name (the part after the last backslash or slash) and ended with
// ".PIM". False, and "" in out, when the file name holds no ".PLT" (the
// plant has no image file) or the name does not fit in size bytes.
bool PlantImageName(const char* plantPath, char* out, size_t size);

}  // namespace vg
