// Takes the pictures of the control panel's icon menu and of a care notice
// with the shell tray Wine has: the control panel started hidden, as at
// logon, over the plants of the data folder's start list. With --thirsty
// FILE that plant's water is set low first, so that it asks for care; with
// --greeted FILE its welcome box is taken as shown.
// Writes tray-menu and tray-notice screenshots and prints the rectangle of
// each ("picture NAME left top right bottom") for the caller to cut out.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/wallglint_shared.h"
#include "controlpanel/tray_icon.h"
#include "simulation/plant_layout.h"
#include "tests/wine/support/wine_support.h"

namespace {

constexpr DWORD kAppearMs = 30000;

template <typename Condition>
bool WaitFor(Condition condition, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > ms) return false;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(50);
    }
    return true;
}

DWORD ProcessOf(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return id;
}

HWND VisibleOf(const char* className, DWORD process, bool other) {
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, className, nullptr)) != nullptr;)
        if (IsWindowVisible(w) && ((ProcessOf(w) == process) != other)) return w;
    return nullptr;
}

int ServerCount() {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, vg::kWallglintSharedName);
    if (!mapping) return 0;
    int n = 0;
    if (auto* shared = static_cast<const vg::WallglintShared*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
        n = shared->serverCount;
        UnmapViewOfFile(shared);
    }
    CloseHandle(mapping);
    return n;
}

void Picture(const char* name, HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    Sleep(1000);  // painted, and the balloon faded in
    TakeScreenshot(name);
    std::printf("picture %s %ld %ld %ld %ld\n", name, r.left, r.top, r.right, r.bottom);
}

bool ChangePlant(const std::string& path, bool thirsty) {
    std::string bytes = ReadWholeFile(path);
    if (bytes.size() < vg::PlantHeader::kFixedSize) return false;
    uint8_t* h = reinterpret_cast<uint8_t*>(&bytes[0]);
    uint32_t flags = vg::Get(h, vg::PlantHeader::flags) | vg::WelcomeShown;
    if (thirsty) {
        vg::Set(h, vg::PlantHeader::waterLevel, 0.25);
        flags &= ~vg::AutoCare;
    }
    vg::Set(h, vg::PlantHeader::flags, flags);
    return WriteWholeFile(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    int plants = 1;
    for (int i = 1; i < argc; i++) {
        const bool thirsty = !std::strcmp(argv[i], "--thirsty");
        if ((thirsty || !std::strcmp(argv[i], "--greeted")) && i + 1 < argc) {
            if (!ChangePlant(argv[i + 1], thirsty)) std::fprintf(stderr, "tray pictures: cannot change %s\n", argv[i + 1]);
            i++;
        } else if (!std::strcmp(argv[i], "--plants") && i + 1 < argc) {
            plants = std::atoi(argv[++i]);
        }
    }
    PROCESS_INFORMATION panel;
    if (!StartProgram("\"" + EnvPath("VG_INSTALL_DIR") + "\\Verdigrove.exe\"", SW_SHOWMINNOACTIVE, &panel)) {
        std::fprintf(stderr, "tray pictures: the control panel did not start\n");
        return 100;
    }
    int missing = 0;
    HWND tray = nullptr;
    if (!WaitFor([&] { return (tray = FindWindowExA(nullptr, nullptr, vg::kTrayWindowClass, nullptr)) != nullptr; },
                 kAppearMs) ||
        !WaitFor([&] { return ServerCount() >= plants; }, kAppearMs)) {
        std::fprintf(stderr, "tray pictures: no icon window or not all plants\n");
        missing = 2;
    } else {
        Sleep(8000);  // the plants' first frames
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 30, GetSystemMetrics(SM_CYSCREEN) - 8);
        PostMessageA(tray, vg::kTrayCallbackMessage, 1, WM_RBUTTONUP);
        HWND menu = nullptr;
        if (WaitFor([&] { return (menu = VisibleOf("#32768", panel.dwProcessId, false)) != nullptr; }, 10000)) {
            Picture("tray-menu", menu);
            keybd_event(VK_ESCAPE, 0, 0, 0);
            keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
            WaitFor([&] { return !IsWindowVisible(menu); }, 10000);
        } else {
            std::fprintf(stderr, "tray pictures: no menu\n");
            missing++;
        }
        DWORD_PTR result = 0;
        SendMessageTimeoutA(tray, WM_TIMER, vg::kTrayCareTimer, 0, SMTO_ABORTIFHUNG, 30000, &result);
        HWND balloon = nullptr;
        if (WaitFor([&] { return (balloon = VisibleOf("tooltips_class32", panel.dwProcessId, true)) != nullptr; },
                    10000)) {
            Picture("tray-notice", balloon);
        } else {
            std::fprintf(stderr, "tray pictures: no notice shown by the shell\n");
            TakeScreenshot("tray-notice-missing");
            missing++;
        }
    }
    if (HWND dialog = FindWindowExA(nullptr, nullptr, "#32770", "Verdigrove")) PostMessageA(dialog, WM_COMMAND, 7, 0);
    if (!WaitForProcessExit(panel.hProcess, kAppearMs)) TerminateProcess(panel.hProcess, 1);
    CloseHandle(panel.hThread);
    CloseHandle(panel.hProcess);
    return missing;
}
