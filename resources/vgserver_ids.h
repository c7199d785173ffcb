// Resource identifiers of VGServer.exe.
#pragma once

#define IDR_ACCELERATORS 159
#define IDB_DRAWING_BANNER 206
#define IDD_PLANT_DIALOG 103
#define IDD_WELCOME 104
#define IDC_HELP_KEY 9

#include "resources/plant_pages_ids.h"
