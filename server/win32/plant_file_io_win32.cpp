// Plant file access on Windows. The file is opened for reading with sharing
// for reading only; while another program holds it the open is tried again,
// 20 attempts 500 ms apart. A save removes the read-only flag, writes a
// temporary file beside the plant file (shared for reading only while open)
// and moves it over the plant file, so an interrupted save leaves either the
// old or the new complete file.
#include <windows.h>

#include "server/plant_file_io.h"

namespace vg {

namespace {

constexpr int kOpenAttempts = 20;
constexpr DWORD kOpenRetryMs = 500;

class Win32PlantReader : public PlantFileReader {
public:
    Win32PlantReader(HANDLE file, uint64_t size) : file_(file), size_(size) {}
    ~Win32PlantReader() override { CloseHandle(file_); }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, uint8_t* to, size_t n) override {
        LONG high = LONG(offset >> 32);
        if (SetFilePointer(file_, LONG(uint32_t(offset)), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
            GetLastError() != NO_ERROR)
            return false;
        while (n > 0) {
            DWORD chunk = n > 0x40000000 ? 0x40000000 : DWORD(n);
            DWORD got = 0;
            if (!ReadFile(file_, to, chunk, &got, nullptr) || got == 0) return false;
            to += got;
            n -= got;
        }
        return true;
    }

private:
    HANDLE file_;
    uint64_t size_;
};

bool WriteAll(HANDLE file, const uint8_t* p, size_t n) {
    while (n > 0) {
        DWORD chunk = n > 0x40000000 ? 0x40000000 : DWORD(n);
        DWORD put = 0;
        if (!WriteFile(file, p, chunk, &put, nullptr) || put != chunk) return false;
        p += put;
        n -= put;
    }
    return true;
}

}  // namespace

int OpenPlantFileForReading(const char* path, std::unique_ptr<PlantFileReader>* file) {
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 1;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kOpenAttempts; attempt++) {
        if (attempt > 0) Sleep(kOpenRetryMs);
        h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (h != INVALID_HANDLE_VALUE) break;
    }
    if (h == INVALID_HANDLE_VALUE) return 1;
    DWORD high = 0;
    DWORD low = GetFileSize(h, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        CloseHandle(h);
        return 1;
    }
    file->reset(new Win32PlantReader(h, uint64_t(high) << 32 | low));
    return 0;
}

int ReplacePlantFile(const char* path, const uint8_t* first, size_t firstSize, const uint8_t* second,
                     size_t secondSize) {
    char temp[MAX_PATH + 8];
    TemporaryPlantPath(path, temp, sizeof temp);

    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(temp, FILE_ATTRIBUTE_NORMAL);
    HANDLE h = CreateFileA(temp, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    // Both writes are attempted even when the first fails.
    bool ok = WriteAll(h, first, firstSize);
    ok = WriteAll(h, second, secondSize) && ok;
    ok = FlushFileBuffers(h) && ok;
    ok = CloseHandle(h) && ok;
    if (!ok) {
        DeleteFileA(temp);
        return 2;
    }
    if (!MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp);
        return 1;
    }
    return 0;
}

}  // namespace vg
