// Control-panel applets: the entry every applet library exports and the
// messages the control panel sends it.
#pragma once

#include <windows.h>

#include <cstddef>

// CPlApplet messages, in the order the control panel sends them.
#define CPL_INIT 1        // answer nonzero to go on
#define CPL_GETCOUNT 2    // answer the number of applets in the library
#define CPL_INQUIRE 3     // the old information record; not sent by this control panel
#define CPL_SELECT 4      // lParam1 applet index, lParam2 its lData
#define CPL_DBLCLK 5      // open the applet: lParam1 applet index, lParam2 its lData
#define CPL_STOP 6        // once per applet before CPL_EXIT: lParam1 index, lParam2 lData
#define CPL_EXIT 7        // the library is about to be freed
#define CPL_NEWINQUIRE 8  // lParam1 applet index, lParam2 a NEWCPLINFO to fill

#define CPL_DYNAMIC_RES 0  // icon, name and info may change; ask again every time

// What an applet tells about itself. On a 32-bit device 468 bytes; on this
// host lData and hIcon are pointer-sized:
//   32-bit  64-bit  field
//        0       0  dwSize, dwFlags, dwHelpContext
//       12      16  lData
//       16      24  hIcon
//       20      32  szName[32], szInfo[64], szHelpFile[128]
//      468     480  (size)
typedef struct tagNEWCPLINFOW {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHelpContext;
    LONG_PTR lData;
    HICON hIcon;
    WCHAR szName[32];
    WCHAR szInfo[64];
    WCHAR szHelpFile[128];
} NEWCPLINFOW, NEWCPLINFO, *LPNEWCPLINFOW, *LPNEWCPLINFO;

static_assert(offsetof(NEWCPLINFO, lData) == (sizeof(void*) == 4 ? 12 : 16));
static_assert(sizeof(NEWCPLINFO) == (sizeof(void*) == 4 ? 468 : 480));

typedef LONG(CALLBACK* APPLET_PROC)(HWND hwndCPl, UINT msg, LPARAM lParam1, LPARAM lParam2);
