// The control panel's process-wide record and the operations its parts
// call on each other. One thread: everything here belongs to it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "common/config_store.h"

namespace vg {

struct PanelState {
    HINSTANCE instance = nullptr;
    HWND mainDialog = nullptr;
    OptionsRecord options;                 // built-in values until read
    uint8_t startList[kStartPlantsSize] = {};  // "StartPlants"
    HIMAGELIST imageList = nullptr;        // 16 x 16 plant icons
    HFONT boldFont = nullptr;              // message font, weight 700
};

extern PanelState panel;

// Message box with a string of the string table as printf format, owned by
// the main dialog, titled "Verdigrove" (main_dialog.cpp).
int ShowMessage(UINT stringId, UINT type, ...);

// Plant list and server control (plant_list.cpp, servers.cpp).
void SetUpPlantList(HWND list);   // column, image list, check boxes; then fills
void FillPlantList();
void ApplyStartList();
bool IsServerRunning(const char* path);
void StopServers(const char* path);  // null: every server
void StartServer(const char* path);
void AddPlant();
void DeleteSelectedPlant();

// Desktop checks (desktop_checks.cpp).
bool ActiveDesktopOn();
void CheckActiveDesktop();   // start-up warning 101 when it is on
void CheckColourDepth();     // start-up warning 108 at 256 colours or fewer
void KeepWallpaperName();

// The Startup shortcut "Verdigrove.lnk" (autostart.cpp): created when
// options.autoStart is 1, deleted otherwise.
void UpdateAutoStartShortcut();

// Main dialog (main_dialog.cpp): resource 106, created modeless and hidden.
HWND CreateMainDialog();
// Writes "Options" and "StartPlants", then updates the Startup shortcut.
void SaveSettings();

// The About box (about_dialog.cpp), modal, owned by the main dialog.
void ShowAboutBox();

// Single instance (single_instance.cpp): the value the main dialog answers
// to kIdentifyMessage, and the lookup of a running control panel through
// "(DFC)Running". FindRunningPanel returns its main dialog, or null.
constexpr UINT kIdentifyMessage = 33785;  // WM_APP + 1017
constexpr LRESULT kIdentifyAnswer = 0x56475250;
HWND FindRunningPanel();
void WriteRunningHandle(HWND dialog);

}  // namespace vg
