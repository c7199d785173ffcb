// Test bench of the server tests: the shared section and the log of the
// stand-in hook library, a surface window standing for the desktop, plant
// fixtures on disk and VGServer processes driven through their window.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/wallglint_shared.h"
#include "simulation/plant.h"
#include "tests/wine/server/fake_hook_log.h"

namespace vgtest {

// Folder of the test program; VGServer.exe with the stand-in library.
std::string TestProgramDir();
std::string FakeHookServerPath();
// A fresh, empty folder for one test.
std::string FreshFolder(const std::string& name);

// Delivers this thread's messages for ms milliseconds.
void PumpFor(DWORD ms);
// Polls done() while pumping messages; true when it held within ms.
template <typename F>
bool WaitUntil(F done, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start >= ms) return done();
        PumpFor(20);
    }
}

class HookBench {
public:
    HookBench();
    ~HookBench();
    vg::WallglintShared* shared = nullptr;
    vg::FakeHookLog* log = nullptr;
    HWND surface = nullptr;  // stands for the desktop window
    // Background of the surface, and the code-22 notices it has received.
    static constexpr COLORREF kBackground = RGB(0, 96, 160);
    static long dialogClosedNotices;

private:
    HANDLE sharedMapping = nullptr, logMapping = nullptr;
};

// A small plant the loader accepts: a root of one kind, curves everywhere.
struct PlantRecipe {
    uint32_t tickSeconds = 60;
    uint32_t flags = vg::WelcomeShown;  // greeted already: no welcome box over the surface
    int32_t clock = 0;  // 0: now
    RECT place = {400, 300, 500, 420};  // on a 1024 x 768 screen
    double sizeScale = 1.0;
    double pixelScaleFactor = 0.01;
    uint32_t padding = 0;  // bytes of unused table room, for a slow save
    double minWidth = 0.05, maxWidth = 0.5, minHeight = 0.1, maxHeight = 0.75;
};
vg::Plant MakePlant(const PlantRecipe& recipe);
void ApplySpec(vg::Plant& plant, const PlantRecipe& recipe);
// The sample plant of the species tools (it draws a stem and leaves),
// with the recipe's clock, flags, placement and limits.
vg::Plant MakeDrawnPlant(const PlantRecipe& recipe, double pixelScaleFactor = 0.2);
bool WritePlant(const std::string& path, const vg::Plant& plant);
// A 16 x 16 icon of one colour at 32 bits per pixel, optionally with a
// dark frame, as a plant file may begin.
std::vector<uint8_t> SmallIcon(COLORREF colour, bool framed = false);
// Reads header and records as stored; false when the file is not whole.
bool ReadPlant(const std::string& path, vg::Plant& plant);

class ServerProcess {
public:
    ~ServerProcess();
    // Starts the server with this command line tail.
    bool Start(const std::string& tail, const std::string& program = FakeHookServerPath());
    // Waits for the server's window to appear in the shared list.
    bool WaitRegistered(const HookBench& bench, DWORD ms = 20000);
    // The same through a shared section (the real library's): window is set
    // once the process's window is listed; false when it ends first.
    bool WaitListed(const vg::WallglintShared* shared, DWORD ms);
    // The hook message with a code, sent to the server's window.
    LRESULT Hook(const HookBench& bench, WPARAM code, LPARAM lParam = 0);
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Exit code, or STILL_ACTIVE when it did not end within ms.
    DWORD WaitExit(DWORD ms = 15000);
    void Kill();
    DWORD Id() const { return info.dwProcessId; }
    HWND window = nullptr;
    PROCESS_INFORMATION info = {};
};

// Top-level windows of a process with the given title.
HWND FindProcessWindow(DWORD processId, const char* title, DWORD ms);
// The file names of the plant files (*.PLT) in a folder.
std::vector<std::string> PlantNames(const std::string& dir);
// Texts of a window's static children, joined by newlines.
std::string StaticTexts(HWND window);

// editRect of the shared section.
void SetEditRect(vg::WallglintShared* shared, const RECT& r);
RECT EditRect(const vg::WallglintShared* shared);

// Servers as the real hook library of this process lists them (live
// windows only); those that answer code 14 for a path; and the end of them
// all (closed, and what stays terminated).
std::vector<HWND> ListedServers();
std::vector<HWND> ServersOf(const std::string& path);
void EndAllServers();

// The plant file's last write time is set far back, so that the next save
// shows; SavedSinceMark tells whether it has come.
void MarkWriteTime(const std::string& path);
bool SavedSinceMark(const std::string& path);

// One server of one plant file in a fresh folder, with the bench around it.
class ServerFixture : public ::testing::Test {
protected:
    // Writes the plant, starts its server and waits for its first save.
    void Run(const PlantRecipe& recipe, const std::string& fileName = "TEST.PLT");
    void Run(const vg::Plant& plant, const std::string& fileName = "TEST.PLT");
    // Waits for the next save after the mark, then marks again.
    bool WaitSaved(DWORD ms = 20000);
    // Waits until the start-up's second cycle has drawn the first frame
    // (the update after the one at registration): plantRect is settled.
    bool WaitFirstFrame(DWORD ms = 10000);
    // The plant as stored now (retried while a save is under way).
    vg::Plant Stored();
    // plantRect, as the server reports it with code 9.
    RECT PlantRect();
    // WM_CLOSE, and the exit code.
    DWORD Close();

    HookBench bench;
    std::string folder = FreshFolder("plant");
    std::string path;
    ServerProcess server;
};

inline std::string TestPlantName(const char* name) { return std::string(name) + ".PLT"; }

}  // namespace vgtest

// Rectangles compare and print in the test messages.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& out, const RECT& r);
