// One server per plant file: a named mutex whose name is the plant file's
// full path, upper-cased, with its backslashes replaced (a backslash in an
// object name would name a namespace). The first server creates it and
// holds it until its shutdown; a second one finds it there. The system
// drops it when its holder ends in any way, so a killed server leaves
// nothing behind.
#include <cstdint>
#include <cstdio>
#include <string>

#include "server/win32/server_core.h"
#include "server/win32/server_state.h"

namespace vg {

namespace {

constexpr const char* kClaimPrefix = "VerdigrovePlantFile:";

// 64-bit FNV-1a, for paths whose name would be too long.
uint64_t NameHash(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string ClaimName(const char* path) {
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    std::string key = n > 0 && n < sizeof full ? std::string(full, n) : std::string(path);
    if (!key.empty()) CharUpperBuffA(&key[0], DWORD(key.size()));
    for (char& c : key)
        if (c == '\\') c = '/';
    std::string name = kClaimPrefix + key;
    if (name.size() < MAX_PATH) return name;
    char hashed[64];
    std::snprintf(hashed, sizeof hashed, "%s#%016llx", kClaimPrefix,
                  static_cast<unsigned long long>(NameHash(key)));
    return hashed;
}

}  // namespace

bool ClaimPlantFile(const char* path) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, ClaimName(path).c_str());
    if (!mutex) return true;  // no claim to be had: not a reason to refuse the plant
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    server.plantFileMutex = mutex;
    return true;
}

void ReleasePlantFile() {
    if (!server.plantFileMutex) return;
    CloseHandle(server.plantFileMutex);
    server.plantFileMutex = nullptr;
}

}  // namespace vg
