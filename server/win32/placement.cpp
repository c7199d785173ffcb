// The plant's placement: the rectangle from the header's placement fractions
// and back, and the copy of the rectangle the hook library edits.
#include "common/wallglint_win32.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

RECT PlantRectFromPlacement(const uint8_t* header, double width, double height) {
    RECT r;
    r.left = LONG(width * Get(header, PlantHeader::placeLeft));
    r.top = LONG(height * Get(header, PlantHeader::placeTop));
    r.right = LONG(width * Get(header, PlantHeader::placeRight));
    r.bottom = LONG(height * Get(header, PlantHeader::placeBottom));
    return r;
}

void StorePlacement(uint8_t* header, const RECT& r, double width, double height) {
    Set(header, PlantHeader::placeLeft, r.left / width);
    Set(header, PlantHeader::placeTop, r.top / height);
    Set(header, PlantHeader::placeRight, r.right / width);
    Set(header, PlantHeader::placeBottom, r.bottom / height);
}

void SetSharedEditRect(const RECT& r) {
    if (WallglintShared* shared = Wallglint_SharedMem) {
        shared->editRect[0] = r.left;
        shared->editRect[1] = r.top;
        shared->editRect[2] = r.right;
        shared->editRect[3] = r.bottom;
    }
}

void SetSharedEditAspect(const RECT& r) {
    if (WallglintShared* shared = Wallglint_SharedMem)
        shared->editAspect = double(r.bottom - r.top) / double(r.right - r.left);
}

}  // namespace vg
