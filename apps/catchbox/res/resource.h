// Catchbox's resource identifiers: windows, dialogs, controls, commands,
// icons, the header bitmap and strings.
#pragma once

// Strings.
#define IDS_CB_TITLE 1               // "Catchbox"
#define IDS_CB_CLASS 3               // "CATCHBOX"
#define IDS_CB_TOOLS 104             // the menu bar's button
#define IDS_CB_CLOSE 302             // the Close button
#define IDS_CB_ROOT_FAILED 308       // "Failed to set local root directory"
#define IDS_CB_WAITING 309           // "Waiting for connection - %d:%02d"
#define IDS_CB_CONNECTED 310         // "Connected."
#define IDS_CB_NO_CONNECTION 311     // "No Connection."
#define IDS_CB_SHARING_ON 312        // "File Sharing enabled."
#define IDS_CB_ENABLE_SHARING 313    // "Enable File Sharing"
#define IDS_CB_READY_TO_RECEIVE 314  // "Ready to receive."
#define IDS_CB_RECEIVE_CONTACT 315   // "Receive Contact"
#define IDS_CB_SHARED_FOLDER 316     // "Bluetooth Shared Folder"
#define IDS_CB_NO_COUNTDOWN 318      // the countdown thread could not start
#define IDS_CB_READY 319             // "Ready."
#define IDS_CB_NO_CONTACTS 320       // "There are no entries in your Contacts folder."
#define IDS_CB_NO_DATABASE 322       // "CeOpenDatabase failed ... (Error: %ld)."
#define IDS_CB_NOT_IMPORTED 325      // "Unable to add %s to Contacts. ..."

// Icons and the header bitmap.
#define IDI_CB_PROGRAM 101
#define IDI_CB_SHARING_TRAY 102
#define IDI_CB_RECEIVE_TRAY 124
#define IDI_CB_RECEIVE 118
#define IDI_CB_CONTACT 179
#define IDI_CB_SHARING 180
#define IDB_CB_HEADER 104

// Dialogs, menus, accelerators.
#define IDD_CB_ABOUT 103
#define IDD_CB_FILE_SHARING 104
#define IDD_CB_RECEIVE 106
#define IDR_CB_MENUBAR 102  // the menu-bar resource and its menu
#define IDR_CB_ACCELERATORS 3

// Commands.
#define IDM_CB_QUIT 1
#define IDM_CB_CLOSE 2
#define IDM_CB_TOOLS 40001
#define IDM_CB_ABOUT 40003
#define IDM_CB_SHARED_FOLDER 40004
#define IDM_CB_BIZCARD 40005

// Receive window controls.
#define IDC_CB_LOG 47
#define IDC_CB_PROGRESS 48

// Status dialog controls (Hide Status is IDOK, Cancel IDCANCEL).
#define IDC_CB_DISCONNECT 1003
#define IDC_CB_WAIT_AGAIN 1004
#define IDC_CB_MODE 1005
#define IDC_CB_STATE 1006
#define IDC_CB_STATUS_ICON 1007

// About box.
#define IDC_CB_ABOUT_TEXT 1010

// Business card dialog.
#define IDC_CB_HINT 1001
#define IDC_CB_CONTACTS 1006
#define IDC_CB_CONTACT_LIST 1065
#define IDC_CB_CARD_CAPTION 1066
