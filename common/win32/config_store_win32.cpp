// Win32 half of the configuration store: the install record in the
// registry, the logon name, and the file and directory primitives.
#include <windows.h>

#include <cstring>
#include <vector>

#include "common/store_primitives.h"
#include "common/win32/code_pages.h"

namespace vg {

namespace {

// The setup program stores each folder in the system's ANSI code page where
// that spells it, else in UTF-8 (see installer/verdigrove.nsi): both become
// the process code page here, in place. A field that does not end inside
// its bytes, or would not fit once converted, stays as stored (and is
// judged as before).
void FoldersInProcessCodePage(uint8_t* record) {
    const struct {
        uint32_t offset, size;
    } folders[] = {{InstallRecord::installDir, kPathSize}, {InstallRecord::dataDir, kDataDirSize}};
    for (const auto& folder : folders) {
        char* field = reinterpret_cast<char*>(record + folder.offset);
        if (!std::memchr(field, 0, folder.size)) continue;
        char converted[kDataDirSize];
        if (!StoredToProcess(field, folder.size, converted, folder.size) || std::strcmp(converted, field) == 0)
            continue;
        std::memcpy(field, converted, std::strlen(converted) + 1);
    }
}

}  // namespace

int ReadInstallRecord(const char* valueName, uint8_t* dest) {
    HKEY key = nullptr;
    // The record lives in the 32-bit view of the registry, where the setup
    // program writes it, so that the 32-bit and 64-bit programs find one.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Veltrane", 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) !=
        ERROR_SUCCESS) {
        return 0;
    }
    DWORD size = 0;
    int copied = 0;
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        std::vector<uint8_t> value(size);
        DWORD got = size;
        if (RegQueryValueExA(key, valueName, nullptr, nullptr, value.data(), &got) == ERROR_SUCCESS && got > 0) {
            copied = int(got < kInstallRecordSize ? got : kInstallRecordSize);
            std::memcpy(dest, value.data(), size_t(copied));
        }
    }
    RegCloseKey(key);
    if (copied == int(kInstallRecordSize)) FoldersInProcessCodePage(dest);
    return copied;
}

uint32_t ReadLogonUserName(char* name, uint32_t size) {
    if (size == 0) return 0;
    DWORD length = size;
    if (!GetUserNameA(name, &length) || length == 0) {
        name[0] = '\0';
        return 0;
    }
    // length counts the terminator.
    return uint32_t(std::strlen(name));
}

bool PathExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

int32_t ReadFileBytes(const char* path, void* buffer, int32_t size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int32_t result = 0;
    if (buffer == nullptr) {
        LARGE_INTEGER fileSize;
        // A file too large for the count is reported as unusable.
        if (GetFileSizeEx(file, &fileSize) && fileSize.QuadPart <= 0x7FFFFFFF) result = int32_t(fileSize.QuadPart);
    } else {
        uint8_t* at = static_cast<uint8_t*>(buffer);
        while (result < size) {
            DWORD got = 0;
            if (!ReadFile(file, at + result, DWORD(size - result), &got, nullptr) || got == 0) break;
            result += int32_t(got);
        }
    }
    CloseHandle(file);
    return result;
}

int32_t WriteFileBytes(const char* path, const void* buffer, int32_t size) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int32_t result = 0;
    const uint8_t* at = static_cast<const uint8_t*>(buffer);
    while (buffer != nullptr && result < size) {
        DWORD written = 0;
        if (!WriteFile(file, at + result, DWORD(size - result), &written, nullptr) || written == 0) break;
        result += int32_t(written);
    }
    CloseHandle(file);
    return result;
}

int CreateDirectoryWithRetry(const char* path) {
    // The system may report the directory created before it can be seen;
    // then it is asked again, 100 ms apart, 11 times in all.
    for (int attempt = 0; attempt < 11; ++attempt) {
        if (attempt > 0) Sleep(100);
        if (!CreateDirectoryA(path, nullptr)) {
            if (GetLastError() != ERROR_ALREADY_EXISTS) return 1;
            const DWORD attributes = GetFileAttributesA(path);
            if (attributes == INVALID_FILE_ATTRIBUTES) continue;
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
        }
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return 0;
    }
    return 1;
}

}  // namespace vg
