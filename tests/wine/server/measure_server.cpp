// vg_measure_server PLANT: starts one VGServer beside the stand-in hook
// library (bin\fakehook) and prints the times from process start to its
// registration, to its start picture with the banner, to the answer of a
// code-14 query sent right after the registration (which a long catch-up
// must not hold up) and to its first frame, one "name value unit" line each.
// The server keeps running (scripts/measure-server measures its CPU and
// memory from outside and then closes it), unless --close is given.
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/wallglint_shared.h"
#include "tests/wine/server/fake_hook_log.h"

namespace {

std::string ProgramDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\'));
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(to.QuadPart - from.QuadPart) / double(f.QuadPart);
}

bool Start(const std::string& program, const std::string& tail, PROCESS_INFORMATION* pi) {
    std::string line = "\"" + program + "\" " + tail;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    return CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          pi) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool closeAfter = argc == 3 && std::string(argv[2]) == "--close";
    if (argc != 2 && !closeAfter) {
        std::fprintf(stderr, "usage: vg_measure_server PLANT [--close]\n");
        return 2;
    }
    HANDLE m1 = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                   vg::kWallglintSharedSize, vg::kFakeSharedName);
    HANDLE m2 = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                   sizeof(vg::FakeHookLog), vg::kFakeHookLogName);
    auto* shared = static_cast<vg::WallglintShared*>(MapViewOfFile(m1, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* log = static_cast<vg::FakeHookLog*>(MapViewOfFile(m2, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!shared || !log) return 1;
    ZeroMemory(shared, sizeof *shared);
    ZeroMemory(log, sizeof *log);
    shared->hookMessage = RegisterWindowMessageA(vg::kWallglintHookMessageName);
    // A hidden window of the surface's class, which the server takes for
    // the desktop window (it draws nothing there: nobody sends code 1).
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = vg::kWallglintSurfaceClass;
    RegisterClassA(&wc);
    HWND surface = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    shared->desktopWindow = uint32_t(uintptr_t(surface));
    std::snprintf(shared->queryPath, sizeof shared->queryPath, "%s", argv[1]);

    // First frame: the start-up's own update comes first, the frame's second.
    LARGE_INTEGER t0, t1, t2, tPicture, tAnswer;
    PROCESS_INFORMATION server = {};
    QueryPerformanceCounter(&t0);
    if (!Start(ProgramDir() + "\\fakehook\\VGServer.exe", argv[1], &server)) return 1;
    // The stand-in library counts the registration before it stores the
    // window: wait for the window itself.
    while ((log->registerCalls == 0 || log->registeredWindow == 0) &&
           WaitForSingleObject(server.hProcess, 1) == WAIT_TIMEOUT) {}
    QueryPerformanceCounter(&t1);
    HWND window = HWND(uintptr_t(log->registeredWindow));
    if (window == nullptr) {
        std::fprintf(stderr, "vg_measure_server: the server ended before it registered\n");
        CloseHandle(server.hProcess);
        CloseHandle(server.hThread);
        return 1;
    }
    DWORD_PTR answer = 99;
    BOOL answered = SendMessageTimeoutA(window, shared->hookMessage, vg::HookQueryPlantFile, 0,
                                        SMTO_NORMAL, 600000, &answer);
    QueryPerformanceCounter(&tAnswer);
    while (log->updateCalls < 1 && WaitForSingleObject(server.hProcess, 1) == WAIT_TIMEOUT) {}
    QueryPerformanceCounter(&tPicture);
    while (log->updateCalls < 2 && WaitForSingleObject(server.hProcess, 1) == WAIT_TIMEOUT) {}
    QueryPerformanceCounter(&t2);
    if (log->updateCalls < 2) {
        std::fprintf(stderr, "vg_measure_server: the server ended before its first frame\n");
        return 1;
    }
    std::printf("start_to_registered %.3f s\n", Seconds(t0, t1));
    std::printf("start_to_start_picture %.3f s\n", Seconds(t0, tPicture));
    std::printf("code14_answer_after_registration %.3f s (answer %ld%s)\n", Seconds(t1, tAnswer),
                long(answer), answered ? "" : ", not answered");
    std::printf("start_to_first_frame %.3f s\n", Seconds(t0, t2));
    std::printf("registered_to_first_frame %.3f s\n", Seconds(t1, t2));
    if (closeAfter) {
        // Ended here, so that it adds nothing to the next measurement.
        PostMessageA(window, WM_CLOSE, 0, 0);
        WaitForSingleObject(server.hProcess, 60000);
    }
    CloseHandle(server.hProcess);
    CloseHandle(server.hThread);
    return 0;
}
