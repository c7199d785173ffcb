// vg_start_at_logon: starts a program as the Startup shortcut does at
// logon, with the show command 7 (minimized, not activated), and exits with
// 0 once it runs. Wine's "start /min" passes 2, hence this program.
//
//   vg_start_at_logon PROGRAM.EXE
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vg_start_at_logon PROGRAM.EXE\n", stderr);
        return 2;
    }
    char commandLine[MAX_PATH + 3];
    if (std::snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[1]) >= int(sizeof commandLine)) {
        std::fputs("vg_start_at_logon: path too long\n", stderr);
        return 2;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(argv[1], commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "vg_start_at_logon: cannot start %s (error %lu)\n", argv[1],
                     GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
