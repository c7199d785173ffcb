// Whether the texts of a dialog fit their controls, measured in the fonts
// the controls really have (the dialog must belong to this process).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vgtest {

// The texts of the direct children of `dialog` (static texts, push
// buttons, check boxes, radio buttons, group boxes) that do not fit their
// control, as "id "text": needs N px, has M".
std::vector<std::string> Misfits(HWND dialog);

}  // namespace vgtest
