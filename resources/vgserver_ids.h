// Resource identifiers of VGServer.exe.
#pragma once

#define IDR_ACCELERATORS 159
#define IDB_DRAWING_BANNER 206
#define IDB_TAB_IMAGES 207
#define IDC_HELP_KEY 9

// The plant dialog's frame.
#define IDD_PLANT_DIALOG 103
#define IDC_PAGE_TABS 1039
#define IDC_CONTROL_PANEL_BUTTON 1059

// The welcome box.
#define IDD_WELCOME 104
#define IDC_WELCOME_ICON 1014
#define IDC_WELCOME_NAME 1038
#define IDC_WELCOME_TEXT 1028

#include "resources/plant_pages_ids.h"
