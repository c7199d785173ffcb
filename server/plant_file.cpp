// Stub: replaced by the real implementation.
#include "server/plant_file.h"
namespace vg {
int LoadPlantFile(const char*, Plant&, std::string*) { return 1; }
int SavePlantFile(const char*, const Plant&) { return 1; }
int ValidatePlant(const Plant&, std::string*) { return 2; }
}
