// The file access the plant loader and saver need, as a small interface:
// an open file to read from, and a routine that replaces a plant file with
// new contents. The Win32 half (server/win32/plant_file_io_win32.cpp) holds
// the file shared for reading only and retries while another program holds
// it; the posix half serves the native tools. MemoryPlantReader reads from a
// buffer, for tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vg {

class PlantFileReader {
public:
    virtual ~PlantFileReader() = default;
    // Length of the file in bytes.
    virtual uint64_t Size() const = 0;
    // Reads exactly n bytes from offset; false on a failed or short read.
    virtual bool ReadAt(uint64_t offset, uint8_t* to, size_t n) = 0;
};

// Opens an existing plant file for reading, sharing it for reading only.
// Returns 0, or 1 when the file does not exist or cannot be opened (on
// Windows after 20 attempts 500 ms apart).
int OpenPlantFileForReading(const char* path, std::unique_ptr<PlantFileReader>* file);

// Writes first and then second into a temporary file beside path and moves
// it over path, so the plant file is always either the old or the new one.
// A read-only flag on path is removed first. Returns 0, 1 when the file
// cannot be created or replaced, 2 when a write fails.
int ReplacePlantFile(const char* path, const uint8_t* first, size_t firstSize,
                     const uint8_t* second, size_t secondSize);

// The temporary file ReplacePlantFile writes: path with ".tmp" appended.
inline void TemporaryPlantPath(const char* path, char* out, size_t outSize) {
    size_t n = std::strlen(path);
    if (n + 5 > outSize) n = outSize - 5;
    std::memcpy(out, path, n);
    std::memcpy(out + n, ".tmp", 5);
}

class MemoryPlantReader : public PlantFileReader {
public:
    MemoryPlantReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, uint8_t* to, size_t n) override {
        if (offset > size_ || n > size_ - offset) return false;
        if (n != 0) std::memcpy(to, data_ + offset, n);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace vg
