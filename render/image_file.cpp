// Stub: replaced by the real implementation.
#include "render/image_file.h"
namespace vg {
bool PlantImagePath(const char*, std::string&) { return false; }
uint32_t PlantImageRowBytes(int32_t, int) { return 0; }
bool ReadPlantImage(const uint8_t*, size_t, PlantImage&) { return false; }
std::vector<uint8_t> WritePlantImage(const PlantImage&) { return {}; }
}
