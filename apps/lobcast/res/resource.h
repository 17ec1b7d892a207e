// Lobcast's resource identifiers: dialogs, controls and strings.
#pragma once

#define IDD_LOBCAST_MAIN 115
#define IDD_LOBCAST_TRANSFER 120

// Controls (the main dialog keeps the same ids for its log lists and bars).
#define IDC_LC_LOG 1007
#define IDC_LC_CLIENT_PROGRESS 1010
#define IDC_LC_SERVER_PROGRESS 1011
#define IDC_LC_SERVER_LOG 1012
#define IDC_LC_CANCEL 1029
#define IDC_LC_STATUS 1043
#define IDC_LC_ACTION 1044
#define IDC_LC_ANIMATION 1045

// Strings.
#define IDS_LC_NO_BLUETOOTH 5
#define IDS_LC_ARGUMENT_REQUIRED 6
#define IDS_LC_UNKNOWN_OPTION 7
#define IDS_LC_EXCHANGE_CAPTION 8
#define IDS_LC_EXCHANGING 9
#define IDS_LC_SEND_CAPTION 10
#define IDS_LC_SENDING 11
#define IDS_LC_FILTER 12
#define IDS_LC_SELECT_FILE 13
#define IDS_LC_TEXT_FIRST 14     // 14-23: the texts of the refusal boxes
#define IDS_LC_CAPTION_FIRST 24  // 24-33: their captions
#define IDS_LC_CANNOT_CONNECT 34
#define IDS_LC_NO_CARD 35
#define IDS_LC_NO_CARD_CAPTION 36
