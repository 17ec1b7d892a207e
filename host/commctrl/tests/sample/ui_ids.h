// Ids of the common-controls sample resources.
#pragma once

// Numbers shared by the sample's resources and the programs that load them; commands start at 201
// and dialog controls at 301, since both arrive as WM_COMMAND's low word.
#define IDR_MAIN 100
#define IDR_MENUBAR 101
#define IDR_BADBAR 102
#define IDD_GENERAL 110
#define IDD_DETAILS 111
#define IDD_WIZ_ONE 120
#define IDD_WIZ_TWO 121
#define IDD_WIZ_THREE 122
#define IDB_BUTTONS 130

#define IDS_NEW 1001
#define IDS_MENU 1002
#define IDS_GENERAL_TITLE 1003

#define IDM_OPEN 201
#define IDM_EXIT 202
#define IDM_LARGE 203
#define IDM_DETAILS 204
#define IDM_NEW 205
#define IDM_MENU 206

#define IDC_NAME 301
#define IDC_SHARE 302
#define IDC_NOTE 303
