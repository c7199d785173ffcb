// vgplant's argument checks: see arguments.h.
#include "tools/vgplant/arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace vg {

// Checks command-line arguments before a command acts on them. The two path checks ask stat and
// answer with a phrase for the caller to print after the path, or an empty string when there is
// nothing to report. The number parser and the help test work on the argument text alone. Nothing
// here prints or keeps state, apart from errno.
std::string InputFileProblem(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return errno == ENOENT ? "does not exist" : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    return "";
}

std::string OutputFileProblem(const char* path) {
    struct stat st;
    // A failing stat is no problem here: the output file usually does not exist yet.
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory";
    return "";
}

bool ParseWholeNumber(const char* text, uint32_t& out) {
    if (text == nullptr || *text == '\0') return false;
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // strtoull would take signs and blanks; digits only.
    for (const char* c = text; *c; c++) {
        bool digit = (*c >= '0' && *c <= '9') ||
                     (base == 16 && ((*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F')));
        if (!digit) return false;
    }
    // Refuses a bare "0x", which has no digits left after the prefix.
    if (*text == '\0') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, base);
    // errno catches values beyond 64 bits, the comparison those beyond 32, such as 4294967296. out
    // is unchanged on failure.
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
    out = uint32_t(v);
    return true;
}

bool AsksForHelp(int argc, char** argv) {
    for (int i = 0; i < argc; i++)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return true;
    return false;
}

}  // namespace vg
