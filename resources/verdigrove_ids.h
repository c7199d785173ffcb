// Resource identifiers of Verdigrove.exe: dialogs, strings, the accelerator
// table, the icon and the controls, by the names the dialogs use.
#pragma once

// Dialogs.
#define IDD_ACTIVE_DESKTOP_WARNING 101
#define IDD_MAIN 106
#define IDD_COLOR_WARNING 108
#define IDD_ABOUT 114

// Icon, accelerators, strings.
#define IDI_APP 105
#define IDR_ACCELERATORS 115
#define IDS_CONFIRM_DELETE 107
#define IDS_RESTART_NEEDED 108
#define IDS_PLANTS_NOT_REMEMBERED 130
#define IDS_PLANTS_CANNOT_RUN 131
#define IDS_PLANT_FILE_REFUSED 132
#define IDS_CONFIRM_DELETE_PLANT 133
#define IDS_PLANT_EXISTS 134
#define IDS_PLANT_EXISTS_REPLACE 135
#define IDS_PLANT_STILL_RUNS 136
#define IDS_COPY_FAILED 137
#define IDS_DELETE_FAILED 138
#define IDS_NOT_A_PLANT_NAME 139
#define IDS_PLANTS_NOT_ENDED 140
#define IDS_SERVERS_LEFT_RUNNING 141
#define IDS_NO_INSTALL_RECORD 142
#define IDS_APPLY_SKIPPED 144

// Commands of the main dialog besides IDOK (1) and IDCANCEL (2).
#define IDC_ADD 3
#define IDC_DELETE 4
#define IDC_ABOUT 6
#define IDC_QUIT 7
#define IDC_HELP_BUTTON 9

// Controls of the main dialog.
#define IDC_IDLE_CPU_ONLY 1002
#define IDC_COMPATIBILITY_MODE 1003
#define IDC_AUTO_START 1004
#define IDC_FOLLOW_SCREEN_MODE 1005
#define IDC_CENTIGRADE 1007
#define IDC_FAHRENHEIT 1008
#define IDC_VERSION 1009
#define IDC_NOTICE 1010
#define IDC_MAIN_LINK 1011
#define IDC_PLANT_LIST 1024

// Warnings: the bold heading (IDC_VERSION) and the "Don't show" box.
#define IDC_DONT_SHOW_AGAIN 1007
#define IDC_WARNING_HEADING 1009

// About box.
#define IDC_ABOUT_LINK 1108
