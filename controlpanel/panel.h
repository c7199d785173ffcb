// The control panel's process-wide record and the operations its parts
// call on each other. One thread: everything here belongs to it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/config_store.h"

namespace vg {

struct PanelState {
    HINSTANCE instance = nullptr;
    HWND mainDialog = nullptr;
    OptionsRecord options;                 // built-in values until read
    uint8_t startList[kStartPlantsSize] = {};  // "StartPlants"
    HIMAGELIST imageList = nullptr;        // 16 x 16 plant icons
    HFONT boldFont = nullptr;              // message font, weight 700
    bool quitting = false;                 // Quit, WM_QUIT or the session's end seen
    bool quitByUser = false;               // Quit pressed, not sent by another program
    // Started hidden at logon: what would be told waits for the dialog's
    // first showing.
    bool startedHidden = false;
    std::vector<std::string> deferredMessages;
};

extern PanelState panel;

// Message box with a string of the string table as printf format, owned by
// the main dialog, titled "Verdigrove" (main_dialog.cpp). 0 when the box
// ended because the program is quitting: that is no answer.
int ShowMessage(UINT stringId, UINT type, ...);

// Plant list and server control (plant_list.cpp, servers.cpp).
void SetUpPlantList(HWND list);   // column, image list, check boxes; then fills
void FillPlantList();
void ApplyStartList();
// Starts the checked plants that do not run; the start list stays as it is.
void StartCheckedPlants();
// True also when a server does not answer whether it runs the plant while
// a server of a plant of that file name is there: no second server of a
// plant is started beside a silent one.
bool IsServerRunning(const char* path);
// Closes the servers of the plant (null: every Verdigrove server) and waits
// for their processes to end, at most kStopBoundMs. Returns how many did
// not end. `strict`: also waits until no other server is starting, ending
// or silent, which could still be writing this plant's files; one that
// stays so counts as not ended.
constexpr DWORD kStopBoundMs = 30000;
// Whether any Verdigrove server is there, listed or not.
bool AnyServerRunning();
int StopServers(const char* path, bool strict = false);
void StartServer(const char* path);
void AddPlant();
void DeleteSelectedPlant();

// Waits until done() is true or ms have passed, dispatching the thread's
// messages meanwhile; a WM_QUIT seen sets quitting and is posted again
// (pumped_wait.cpp). False when the time ran out.
bool WaitPumping(const std::function<bool()>& done, DWORD ms);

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
// Opens the guide; tells the user when it cannot be opened.
void OpenGuide(HWND owner);
// Writes "Options" and "StartPlants", then updates the Startup shortcut.
void SaveSettings();

// The About box (about_dialog.cpp), modal, owned by the main dialog.
void ShowAboutBox();

// Single instance (single_instance.cpp): the value the main dialog answers
// to kIdentifyMessage; kShowPanelMessage (wParam 1: show yourself) is
// answered with kIdentifyAnswer, or kPanelEnding once the panel quits.
// FindRunningPanel looks through "(DFC)Running" and returns the running
// panel's main dialog, or null.
constexpr UINT kIdentifyMessage = 33785;  // WM_APP + 1017
constexpr UINT kShowPanelMessage = 33786;
constexpr UINT kShowDeferredMessage = 33787;  // to itself
constexpr LRESULT kIdentifyAnswer = 0x56475250;
constexpr LRESULT kPanelEnding = 0x56475245;
HWND FindRunningPanel();
void WriteRunningHandle(HWND dialog);
// Null when another panel runs and has been handed over to (this start
// ends); otherwise the named mutex this panel holds until LeaveThePanelPlace.
HANDLE BecomeTheOnlyPanel(bool hidden);
void LeaveThePanelPlace(HANDLE mutex);

}  // namespace vg
