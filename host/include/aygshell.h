// The Pocket PC shell library: the shell's calls without windows of their
// own, then its window calls (menu bars, dialog set-up, activation).
#pragma once

#include "windows.h"
#include "shellapi.h"
#include "shlobj.h"
#include "commctrl.h"

// ---- The shell's window calls: menu bars, full-screen dialogs, activation -----------------------
#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HIDESIPBUTTON 0x0004
#define SHCMBF_COLORBK 0x0008
#define SHCMBF_HMENU 0x0010

#define SHCMBM_SETSUBMENU (WM_USER + 400)
#define SHCMBM_GETSUBMENU (WM_USER + 401)
#define SHCMBM_GETMENU (WM_USER + 402)

#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010
#define SHIDIF_EMPTYMENU 0x0020

#define SHA_INPUTDIALOG 0x00000001

// SHDoneButton's states.
#define SHDB_SHOW 0x0001
#define SHDB_HIDE 0x0002

// WM_SETTINGCHANGE's wParam when the input panel opened or closed.
#ifndef SPI_SETSIPINFO
#define SPI_SETSIPINFO 224
#endif

// The class SHInitExtraControls registers.
#define WC_SIPPREF u"SIPPREF"

// The menu bar's window class.
#define MENUBAR_CLASSW u"menu_worker"

#ifndef RC_INVOKED
typedef struct tagSHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
} SHMENUBARINFO, *PSHMENUBARINFO;

typedef struct tagSHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
} SHINITDLGINFO, *PSHINITDLGINFO;

typedef struct {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
} SHACTIVATEINFO, *PSHACTIVATEINFO;

// A menu bar along the bottom of the screen for `hwndParent`, from the
// menu-bar resource `nToolBarId` (or empty with SHCMBF_EMPTYBAR); the bar's
// window comes back in hwndMB.
BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi);
HWND SHFindMenuBar(HWND hwnd);
// Dialog set-up: the Done (OK) caption button, full-screen sizing over the
// work area, the input panel down.
BOOL SHInitDialog(PSHINITDLGINFO pshidi);
// Shows (SHDB_SHOW) or hides (SHDB_HIDE) the Done button of a top-level
// window without a caption: its ok on the top bar while it is in front.
BOOL SHDoneButton(HWND hwndRequester, DWORD dwState);
// Registers the shell's extra control classes ("SIPPREF").
BOOL SHInitExtraControls(void);
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* psai, DWORD dwFlags);
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* psai);

#define SHGetMenu(hWndMB) MessageAnswer<HMENU>(SendMessageW((hWndMB), SHCMBM_GETMENU, (WPARAM)0, (LPARAM)0))
#define SHGetSubMenu(hWndMB, ID_MENU) \
    MessageAnswer<HMENU>(SendMessageW((hWndMB), SHCMBM_GETSUBMENU, (WPARAM)0, (LPARAM)(ID_MENU)))
#endif  // RC_INVOKED
