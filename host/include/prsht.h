// Property sheets: pages made from dialog templates inside a sheet with
// OK/Cancel/Apply, or a wizard with Back/Next/Finish. Included by commctrl.h.
#pragma once

#include "windows.h"

// Declares the constants, records and message macros with which a program builds a property sheet
// and talks to it while it is open. Each page is described by a PROPSHEETPAGEW, passed either in
// an array or as a handle made by CreatePropertySheetPageW, and a PROPSHEETHEADERW gathers the
// pages for PropertySheetW. After that the sheet notifies its pages with PSN_ codes, and code
// steers the sheet with PSM_ messages, usually through the PropSheet_ macros. The constants stay
// outside the RC_INVOKED guard so that resource scripts can use them too, while types and
// functions are for C++ only.
#define PSP_DEFAULT 0x00000000
// The page flags tell the sheet which union member or optional field is filled in. This one
// selects pResource, a template in memory, instead of pszTemplate.
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400

#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
// Set, the header's ppsp points to an array of page records; clear, phpage points to an array of
// handles. A wrong flag makes the sheet read one kind of array as the other.
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800
#define PSH_MAXIMIZE 0x00002000  // Windows CE: the sheet fills the work area

#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2
#define PSCB_GETVERSION 3
#define PSCB_GETTITLE 4
#define PSCB_GETLINKTEXT 5

// Codes count down from an unsigned wraparound, which keeps them clear of small positive control
// codes: PSN_APPLY is 0U - 202U, or 4294967094, and reads as -202 when signed. Compare them as
// UINT, the type of NMHDR's code.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

// Answers to PSN_APPLY. A dialog procedure's own return value only says that it handled the
// message, so the answer goes into DWL_MSGRESULT.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
// The wide-string messages sit at 120 and 121, out of sequence, leaving 111 and 115 unassigned
// here.
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTW (WM_USER + 121)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLE PSM_SETTITLEW
#define PSM_SETFINISHTEXT PSM_SETFINISHTEXTW

// Bits to be combined for PSM_SETWIZBUTTONS, unlike the PSBTN_ values below, which are plain
// ordinals naming one button each.
#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008

#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

#define ID_PSRESTARTWINDOWS 0x2
// Evaluates to 3, so a test for the ID_PSRESTARTWINDOWS bit matches a reboot as well. Compare for
// equality to tell the two apart.
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)

// The sheet's own buttons.
#define IDC_PSAPPLY 0x3021
#define IDC_PSBACK 0x3023
#define IDC_PSNEXT 0x3024
#define IDC_PSFINISH 0x3025
#define IDC_PSHELP 0x0009
#define IDC_PSTAB 0x3020

#ifndef RC_INVOKED
// Declared ahead because the callback type takes a pointer to the record, and the record in turn
// holds a callback of that type.
struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEW* ppsp);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

typedef struct _PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    // The application's own value. WM_INITDIALOG passes the page a pointer to the whole record, so
    // the value has to be read from this field there.
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
typedef PROPSHEETPAGEW PROPSHEETPAGE;
typedef LPPROPSHEETPAGEW LPPROPSHEETPAGE;
typedef LPCPROPSHEETPAGEW LPCPROPSHEETPAGE;
typedef LPFNPSPCALLBACKW LPFNPSPCALLBACK;

typedef struct _PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    UINT nPages;
    // PSH_USEPSTARTPAGE selects pStartPage; otherwise nStartPage is a zero-based index.
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
typedef PROPSHEETHEADERW PROPSHEETHEADER;
typedef LPPROPSHEETHEADERW LPPROPSHEETHEADER;
typedef LPCPROPSHEETHEADERW LPCPROPSHEETHEADER;

typedef struct _PSHNOTIFY {
    // Must stay first: WM_NOTIFY delivers an NMHDR pointer, which the page casts to PSHNOTIFY.
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW lppsp);
// Meant for a page that never went into a sheet, since a sheet destroys the pages it was given.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPage);
// Modal: the button that ended the sheet (> 0 for OK or Finish, 0 for
// Cancel, -1 on failure); modeless (PSH_MODELESS): the sheet's window.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW lppsph);
#define CreatePropertySheetPage CreatePropertySheetPageW
#define PropertySheet PropertySheetW

// The page comes before the index here, but PropSheet_RemovePage takes the index first.
#define PropSheet_SetCurSel(hDlg, hpage, index) SendMessageW((hDlg), PSM_SETCURSEL, (WPARAM)(index), (LPARAM)(hpage))
#define PropSheet_RemovePage(hDlg, index, hpage) SendMessageW((hDlg), PSM_REMOVEPAGE, (WPARAM)(index), (LPARAM)(hpage))
#define PropSheet_AddPage(hDlg, hpage) SendMessageW((hDlg), PSM_ADDPAGE, 0, (LPARAM)(hpage))
#define PropSheet_Changed(hDlg, hwnd) SendMessageW((hDlg), PSM_CHANGED, (WPARAM)(hwnd), 0)
#define PropSheet_UnChanged(hDlg, hwnd) SendMessageW((hDlg), PSM_UNCHANGED, (WPARAM)(hwnd), 0)
// Posted, not sent: the call returns before the sheet acts, and its result only tells whether the
// message was queued. The same holds for PropSheet_SetWizButtons and PropSheet_PressButton.
#define PropSheet_CancelToClose(hDlg) PostMessageW((hDlg), PSM_CANCELTOCLOSE, 0, 0)
#define PropSheet_Apply(hDlg) SendMessageW((hDlg), PSM_APPLY, 0, 0)
#define PropSheet_SetTitle(hDlg, wStyle, lpszText) \
    SendMessageW((hDlg), PSM_SETTITLEW, (WPARAM)(wStyle), (LPARAM)(LPCWSTR)(lpszText))
#define PropSheet_SetWizButtons(hDlg, dwFlags) PostMessageW((hDlg), PSM_SETWIZBUTTONS, 0, (LPARAM)(dwFlags))
#define PropSheet_PressButton(hDlg, iButton) PostMessageW((hDlg), PSM_PRESSBUTTON, (WPARAM)(iButton), 0)
#define PropSheet_SetCurSelByID(hDlg, id) SendMessageW((hDlg), PSM_SETCURSELID, 0, (LPARAM)(id))
#define PropSheet_SetFinishText(hDlg, lpszText) SendMessageW((hDlg), PSM_SETFINISHTEXTW, 0, (LPARAM)(LPCWSTR)(lpszText))
#define PropSheet_GetTabControl(hDlg) MessageAnswer<HWND>(SendMessageW((hDlg), PSM_GETTABCONTROL, 0, 0))
// For the message loop of a modeless sheet. TRUE means the message has been handled and must not
// be translated or dispatched again.
#define PropSheet_IsDialogMessage(hDlg, pMsg) \
    MessageAnswer<BOOL>(SendMessageW((hDlg), PSM_ISDIALOGMESSAGE, 0, (LPARAM)(MSG*)(pMsg)))
// For a modeless sheet, NULL means that the user has closed it, and the owner should then destroy
// the window.
#define PropSheet_GetCurrentPageHwnd(hDlg) MessageAnswer<HWND>(SendMessageW((hDlg), PSM_GETCURRENTPAGEHWND, 0, 0))
#define PropSheet_QuerySiblings(hDlg, wParam, lParam) \
    SendMessageW((hDlg), PSM_QUERYSIBLINGS, (WPARAM)(wParam), (LPARAM)(lParam))
#endif  // RC_INVOKED
