// The control panel's icon in the notification area: the running plants
// in its menu, and a notice when one of them needs care.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vg {

// The hidden window behind the icon; created after the main dialog, and
// the icon removed again at the end.
bool CreateTrayIcon();
void RemoveTrayIcon();

// The window's class, its callback message and its timers (a test may
// send a timer message to have the plants asked at once).
constexpr const char* kTrayWindowClass = "VerdigroveTray";
constexpr UINT kTrayCallbackMessage = WM_APP + 40;
constexpr UINT_PTR kTrayTipTimer = 1;   // tooltip, and a lost icon added again
constexpr UINT_PTR kTrayCareTimer = 2;  // the plants asked for their care state
constexpr UINT kTrayTipPeriodMs = 5000;
constexpr UINT kTrayCarePeriodMs = 5 * 60 * 1000;

// The option "Tell me when a plant needs care": the 4-byte setting
// "CareNotices" beside "Options" (1 on, the default; 0 off).
constexpr const char* kCareNoticesName = "CareNotices";
bool CareNoticesOn();
void SetCareNotices(bool on);

// A running plant of the data folder, its server and its care state
// (tray_plants.cpp).
struct RunningPlant {
    HWND server = nullptr;
    std::string fileName;
    std::string plantName;
    uint32_t care = 0;
    bool cared = false;  // the server answered code 40
};
std::vector<RunningPlant> FindRunningPlants(bool askCare);
int CountRunningServers();
// Code 33 to the server; with carePage the dialog opens on the Care tab.
void OpenPlantDialog(HWND server, bool carePage);
// The server that runs the plant file of that name now, or null.
HWND ServerOfPlant(const std::string& fileName);

// Menu text of a plant, "Spider Plant — water 64 %, healthy", and the
// text of a notice (tray_notices.cpp).
std::wstring PlantMenuText(const RunningPlant& plant);

// Care notices: called by the care timer. Shows at most one notice.
void CheckPlantsForCare(HWND trayWindow);
// The plant of the notice shown last ("" when none).
const std::string& NoticePlant();
// Whether a notice would disturb the user now: the session locked, or a
// full-screen program in front.
bool UserAwayOrBusy();
// Shows the balloon (tray_icon.cpp).
bool ShowTrayNotice(const std::wstring& text);

}  // namespace vg
