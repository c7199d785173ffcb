// The plant image cache (.PIM beside the plant file) on the GDI side.
#pragma once

#include <windows.h>

namespace vg {

// The cached picture of the last run as a bitmap compatible with reference,
// its size in *size; null when there is no usable file (missing, unreadable,
// short, or not an uncompressed bitmap).
HBITMAP ReadImageCache(HDC reference, SIZE* size);

}  // namespace vg
