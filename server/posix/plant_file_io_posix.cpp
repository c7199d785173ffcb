// Plant file access for the native tools: plain POSIX reads, and a save that
// writes a temporary file beside the plant file, syncs it and renames it
// over the plant file. POSIX has no sharing modes, so nothing is retried.
#include "server/plant_file_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vg {

namespace {

class PosixPlantReader : public PlantFileReader {
public:
    PosixPlantReader(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~PosixPlantReader() override { close(fd_); }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, uint8_t* to, size_t n) override {
        while (n > 0) {
            if (offset > uint64_t(LLONG_MAX)) return false;
            ssize_t got = pread(fd_, to, n, off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            to += got;
            n -= size_t(got);
            offset += uint64_t(got);
        }
        return true;
    }

private:
    int fd_;
    uint64_t size_;
};

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

}  // namespace

int OpenPlantFileForReading(const char* path, std::unique_ptr<PlantFileReader>* file) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 1;
    }
    file->reset(new PosixPlantReader(fd, uint64_t(st.st_size)));
    return 0;
}

int ReplacePlantFile(const char* path, const uint8_t* first, size_t firstSize, const uint8_t* second,
                     size_t secondSize) {
    char temp[PATH_MAX];
    TemporaryPlantPath(path, temp, sizeof temp);
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    // Both writes are attempted even when the first fails.
    bool ok = WriteAll(fd, first, firstSize);
    ok = WriteAll(fd, second, secondSize) && ok;
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(temp);
        return 2;
    }
    if (rename(temp, path) != 0) {
        unlink(temp);
        return 1;
    }
    return 0;
}

}  // namespace vg
