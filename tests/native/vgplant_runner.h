// The built vgplant run as a program, for the tests of its commands.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vg {

inline const std::string& VgplantPath() {
    static const std::string path = std::string(VG_BINARY_DIR) + "/bin/vgplant";
    return path;
}

// Runs vgplant with TZ=UTC0 and returns its exit status (-1 when it did not
// exit); its standard output goes to `output`, with its standard error too
// when `withErrors` is set, else the errors are dropped.
inline int RunVgplantCommand(const std::string& args, std::string* output, bool withErrors) {
    const std::string command =
        "TZ=UTC0 '" + VgplantPath() + "' " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    std::string text;
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunVgplant(const std::string& args, std::string* output = nullptr) {
    return RunVgplantCommand(args, output, false);
}
inline int RunVgplantWithErrors(const std::string& args, std::string* output) {
    return RunVgplantCommand(args, output, true);
}

}  // namespace vg
