// Native half of the configuration store, for the tools and tests on Linux:
// there is no registry, so no install record; files and directories are the
// host's, with a backslash in a path taken as a separator.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/store_primitives.h"

namespace vg {

namespace {

std::string HostPath(const char* path) {
    std::string host(path);
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    return host;
}

}  // namespace

int ReadInstallRecord(const char*, uint8_t*) {
    return 0;
}

uint32_t ReadLogonUserName(char* name, uint32_t size) {
    if (size == 0) return 0;
    name[0] = '\0';
    const char* user = std::getenv("USER");
    if (user == nullptr) return 0;
    const size_t length = std::strlen(user);
    // The terminator needs a byte too: a name of 8 letters is refused for size 8, not cut, and
    // name stays empty.
    if (length >= size) return 0;
    std::memcpy(name, user, length + 1);
    return uint32_t(length);
}

bool PathExists(const char* path) {
    struct stat info;
    return path != nullptr && path[0] != '\0' && stat(HostPath(path).c_str(), &info) == 0;
}

int32_t ReadFileBytes(const char* path, void* buffer, int32_t size) {
    std::FILE* file = std::fopen(HostPath(path).c_str(), "rb");
    if (file == nullptr) return 0;
    int32_t result = 0;
    // A null buffer asks for the file's size instead. An empty file gives 0, just as one that
    // cannot be opened or is too large for the count.
    if (buffer == nullptr) {
        struct stat info;
        if (fstat(fileno(file), &info) == 0 && info.st_size <= 0x7FFFFFFF) result = int32_t(info.st_size);
    } else if (size > 0) {
        result = int32_t(std::fread(buffer, 1, size_t(size), file));
    }
    std::fclose(file);
    return result;
}

int32_t WriteFileBytes(const char* path, const void* buffer, int32_t size) {
    // Opening truncates, so a null buffer or a size of 0 leaves an empty file and returns 0.
    std::FILE* file = std::fopen(HostPath(path).c_str(), "wb");
    if (file == nullptr) return 0;
    int32_t result = 0;
    if (buffer != nullptr && size > 0) result = int32_t(std::fwrite(buffer, 1, size_t(size), file));
    // Buffered bytes may reach the disk only on closing, so a failed close voids the count from
    // fwrite.
    if (std::fclose(file) != 0) result = 0;
    return result;
}

int CreateDirectoryWithRetry(const char* path) {
    const std::string host = HostPath(path);
    if (mkdir(host.c_str(), 0777) == 0) return 0;
    struct stat info;
    // errno is tested before stat can overwrite it. A directory already there counts as success, a
    // plain file of that name does not.
    return (errno == EEXIST && stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ? 0 : 1;
}

}  // namespace vg
