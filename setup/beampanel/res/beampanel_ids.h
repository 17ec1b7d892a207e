// Resource identifiers of the infrared ports applet.
#pragma once

// Strings
#define IDS_APPLET_NAME 1
#define IDS_APPLET_INFO 3
#define IDS_RESET_NOTICE 4
#define IDS_MAIN_TITLE 5
#define IDS_MAIN_CLASS 6
#define IDS_STATE_ENABLED 7
#define IDS_STATE_DISABLED 8
#define IDS_NO_IRDA 9
#define IDS_SHEET_CAPTION 10
#define IDS_ONE_PORT_NOTE 11
#define IDS_OLD_TITLE 12

// Icon and bitmaps
#define IDI_APPLET 101
#define IDB_HEADER 102
#define IDB_HEADER_MASK 103

// Controls of the settings page
#define IDC_ENABLE 1000
#define IDC_DISABLE 1001
#define IDC_HEADER 1002
#define IDC_STATE 1003
#define IDC_NOTE 1004
