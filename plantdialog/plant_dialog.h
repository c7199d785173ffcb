// The plant dialog's frame beyond its creation: where it is placed beside
// the plant, its tooltips, and the welcome box a new plant shows once.
#pragma once

#include <windows.h>

#include "common/config_store.h"

namespace vg {

// The options as read again when the dialog opened. Only the temperature
// unit goes on into server.options, where the pages read it.
extern OptionsRecord dialogOptions;

// The top-left corner of a frame whose window rectangle as created is
// `frame` (screen), beside the plant `plant`, both corners in the desktop
// window's client coordinates, the client area being clientWidth x
// clientHeight: on the plant's centre, to the left or above it where the
// frame would leave the desktop, and kept on the desktop.
POINT FramePositionBesidePlant(const RECT& frame, int clientWidth, int clientHeight,
                               const RECT& plant);

// The corner of a frame of the size of `frame` moved so that the frame
// lies inside `area` (a work area); its top-left corner wins when it is
// larger.
POINT FrameKeptInside(POINT corner, const RECT& frame, const RECT& area);

// Gives every descendant of `frame` whose control id has a text in the
// string table (at most 63 characters) a tooltip with that text.
void RegisterTooltips(HWND frame, HWND tooltip);
// Ends the tooltip's polling of the pointer once a tip has gone while the
// pointer rests on its control (RegisterTooltips does this).
void QuietTooltip(HWND tooltip);

// Keys of the plant dialog beyond the dialog manager's (Ctrl+Tab between
// the pages), offered by the message loop; true when the key was taken.
bool PlantDialogKey(const MSG& msg);

// The modeless welcome box (dialog 104) owned by `owner`: the plant's icon
// and name, and how to care for it.
HWND CreateWelcomeDialog(HWND owner);

}  // namespace vg
