// Bounded composition of the store's paths and the data directories.
#include "common/config_paths.h"

#include <cstdio>
#include <cstring>

namespace vg {

namespace {

// A bounded string being built in a caller's buffer. Once something does
// not fit, it stays failed and the buffer holds "".
class PathBuilder {
public:
    PathBuilder(char* buffer, uint32_t size) : buffer_(buffer), size_(size) {
        if (size_ > 0) buffer_[0] = '\0';
    }

    void Append(const char* text, size_t length) {
        if (!ok_) return;
        if (size_ == 0 || length >= size_ - length_) {
            Fail();
            return;
        }
        std::memcpy(buffer_ + length_, text, length);
        length_ += uint32_t(length);
        buffer_[length_] = '\0';
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }

    bool EndsWith(char c) const { return length_ > 0 && buffer_[length_ - 1] == c; }
    uint32_t Length() const { return length_; }
    bool Ok() const { return ok_; }
    void Fail() {
        ok_ = false;
        length_ = 0;
        if (size_ > 0) buffer_[0] = '\0';
    }

private:
    char* buffer_;
    uint32_t size_;
    uint32_t length_ = 0;
    bool ok_ = true;
};

// Length of a zero-terminated field of `size` bytes, or -1 when it is not
// terminated inside the field.
int TerminatedLength(const uint8_t* field, uint32_t size) {
    const void* end = std::memchr(field, 0, size);
    if (end == nullptr) return -1;
    return int(static_cast<const uint8_t*>(end) - field);
}

}  // namespace

bool ComposeDataDirectories(const uint8_t* record, const char* userName, DataDirectories* dirs) {
    std::memset(dirs, 0, sizeof *dirs);
    const int installLength = TerminatedLength(record + InstallRecord::installDir, kPathSize);
    const int dataLength = TerminatedLength(record + InstallRecord::dataDir, kDataDirSize);
    if (installLength < 0 || dataLength < 0) return false;
    const char* dataDir = reinterpret_cast<const char*>(record + InstallRecord::dataDir);
    const uint16_t perUser = uint16_t(record[InstallRecord::perUser] | record[InstallRecord::perUser + 1] << 8);

    PathBuilder user(dirs->userDataDir, kDataDirSize);
    user.Append(dataDir, size_t(dataLength));
    if (perUser != 0 && userName != nullptr && userName[0] != '\0') {
        if (!user.EndsWith('\\')) user.Append("\\");
        user.Append(userName);
    }
    if (!user.Ok()) {
        std::memset(dirs, 0, sizeof *dirs);
        return false;
    }
    std::memcpy(dirs->installDir, record + InstallRecord::installDir, size_t(installLength));
    std::memcpy(dirs->commonDataDir, dataDir, size_t(dataLength));
    return true;
}

bool ComposeStorePath(const char* dir, const char* name, int index, char* path, uint32_t pathSize) {
    PathBuilder out(path, pathSize);
    if (dir == nullptr || name == nullptr || dir[0] == '\0' || name[0] == '\0') {
        out.Fail();
        return false;
    }
    out.Append(dir);
    if (!out.EndsWith('\\')) out.Append("\\");
    out.Append(name);
    if (index != kNoIndex) {
        // The last dot of the file name is always that of ".dcf", so the
        // index goes right before it: "a.b" with index 2 is "a.b2.dcf".
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", index);
        out.Append(digits);
    }
    out.Append(".dcf");
    return out.Ok();
}

}  // namespace vg
