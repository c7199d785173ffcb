// Windows-side helpers of the Wine tests (see wine_support.h).
#include "wine_support.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Gathers the Win32 calls behind the tests' screen captures, window searches, process starts and
// file access, reporting trouble through empty strings, empty vectors, null or false. Screenshots
// take their folder from the environment, copy the desktop into a bitmap section and go through
// the bitmap writer to the whole-file writer. The string forms of reading and writing rest on the
// pointer forms. Emptying a directory is done by deleting without looking at errors, creating
// again and then checking the result on disk.
std::string EnvPath(const char* name) {
    char value[32768];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // If the buffer is too small, the call returns the size it needs, so a length at or above the
    // buffer size means the value was not copied. A variable set to nothing also ends here.
    if (length == 0 || length >= sizeof value) return std::string();
    // Trailing separators go only while more than three characters remain: "C:\out\" becomes
    // "C:\out", but the root "C:\" keeps its backslash.
    std::string path(value, length);
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

namespace {

// The pixels must already be laid out as the file wants them, because they are appended unchanged.
// A width of 5 needs 15 bytes a row, padded to 16.
bool WriteBitmapFile(const std::string& path, int width, int height, const void* pixels) {
    // Bottom-up 24-bit rows, each padded to four bytes.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + imageBytes;
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = imageBytes;
    std::string bytes;
    bytes.append(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(static_cast<const char*>(pixels), imageBytes);
    return WriteWholeFile(path, bytes);
}

}  // namespace

std::vector<COLORREF> ScreenPixels(const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<COLORREF> pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, and 32-bit rows have no padding, so
    // bits[k] is simply pixel k in reading order.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    uint32_t* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        // GDI may batch its drawing; the flush makes sure the copy is finished before the memory
        // is read directly.
        GdiFlush();
        // The bitmap holds red in the high colour byte and COLORREF holds it in the low one:
        // 0x00FF8000 becomes 0x000080FF.
        for (int k = 0; k < w * h; ++k)
            pixels.push_back(RGB((bits[k] >> 16) & 255, (bits[k] >> 8) & 255, bits[k] & 255));
        // A bitmap must be out of the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::string DescribeVisibleWindows() {
    std::string lines;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (!IsWindowVisible(w)) continue;
        char className[64] = "", title[96] = "", line[320];
        GetClassNameA(w, className, sizeof className);
        GetWindowTextA(w, title, sizeof title);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        RECT r = {};
        GetWindowRect(w, &r);
        std::snprintf(line, sizeof line, "  pid %lu %s \"%s\" (%ld,%ld)-(%ld,%ld)%s\n", (unsigned long)pid,
                      className, title, r.left, r.top, r.right, r.bottom, IsWindowEnabled(w) ? "" : " disabled");
        lines += line;
    }
    return lines;
}

std::string TakeScreenshot(const char* name) {
    std::string dir = EnvPath("VG_ARTIFACTS_DIR");
    if (dir.empty()) dir = ".";
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string path = dir + "\\" + name + ".bmp";

    // The virtual screen can start at negative coordinates when a monitor lies left of or above
    // the primary one.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) return std::string();

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height gives bottom-up rows, the layout WriteBitmapFile expects.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    bool saved = false;
    if (bitmap && pixels) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // CAPTUREBLT brings layered windows into the picture too.
        if (BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY | CAPTUREBLT)) {
            GdiFlush();
            // The pixels belong to the bitmap, so they are written out before it is deleted.
            saved = WriteBitmapFile(path, width, height, pixels);
        }
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved ? path : std::string();
}

bool StartProgram(const std::string& commandLine, int showCommand, PROCESS_INFORMATION* processInfo) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // Without this flag wShowWindow is ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    // CreateProcess takes a writable, null-terminated buffer. With no application name given, the
    // program is the first token of the line, so a path with spaces needs quotes.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    *processInfo = PROCESS_INFORMATION{};
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          processInfo) != 0;
}

bool WaitForProcessExit(HANDLE process, DWORD ms, DWORD* exitCode) {
    // A timeout and a failed wait both give false, and the process is left running.
    if (WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return false;
    if (exitCode && !GetExitCodeProcess(process, exitCode)) return false;
    return true;
}

HWND FindWindowWithin(const char* className, const char* title, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND found = FindWindowA(className, title)) return found;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        // The search comes first, so even ms = 0 looks once.
        if (GetTickCount() - start >= ms) return nullptr;
        Sleep(50);
    }
}

bool ReadWholeFile(const std::string& path, std::string* contents) {
    // Sharing for writing lets a file be read while another program still has it open for writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    contents->clear();
    char chunk[65536];
    DWORD got = 0;
    bool ok = true;
    for (;;) {
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            ok = false;
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) break;
        contents->append(chunk, got);
    }
    CloseHandle(file);
    return ok;
}

std::string ReadWholeFile(const std::string& path) {
    std::string contents;
    // A read that fails midway leaves its first chunks in the string; they are dropped here.
    if (!ReadWholeFile(path, &contents)) contents.clear();
    return contents;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const char* bytes = static_cast<const char*>(data);
    bool ok = true;
    while (size > 0) {
        // WriteFile counts in 32 bits, so large data goes in pieces: 0x10000001 bytes are written
        // as 0x10000000 and then 1.
        DWORD part = size > 0x10000000 ? 0x10000000 : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(file, bytes, part, &written, nullptr) || written != part) {
            ok = false;
            break;
        }
        bytes += part;
        size -= part;
    }
    CloseHandle(file);
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& contents) {
    return WriteWholeFile(path, contents.data(), contents.size());
}

namespace {

void DeleteTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string entry = found.cFileName;
            // Following these entries would recurse into the same directory or its parent. In a
            // do-while loop, continue still runs the condition, which fetches the next entry.
            if (entry == "." || entry == "..") continue;
            const std::string full = path + "\\" + entry;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(full);
            } else {
                // Windows refuses to delete a read-only file, so its attributes are reset first.
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(search, &found));
        // The search handle keeps the directory in use, so it is closed before the removal.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

bool IsDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // The failure value has all bits set and would pass the directory test by itself.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool FreshDirectory(const std::string& path) {
    if (path.empty()) return false;
    DeleteTree(path);
    // Starting at index 3 skips the drive root: for "C:\a\b" this creates "C:\a", and the call
    // after the loop creates the last level.
    for (size_t at = path.find_first_of("\\/", 3); at != std::string::npos;
         at = path.find_first_of("\\/", at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
    if (!IsDirectory(path)) return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    // Whatever DeleteTree could not remove, such as a file held open, shows up here and makes the
    // result false.
    bool empty = true;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string entry = found.cFileName;
            if (entry != "." && entry != "..") empty = false;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return empty;
}
