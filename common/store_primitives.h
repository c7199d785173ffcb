// The configuration store's logic over the platform's primitives. The
// public routines of config_store.h call these with the primitives of the
// platform half (common/win32/, common/posix/); tests hand in fakes.
#pragma once

#include <cstdint>

#include "common/config_store.h"

namespace vg {

struct StorePrimitives {
    int (*readInstallRecord)(const char* valueName, uint8_t* dest);
    uint32_t (*readLogonUserName)(char* name, uint32_t size);
    bool (*pathExists)(const char* path);
    int (*createDirectory)(const char* path);  // CreateDirectoryWithRetry
    int32_t (*readFile)(const char* path, void* buffer, int32_t size);
    int32_t (*writeFile)(const char* path, const void* buffer, int32_t size);
};

int InitDataDirectoriesWith(const StorePrimitives& os);
int CreateDirectoryPathWith(const StorePrimitives& os, char* path);
int32_t ConfigReadWith(const StorePrimitives& os, const char* name, int index, void* buffer, int32_t size,
                       int scope);
int32_t ConfigWriteWith(const StorePrimitives& os, const char* name, int index, const void* buffer,
                        int32_t size, int scope);
void ReadStartPlantsWith(const StorePrimitives& os, uint8_t list[kStartPlantsSize]);

}  // namespace vg
