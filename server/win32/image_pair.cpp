// Stub: replaced by the real implementation.
#include "server/win32/server_state.h"

namespace vg {

void CreateStartImage() {}
void ShowDrawingBanner() {}
void RescaleImage(const RECT&) {}
void MakeMaskColour(HDC*, HBITMAP*, int, int) {}
void WriteImageCache() {}
void DeleteImagePair() {}

}  // namespace vg
