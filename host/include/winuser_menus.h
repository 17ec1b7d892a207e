// Menus and accelerator tables (included by winuser.h). Windows CE has no
// menu bar inside a window: menus are shown by a command bar or the shell's
// menu bar, or as pop-up menus (TrackPopupMenuEx).
//
// On this host a pop-up menu is answered without drawing: the test driver
// (or the handheld tool) says which command the user chose, or that the
// menu was dismissed.
#pragma once
#include "winuser_windows.h"

// Item flags (AppendMenu, InsertMenu, menu templates) and states.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_END 0x00000080L  // in a template: the last item of its level
#define MF_HELP 0x00004000L

#define MFT_STRING MF_STRING
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020

#ifndef RC_INVOKED
typedef struct tagMENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
} MENUITEMINFOW, *LPMENUITEMINFOW, MENUITEMINFO, *LPMENUITEMINFO;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;

// Menu handles are small values from the host's handle table.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the pop-up menus its items hold.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
// hInstance NULL: the calling process's program.
HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
#define LoadMenu LoadMenuW
HMENU LoadMenuIndirectW(const void* lpMenuTemplate);
#define LoadMenuIndirect LoadMenuIndirectW
// uFlags MF_POPUP: uIDNewItem is the pop-up menu's handle. MF_STRING: the
// text is copied. MF_SEPARATOR: no text, no command.
BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
#define AppendMenu AppendMenuW
// Before the item at uPosition (MF_BYPOSITION; -1 or past the end appends)
// or before the item with that command (MF_BYCOMMAND).
BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
#define InsertMenu InsertMenuW
// DeleteMenu destroys an item's pop-up menu; RemoveMenu keeps it.
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
HMENU GetSubMenu(HMENU hMenu, int nPos);
int GetMenuItemCount(HMENU hMenu);
// The command of the item at nPos; -1 for a pop-up item or none.
UINT GetMenuItemID(HMENU hMenu, int nPos);
// By command, the item is searched in the menu and its pop-up menus.
// Returns the previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), or -1
// when there is no such item.
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// Returns the previous check state (MF_CHECKED or MF_UNCHECKED), or -1.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
// Checks one item of the range idFirst..idLast with a radio mark and
// clears the others of the range.
BOOL CheckMenuRadioItem(HMENU hmenu, UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags);
// The item's flags (MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_SEPARATOR,
// MF_POPUP with its item count in the high byte), or -1.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
BOOL GetMenuItemInfoW(HMENU hMenu, UINT uItem, BOOL fByPosition, LPMENUITEMINFOW lpmii);
#define GetMenuItemInfo GetMenuItemInfoW
BOOL SetMenuItemInfoW(HMENU hMenu, UINT uItem, BOOL fByPosition, LPCMENUITEMINFOW lpmii);
#define SetMenuItemInfo SetMenuItemInfoW
int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
#define GetMenuString GetMenuStringW
#endif

// ---- Pop-up menus ---------------------------------------------------------------
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

#ifndef RC_INVOKED
typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

// Sends the owner WM_INITMENUPOPUP, then waits for the user's choice. The
// choice is a command of an enabled item of the menu or its pop-up menus.
// TPM_RETURNCMD: returns the command (0 when dismissed). Otherwise posts
// WM_COMMAND (the command, 0) to the owner and returns whether an item was
// chosen.
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hWnd, LPTPMPARAMS lptpm);
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
#endif

// ---- Accelerators ---------------------------------------------------------------
#define FVIRTKEY 0x01  // TRUE in the platform's headers
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

#ifndef RC_INVOKED
typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;
static_assert(sizeof(ACCEL) == 6, "ACCEL keeps the platform's layout");

// hInstance NULL: the calling process's program.
HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName);
#define LoadAccelerators LoadAcceleratorsW
HACCEL CreateAcceleratorTableW(LPACCEL paccel, int cAccel);
#define CreateAcceleratorTable CreateAcceleratorTableW
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// A key message (WM_KEYDOWN, WM_SYSKEYDOWN) matching a virtual-key entry
// with the same Shift, Ctrl and Alt state, or a character message (WM_CHAR,
// WM_SYSCHAR) matching a character entry, sends hWnd WM_COMMAND
// (MAKEWPARAM(cmd, 1), 0) and returns TRUE; the message is then consumed.
int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
#define TranslateAccelerator TranslateAcceleratorW
#endif
