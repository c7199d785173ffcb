// Stub: replaced by the real implementation.
#include "common/config_store.h"
namespace vg {
int ReadInstallRecord(const char*, uint8_t*) { return 0; }
int InitDataDirectories() { return 1; }
int32_t ReadFileBytes(const char*, void*, int32_t) { return 0; }
int32_t WriteFileBytes(const char*, const void*, int32_t) { return 0; }
int CreateDirectoryWithRetry(const char*) { return 1; }
int CreateDirectoryPath(char*) { return 2; }
int32_t ConfigRead(const char*, int, void*, int32_t, int) { return 0; }
int32_t ConfigWrite(const char*, int, const void*, int32_t, int) { return 0; }
void ReadStartPlants(uint8_t*) {}
}
