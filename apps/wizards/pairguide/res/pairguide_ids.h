// Pairguide's resource and command ids.
#pragma once

#include "wizard_strings.h"

// Strings (the shared ones are in wizard_strings.h).
#define IDS_WELCOME_PHONE 2
// These numbers fill gaps in wizard_strings.h, such as 53 to 55 between its 52 and 56. Both
// headers feed one string table, so a new id has to be free in both.
#define IDS_WELCOME_HEADSET 4
#define IDS_WELCOME_PRINTER 48
#define IDS_WELCOME_SERIAL 49
#define IDS_INTRO_PHONE 42
#define IDS_INTRO_HEADSET 53
#define IDS_INTRO_PRINTER 54
#define IDS_INTRO_SERIAL 55
#define IDS_INTRO_CONTINUE 43
#define IDS_SELECT_PHONE 45
#define IDS_SELECT_HEADSET 62
#define IDS_SELECT_PRINTER 63
#define IDS_SELECT_SERIAL 64
#define IDS_SELECT_TEXT 46
#define IDS_LABEL_PHONE 47
#define IDS_LABEL_HEADSET 59
#define IDS_LABEL_PRINTER 60
#define IDS_LABEL_SERIAL 61
#define IDS_CONGRATULATIONS 15
#define IDS_COMPLETED 16
#define IDS_CONFIGURED 17
#define IDS_CONFIGURED_SQUARE 1701
#define IDS_PARTIAL_SUCCESS 18
#define IDS_UNSUCCESSFUL 21
#define IDS_NO_BLUETOOTH 37
#define IDS_CONFIRM_EXIT 44
#define IDS_FINISH 306
#define IDS_NEXT 307
#define IDS_CANCEL 308
#define IDS_BACK 309
// Phone comes last here, at 313, although it is device type 0, so a busy text can't be found by
// adding the type to 310.
#define IDS_BUSY_HEADSET 310
#define IDS_BUSY_PRINTER 311
#define IDS_BUSY_SERIAL 312
#define IDS_BUSY_PHONE 313

// Icons, the About dialog, the accelerators.
#define IDI_WIZARD 101
#define IDD_ABOUT 103
#define IDI_PHONE 110
#define IDI_HEADSET 111
#define IDI_FAILURE 118
#define IDI_PRINTER 119
#define IDI_SERIAL 120
#define IDA_WIZARD 3

// Commands and controls.
#define IDM_ABOUT 40003
#define IDM_NEXT 40004
#define IDM_BACK 40005
// Equal to IDOK in the Windows headers, so a WM_COMMAND handler can't tell the two apart by
// number.
#define IDM_NOTHING 1
#define IDC_WIZ_CANCEL 500
#define IDC_WIZ_BACK 501
#define IDC_WIZ_NEXT 502
#define IDC_BODY_SCROLL 1000
#define IDC_BODY_EDIT 1001
#define IDC_CONFIG_LINES 1002
#define IDC_DEVICE_LIST 1003
#define IDC_ABOUT_ICON 1010
