// The server's command line: the whole tail after the program name is the
// plant path. The control panel passes it unquoted; shells, shortcuts and
// Wine pass a path with blanks enclosed in double quotes, and since a
// Windows path cannot contain a double quote, one enclosing pair is dropped.
#include "server/win32/server_core.h"

#include <cstring>

namespace vg {

const char* CommandLineTail(const char* commandLine) {
    const char* p = commandLine ? commandLine : "";
    if (*p == '"') {
        p++;
        while (*p && *p != '"') p++;
        if (*p == '"') p++;
    } else {
        while (*p && *p != ' ' && *p != '\t') p++;
    }
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

bool PlantPathFromTail(const char* tail, std::string& path) {
    path = tail ? tail : "";
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path.size() < 256;
}

}  // namespace vg
