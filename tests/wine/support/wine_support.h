// Helpers for the Windows side of the Wine tests: the bench's folders,
// starting and waiting for programs, finding windows, whole-file access
// and screenshots of the virtual screen.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// Value of an environment variable the bench sets (VG_INSTALL_DIR,
// VG_DATA_DIR, VG_ARTIFACTS_DIR, VG_SPECIES_DIR, VG_SOURCE_DIR), without a
// trailing backslash; "" when it is not set.
std::string EnvPath(const char* name);

// Saves the whole virtual screen as <VG_ARTIFACTS_DIR>\<name>.bmp (the bench
// turns it into <name>.png when it stops). Returns the file's path, "" on
// failure.
std::string TakeScreenshot(const char* name);

// The visible top-level windows from the top down, one line each (process,
// class, title, rectangle): what a failing test saw on the screen.
std::string DescribeVisibleWindows();

// What the screen shows in r, row by row from the top, read in one copy.
std::vector<COLORREF> ScreenPixels(const RECT& r);

// CreateProcess with STARTUPINFO.wShowWindow = showCommand (SW_SHOWNORMAL,
// 7 for SW_SHOWMINNOACTIVE, ...). The caller closes both handles.
bool StartProgram(const std::string& commandLine, int showCommand, PROCESS_INFORMATION* processInfo);

// True when the process ended within ms milliseconds; its exit code goes to
// *exitCode when given.
bool WaitForProcessExit(HANDLE process, DWORD ms, DWORD* exitCode = nullptr);

// Polls for a top-level window of that class and/or title (either may be
// null) for up to ms milliseconds; null when none appeared.
HWND FindWindowWithin(const char* className, const char* title, DWORD ms);

// Whole-file reads and writes. The bool forms report failure; the short
// read form returns "" for a missing file.
bool ReadWholeFile(const std::string& path, std::string* contents);
std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
bool WriteWholeFile(const std::string& path, const std::string& contents);

// Deletes path with everything in it and creates it again, empty, with its
// missing parents. True when the empty directory is there.
bool FreshDirectory(const std::string& path);
