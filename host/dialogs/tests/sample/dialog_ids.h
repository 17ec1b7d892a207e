// Ids of the sample dialogs (shared by the script and the tests).
#pragma once

#define IDD_PAIRING 200
#define IDD_SETTINGS_EX 201
#define IDD_ABOUT 202
#define IDI_SAMPLE 300
#define IDB_BANNER 301
#define IDC_BANNER 1010
#define IDC_NAME 1001
#define IDC_DISCOVERABLE 1002
#define IDC_PORT 1003
#define IDC_SPEED_LOW 1004
#define IDC_SPEED_HIGH 1005
#define IDC_DEVICES 1006
#define IDC_NOTE 1007
#define IDC_PIN 1008
#define IDC_LEVEL 1009
