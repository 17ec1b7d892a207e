// Identifiers of the sample resources the resource and menu tests read.
#pragma once

#define IDS_ONE 1
#define IDS_TWO 2
#define IDS_SEVENTEEN 17
#define IDS_LONG 3001
#define IDS_EMPTY 3002

#define IDD_ABOUT 101
#define IDB_TOOLBAR 105
#define IDI_APP 106

#define IDR_MAIN 200
#define IDM_OPEN 201
#define IDM_EXIT 202
#define IDM_LARGE 211
#define IDM_SMALL 212
#define IDM_LIST 213
#define IDM_HELP 220

#define IDA_MAIN 3
#define IDM_ABOUT 40003
#define IDM_QUIT 1
#define IDM_BOLD 40005
#define IDM_F1 40006
#define IDM_CHAR_X 40007
#define IDM_SHIFT_DEL 40008

#define IDR_MENUBAR 300
#define IDM_MB_NEW 310
