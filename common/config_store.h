// Configuration store: the install record, the data directories, the plain
// file routines and settings kept as "<name>.dcf" files.
#pragma once

#include <cstdint>

namespace vg {

constexpr uint32_t kInstallRecordSize = 540;
constexpr uint32_t kPathSize = 260;     // composed paths, terminator included
constexpr uint32_t kDataDirSize = 264;

// Offsets in the 540-byte record under HKLM\Software\Veltrane, "Verdigrove".
namespace InstallRecord {
constexpr uint32_t perUser = 14;      // uint16
constexpr uint32_t installDir = 16;   // char[260]
constexpr uint32_t dataDir = 276;     // char[264]
}  // namespace InstallRecord

// The 28-byte global options, seven int32 values.
struct OptionsRecord {
    int32_t autoStart = 1;
    int32_t idleCpuOnly = 1;
    int32_t followScreenMode = 0;
    int32_t temperatureUnit = 0;
    int32_t compatibilityMode = 0;
    int32_t showActiveDesktopWarning = 1;
    int32_t showColorWarning = 1;
};
static_assert(sizeof(OptionsRecord) == 28, "stored as 28 bytes");

constexpr int kScopeUser = 0;
constexpr int kScopeCommon = 1;
constexpr int kNoIndex = -1;

// Set once by InitDataDirectories; empty strings until then. While
// userDataDir or commonDataDir is empty, ConfigRead and ConfigWrite of that
// scope do nothing and return 0.
extern char userDataDir[kDataDirSize];
extern char commonDataDir[kDataDirSize];
extern char installDir[kPathSize];

// Copies at most 540 bytes of the registry value to dest; 0 when the key or
// value is missing, empty or unreadable.
int ReadInstallRecord(const char* valueName, uint8_t* dest);
// 0: directories set from the record "Verdigrove". 1: no (or a short or
// malformed) record, or a user directory that would not fit; nothing set.
int InitDataDirectories();

int32_t ReadFileBytes(const char* path, void* buffer, int32_t size);
int32_t WriteFileBytes(const char* path, const void* buffer, int32_t size);
// 0 when the directory is there afterwards, 1 when it cannot be created.
int CreateDirectoryWithRetry(const char* path);
// 0 created or already there, 1 a level cannot be created, 2 null or empty.
// Works on the caller's buffer and leaves it as it was, on failure too.
int CreateDirectoryPath(char* path);

int32_t ConfigRead(const char* name, int index, void* buffer, int32_t size, int scope);
int32_t ConfigWrite(const char* name, int index, const void* buffer, int32_t size, int scope);

// "StartPlants": 32 slots of 16 bytes.
constexpr uint32_t kStartSlots = 32;
constexpr uint32_t kStartSlotSize = 16;
constexpr uint32_t kStartPlantsSize = kStartSlots * kStartSlotSize;
// Reads "StartPlants"; fewer than 512 bytes read puts "STARTER1.PLT" in slot 0.
// Each slot comes back zero-terminated.
void ReadStartPlants(uint8_t list[kStartPlantsSize]);

// Whether a path's attributes can be read (it exists), and the logon name
// of the current user (its length; 0 and "" when unknown or too long).
bool PathExists(const char* path);
uint32_t ReadLogonUserName(char* name, uint32_t size);

}  // namespace vg
