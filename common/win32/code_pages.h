// Text encodings of the Windows programs. The programs run with UTF-8 as
// their ANSI code page (the manifest's activeCodePage; Windows 10 1903 and
// later), so every …A call takes and gives UTF-8 and a path may hold any
// character. Older Windows ignore the setting: there the code page is the
// system's, as before.
//
// Three kinds of bytes meet them:
// - Texts of plant files (names, care tips, labels) and the core's own
//   texts (the degree sign) are Windows-1252, on every system: shown
//   through the wide calls, or turned into the process code page.
// - Names and paths the programs or the setup program stored earlier (the
//   install record's folders, the start list) are in the system's ANSI code
//   page where it spells them (what earlier versions wrote), else UTF-8.
// - The shared section's queryPath is in the process code page; every
//   program that reads or writes it has the same manifest.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace vg {

// True when the process code page is UTF-8.
bool ProcessCodePageIsUtf8();

// The system's ANSI code page, as a program without the UTF-8 setting has
// it (1252 when the system itself is set to UTF-8 or names none).
UINT SystemAnsiCodePage();

// Stored bytes (at most storedSize, up to a zero) in the process code page:
// bytes that are valid UTF-8 are taken as UTF-8, others as the system's ANSI
// code page. Where the process code page is the system's, the bytes as they
// are. False (and out empty) when the result does not fit outSize with its
// terminator.
bool StoredToProcess(const char* stored, size_t storedSize, char* out, size_t outSize);

// The bytes to store for a name or path in the process code page: in the
// system's ANSI code page when that spells it and the bytes cannot be taken
// for UTF-8 (so StoredToProcess gives the name back), else UTF-8. False
// (and out empty) when they do not fit outSize with their terminator.
bool ProcessToStored(const char* text, char* out, size_t outSize);

// Whether two names in the process code page are the same, case aside
// (compared in UTF-16, so letters beyond ASCII count too).
bool SameName(const char* a, const char* b);

// Windows-1252 bytes (at most size, up to a zero) as UTF-16 and as the
// process code page.
std::wstring WideFrom1252(const char* text, size_t size = size_t(-1));
std::string ProcessFrom1252(const char* text, size_t size = size_t(-1));

// A window's or a dialog item's text from Windows-1252 bytes.
void SetWindowText1252(HWND window, const char* text, size_t size = size_t(-1));
void SetDlgItemText1252(HWND dialog, int id, const char* text, size_t size = size_t(-1));

}  // namespace vg
