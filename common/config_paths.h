// Composing the configuration store's paths in bounded buffers: the data
// directories from the install record, and "<dir>\<name><index>.dcf".
// A path that does not fit is rejected, never cut.
#pragma once

#include <cstdint>

#include "common/config_store.h"

namespace vg {

struct DataDirectories {
    char installDir[kPathSize];
    char commonDataDir[kDataDirSize];
    char userDataDir[kDataDirSize];
};

// From a 540-byte install record and the logon name (may be null or empty).
// userDataDir is dataDir, followed by a backslash (unless dataDir ends in
// one) and the name when perUser is nonzero and the name is not empty.
// False when a field of the record is not terminated within its size or
// userDataDir would be longer than 263 characters; dirs is then cleared.
bool ComposeDataDirectories(const uint8_t* record, const char* userName, DataDirectories* dirs);

// The file of setting `name` in `dir`: a backslash is appended to dir unless
// it ends in one, then name + ".dcf"; an index other than -1 goes, in
// decimal, before the last dot of the file name. False (and "" in path) when
// dir or name is null or empty, or the result needs more than kPathSize
// bytes with its terminator.
bool ComposeStorePath(const char* dir, const char* name, int index, char* path, uint32_t pathSize = kPathSize);

}  // namespace vg
