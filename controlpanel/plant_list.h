// The plant list's entries and the steps behind its buttons, shared by
// plant_list.cpp, servers.cpp, autostart.cpp and their tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vg {

constexpr int kPlantListControl = 1024;
// A plant's path must fit the hook library's queryPath with its terminator,
// and the server accepts no longer one.
constexpr size_t kMaxPlantPath = 255;
constexpr size_t kMaxStartName = 15;  // a start list slot, terminator apart

// One plant file found in the data directory.
struct PlantEntry {
    char fileName[260];  // as found, without the directory
    char plantName[96];  // the header's plantName in the process code page, zero-terminated
};

const std::vector<PlantEntry>& PlantEntries();
HWND PlantListWindow();

// <userDataDir>\<fileName>; false (and "") when it is longer than kMaxPlantPath.
bool ComposePlantPath(const char* fileName, char* path, size_t size);

// Add's copy step: the plant file at sourcePath (a .plt file), once the
// plant loader has accepted it, goes into the data directory under its own
// name; over a plant of that name only when the user says so (otherwise
// beside it under a free name), and only once that plant's server has
// ended. 0 copied, 1 refused, 2 the copy failed or the old plant still
// runs (the user is told each), 3 the user cancelled.
int AddPlantFile(const char* sourcePath);

// Free places in the hook library's list of servers (17 when its section
// does not exist: nothing runs).
int FreeServerPlaces();

// The Startup shortcut: 0 written or deleted, 1 no Startup folder, 2 no
// shell link object, 3 saving failed, 4 no file-saving interface.
int UpdateStartupShortcut(int autoStart);
// Adds a backslash unless path is empty or already ends with one.
void AppendBackslash(char* path, size_t size);

}  // namespace vg
