// Configuration store: the data directories, settings as "<name>.dcf" files,
// directory paths created level by level, and the start list, over the
// platform's file, directory, registry and user-name primitives.
#include "common/store_primitives.h"

#include <cstring>

#include "common/config_paths.h"

namespace vg {

char userDataDir[kDataDirSize];
char commonDataDir[kDataDirSize];
char installDir[kPathSize];

namespace {

constexpr char kStarterPlant[] = "STARTER1.PLT";

const char* ScopeDirectory(int scope) {
    if (scope == kScopeUser) return userDataDir;
    if (scope == kScopeCommon) return commonDataDir;
    return nullptr;
}

// Puts back every backslash that CreateDirectoryPath replaced by a zero.
void RestoreCuts(char* path, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '\0') path[i] = '\\';
    }
}

}  // namespace

int InitDataDirectoriesWith(const StorePrimitives& os) {
    uint8_t record[kInstallRecordSize];
    if (os.readInstallRecord("Verdigrove", record) != int(kInstallRecordSize)) return 1;

    char userName[1024] = "";
    const uint16_t perUser = uint16_t(record[InstallRecord::perUser] | record[InstallRecord::perUser + 1] << 8);
    if (perUser != 0) os.readLogonUserName(userName, sizeof userName);

    DataDirectories dirs;
    if (!ComposeDataDirectories(record, userName, &dirs)) return 1;
    std::memcpy(installDir, dirs.installDir, sizeof installDir);
    std::memcpy(commonDataDir, dirs.commonDataDir, sizeof commonDataDir);
    std::memcpy(userDataDir, dirs.userDataDir, sizeof userDataDir);
    return 0;
}

int CreateDirectoryPathWith(const StorePrimitives& os, char* path) {
    if (path == nullptr || path[0] == '\0') return 2;
    if (os.pathExists(path)) return 0;
    const size_t length = std::strlen(path);

    // Walk back to the longest prefix that exists (or to no prefix at all).
    size_t levelStart = 0;  // where the first missing level begins
    for (;;) {
        char* cut = std::strrchr(path, '\\');
        if (cut == nullptr) {
            levelStart = 0;
            break;
        }
        *cut = '\0';
        levelStart = size_t(cut - path);
        if (os.pathExists(path)) break;
    }

    // Walk forward: restore one cut at a time and create that level.
    for (size_t at = levelStart;;) {
        if (path[at] == '\0' && at < length) path[at] = '\\';
        size_t end = at + 1;
        while (end < length && path[end] != '\0') ++end;
        if (os.createDirectory(path) != 0) {
            RestoreCuts(path, length);
            return 1;
        }
        if (end >= length) break;
        at = end;
    }
    return 0;
}

int32_t ConfigReadWith(const StorePrimitives& os, const char* name, int index, void* buffer, int32_t size,
                       int scope) {
    char path[kPathSize];
    if (!ComposeStorePath(ScopeDirectory(scope), name, index, path)) return 0;
    return os.readFile(path, buffer, size);
}

int32_t ConfigWriteWith(const StorePrimitives& os, const char* name, int index, const void* buffer,
                        int32_t size, int scope) {
    const char* dir = ScopeDirectory(scope);
    char path[kPathSize];
    if (!ComposeStorePath(dir, name, index, path)) return 0;
    if (!os.pathExists(dir)) {
        char missing[kDataDirSize];
        std::memcpy(missing, dir, sizeof missing);
        CreateDirectoryPathWith(os, missing);
    }
    return os.writeFile(path, buffer, size);
}

void ReadStartPlantsWith(const StorePrimitives& os, uint8_t list[kStartPlantsSize]) {
    std::memset(list, 0, kStartPlantsSize);
    const int32_t got = ConfigReadWith(os, "StartPlants", kNoIndex, list, int32_t(kStartPlantsSize), kScopeUser);
    if (got < int32_t(kStartPlantsSize)) {
        std::memset(list, 0, kStartSlotSize);
        std::memcpy(list, kStarterPlant, sizeof kStarterPlant);
    }
    // A slot is a name of at most 15 characters: keep every one terminated.
    for (uint32_t slot = 0; slot < kStartSlots; ++slot) list[slot * kStartSlotSize + kStartSlotSize - 1] = 0;
}

// The public routines: the logic above over this platform's primitives.
namespace {
const StorePrimitives kPlatform = {ReadInstallRecord, ReadLogonUserName, PathExists,
                                   CreateDirectoryWithRetry, ReadFileBytes, WriteFileBytes};
}  // namespace

int InitDataDirectories() { return InitDataDirectoriesWith(kPlatform); }
int CreateDirectoryPath(char* path) { return CreateDirectoryPathWith(kPlatform, path); }
int32_t ConfigRead(const char* name, int index, void* buffer, int32_t size, int scope) {
    return ConfigReadWith(kPlatform, name, index, buffer, size, scope);
}
int32_t ConfigWrite(const char* name, int index, const void* buffer, int32_t size, int scope) {
    return ConfigWriteWith(kPlatform, name, index, buffer, size, scope);
}
void ReadStartPlants(uint8_t list[kStartPlantsSize]) { ReadStartPlantsWith(kPlatform, list); }

}  // namespace vg
