// The bench itself: a screen of the expected size, the folders the bench
// names, the install record as a 32-bit program sees it, and screenshots.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "wine_support.h"

namespace {

// The text ends at the first zero byte, so the field must be terminated inside the buffer; the
// caller's zero-filled 1024-byte array sees to that for a 540-byte record.
std::string RecordString(const uint8_t* record, size_t offset) {
    return std::string(reinterpret_cast<const char*>(record + offset));
}

void PumpMessagesFor(DWORD ms) {
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps past zero.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        // Yields between rounds, so that waiting does not take a whole processor.
        Sleep(10);
    }
}

}  // namespace

TEST(WineBench, ScreenHasTheBenchSize) {
    const char* geometry = getenv("VG_XVFB_GEOMETRY");
    // An unset variable counts as 1024x768; with another geometry only a positive width is
    // required.
    if (geometry == nullptr || std::strcmp(geometry, "1024x768") == 0) {
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    } else {
        EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    }
}

TEST(WineBench, FoldersAreNamedAsWindowsPaths) {
    for (const char* name : {"VG_INSTALL_DIR", "VG_DATA_DIR", "VG_ARTIFACTS_DIR", "VG_SOURCE_DIR"}) {
        SCOPED_TRACE(name);
        const std::string path = EnvPath(name);
        // The shortest path that passes is a bare drive root, a letter followed by ":\".
        ASSERT_GE(path.size(), 3u);
        EXPECT_EQ(path.substr(1, 2), ":\\");
        const DWORD attributes = GetFileAttributesA(path.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    EXPECT_NE(GetFileAttributesA((EnvPath("VG_INSTALL_DIR") + "\\VGServer.exe").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

TEST(WineBench, InstallRecordIsVisibleToThirtyTwoBitPrograms) {
    HKEY key = nullptr;
    // KEY_WOW64_32KEY picks the 32-bit registry view whatever the bitness of this test program.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Veltrane", 0, KEY_READ | KEY_WOW64_32KEY, &key), ERROR_SUCCESS);
    uint8_t record[1024] = {};
    DWORD size = sizeof record;
    // size goes in as the buffer's capacity and comes back as the bytes stored; a longer value
    // yields ERROR_MORE_DATA and fails the assertion below.
    const LONG status = RegQueryValueExA(key, "Verdigrove", nullptr, nullptr, record, &size);
    // Closed before the status is asserted, because a failed ASSERT leaves the test at once.
    RegCloseKey(key);
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(size, 540u);
    EXPECT_EQ(record[14] | record[15] << 8, 0);  // perUser
    // The folders are fields of 260 bytes: 16 + 260 = 276, and 276 + 260 = 536, four short of the
    // record's end. Case is ignored, as in Windows paths.
    EXPECT_STRCASEEQ(RecordString(record, 16).c_str(), EnvPath("VG_INSTALL_DIR").c_str());
    EXPECT_STRCASEEQ(RecordString(record, 276).c_str(), EnvPath("VG_DATA_DIR").c_str());
}

TEST(WineBench, ScreenshotCapturesWhatIsDrawn) {
    // A window filled with one colour must show up in the capture.
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    // Lets the new window handle its first paint messages before the fill, which they could
    // otherwise cover.
    PumpMessagesFor(300);
    HDC dc = GetDC(window);
    RECT area = {0, 0, 200, 150};
    HBRUSH brush = CreateSolidBrush(RGB(200, 30, 40));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
    GdiFlush();
    PumpMessagesFor(300);  // Wine hands the window's surface to X when idle

    const std::string path = TakeScreenshot("bench_smoke");
    DestroyWindow(window);
    ASSERT_FALSE(path.empty());
    const std::string bytes = ReadWholeFile(path);
    // 54 bytes are the 14-byte file header plus the 40-byte info header; pixels must follow.
    ASSERT_GT(bytes.size(), 54u);
    ASSERT_EQ(bytes.substr(0, 2), "BM");
    int32_t width = 0, height = 0;
    std::memcpy(&width, bytes.data() + 18, 4);
    std::memcpy(&height, bytes.data() + 22, 4);
    EXPECT_EQ(width, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(height, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    // Pixel (150, 150) from the top: rows are stored bottom-up, BGR.
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    // At 1024 x 768 a row takes 3072 bytes and row 150 from the top is stored as row 617, so at =
    // 54 + 617 * 3072 + 450 = 1895928. The point lies 50 pixels inside the window's left and top
    // edges.
    const size_t at = 54 + size_t(height - 1 - 150) * rowBytes + 150 * 3;
    ASSERT_LT(at + 2, bytes.size());
    // Without the cast a signed char would turn 200 into -56.
    EXPECT_EQ(uint8_t(bytes[at + 2]), 200);
    EXPECT_EQ(uint8_t(bytes[at + 1]), 30);
    EXPECT_EQ(uint8_t(bytes[at + 0]), 40);
}

TEST(WineBench, StartedProgramGetsItsShowCommandAndExitCode) {
    // cmd /c exit 3 stands in for any program: the exit code comes back.
    PROCESS_INFORMATION process;
    // process is uninitialised until this succeeds, so a failure must stop the test before its
    // handles are used.
    ASSERT_TRUE(StartProgram("cmd.exe /c exit 3", SW_SHOWMINNOACTIVE, &process));
    DWORD exitCode = 0;
    EXPECT_TRUE(WaitForProcessExit(process.hProcess, 30000, &exitCode));
    EXPECT_EQ(exitCode, 3u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST(WineBench, FreshDirectoryEmptiesAndCreatesParents) {
    const std::string root = EnvPath("VG_DATA_DIR") + "\\fresh_test";
    const std::string nested = root + "\\a\\b";
    ASSERT_TRUE(FreshDirectory(nested));
    ASSERT_TRUE(WriteWholeFile(nested + "\\x.bin", std::string("abc")));
    EXPECT_EQ(ReadWholeFile(nested + "\\x.bin"), "abc");
    // Emptying the root has to remove the whole tree below it, not just its direct files.
    ASSERT_TRUE(FreshDirectory(root));
    EXPECT_EQ(GetFileAttributesA(nested.c_str()), INVALID_FILE_ATTRIBUTES);
    std::string contents;
    EXPECT_FALSE(ReadWholeFile(nested + "\\x.bin", &contents));
}
