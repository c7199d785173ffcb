// INTERIM, delete when the main dialog is merged: stand-ins for the panel
// record, ShowMessage and ActiveDesktopOn so that Verdigrove.exe links
// while the plant list is built on its own branch.
#include <cstdarg>
#include <cstdio>

#include "controlpanel/panel.h"

namespace vg {

PanelState panel;

int ShowMessage(UINT stringId, UINT type, ...) {
    char format[1024] = "";
    LoadStringA(panel.instance, stringId, format, sizeof format);
    char text[2048];
    va_list args;
    va_start(args, type);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return MessageBoxA(panel.mainDialog, text, "Verdigrove", type);
}

bool ActiveDesktopOn() { return false; }

}  // namespace vg
