// Test bench of the server tests: the shared section and the log of the
// stand-in hook library, a surface window standing for the desktop, plant
// fixtures on disk and VGServer processes driven through their window.
#pragma once

#include <windows.h>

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

private:
    HANDLE sharedMapping = nullptr, logMapping = nullptr;
};

// A small plant the loader accepts: a root, one leaf, curves everywhere.
struct PlantSpec {
    uint32_t tickSeconds = 60;
    uint32_t flags = 0;
    int32_t clock = 0;  // 0: now
    RECT place = {400, 300, 500, 420};  // on a 1024 x 768 screen
    double sizeScale = 1.0;
    double minWidth = 0.05, maxWidth = 0.5, minHeight = 0.1, maxHeight = 0.75;
};
vg::Plant MakePlant(const PlantSpec& spec);
bool WritePlant(const std::string& path, const vg::Plant& plant);
// Reads header and records as stored; false when the file is not whole.
bool ReadPlant(const std::string& path, vg::Plant& plant);

class ServerProcess {
public:
    ~ServerProcess();
    // Starts the server with this command line tail.
    bool Start(const std::string& tail, const std::string& program = FakeHookServerPath());
    // Waits for the server's window to appear in the shared list.
    bool WaitRegistered(const HookBench& bench, DWORD ms = 10000);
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
// Texts of a window's static children, joined by newlines.
std::string StaticTexts(HWND window);

inline std::string TestPlantName(const char* name) { return std::string(name) + ".PLT"; }

}  // namespace vgtest
