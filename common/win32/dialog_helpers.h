// Helpers every dialog of both programs uses: the bold font for group boxes
// and the default button, and the help launcher for "Verdigrove.htm".
#pragma once

#include <windows.h>

#include <string>

namespace vg {

// Gives `font` to every descendant "Button" of `dialog` that is a group box
// or the dialog's default push button. Other windows keep their font.
void ApplyBoldFont(HWND dialog, HFONT font);

enum class HelpPath { Quoted, Short };

// Opens <installDir>\Verdigrove.htm in the program associated with it, at
// `anchor` (may be null) when that browser takes a fragment on a file path.
// HelpPath::Short passes the short 8.3 form of the path when there is no
// anchor (the control panel); Quoted passes it in double quotes (the
// server). Without an associated program the shell opens the file itself,
// or else the program registered for "http" URLs (the web browser) its
// file: URL with the anchor; when nothing opens, a message box owned by
// `owner` says where the guide is. Returns false then.
bool OpenHelp(const char* anchor, HelpPath form, HWND owner = nullptr);

// "file:///C:/Program%20Files/..." for a Windows path, with "#anchor" when
// `anchor` is not empty. Characters outside letters, digits and -._~/:
// are percent-encoded.
std::string FileUrl(const char* path, const char* anchor);

}  // namespace vg
