// Common controls: image lists, initialisation, the notifications they
// share, progress bars, up-down controls, tab controls, tool tips, the
// toolbar messages and the Windows CE command bar. List views are in
// commctrl_listview.h, property sheets in prsht.h (both included here).
#pragma once

#include "windows.h"

// ---- Image lists --------------------------------------------------------------------------
#define CLR_NONE 0xFFFFFFFFL
// Both special values have a non-zero top byte. An RGB COLORREF keeps that byte at 0, so neither
// can be mistaken for a real colour.
#define CLR_DEFAULT 0xFF000000L

// ILC_MASK is a separate bit, but the depths ILC_COLOR4 to ILC_COLOR32 equal their bits per pixel
// and overlap as bits: ILC_COLOR24 (0x18) contains both 0x08 and 0x10. Compare the depth as a
// whole instead of testing single bits.
#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILC_COLORDDB 0x00FE
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020

#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_BLEND25 0x0002
#define ILD_BLEND50 0x0004
#define ILD_MASK 0x0010
#define ILD_IMAGE 0x0020
#define ILD_OVERLAYMASK 0x0F00
#define ILD_FOCUS ILD_BLEND25
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
// Moves an overlay number into the four bits of ILD_OVERLAYMASK: overlay 3 becomes 0x0300. Those
// bits hold at most 15, and 0 means no overlay. The result is combined with the other ILD_*
// drawing flags.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

#ifndef RC_INVOKED  // a resource script sees the constants only
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Adds the images of a bitmap as wide as a multiple of the image width; the
// mask (optional) says which pixels are transparent (set bits).
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// The pixels of crMask become transparent.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
// i == -1 adds the icon.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
// Images after the removed one move down by one, so indexes stored elsewhere must be adjusted. An
// index of -1 removes them all.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// Makes image iImage overlay number iOverlay (1..15) for INDEXTOOVERLAYMASK.
BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk, COLORREF rgbFg,
                      UINT fStyle);
// Creates a new icon that the caller owns and must free with DestroyIcon.
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
// The image count follows from the bitmap's width: one 64 pixels wide with cx 16 yields four
// images.
HIMAGELIST ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType,
                                UINT uFlags);
#define ImageList_LoadImage ImageList_LoadImageW
#define ImageList_LoadBitmap(hi, lpbmp, cx, cGrow, crMask) \
    ImageList_LoadImage(hi, lpbmp, cx, cGrow, crMask, IMAGE_BITMAP, 0)
#endif  // RC_INVOKED

// ---- Initialisation -----------------------------------------------------------------------
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
// Covers the low eight bits, so it includes the list view, tree view, bar, tab, up-down and
// progress classes. The date, cool bar, cap edit and tool tip classes lie above 0xFF and must be
// asked for by their own bits.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_COOL_CLASSES 0x00000400
#define ICC_CAPEDIT_CLASS 0x00002000
#define ICC_TOOLTIP_CLASSES 0x00004000

#define COMCTL32_VERSION 0x020c

#ifndef RC_INVOKED
typedef struct tagINITCOMMONCONTROLSEX {
    // The caller sets this to sizeof(INITCOMMONCONTROLSEX) before the call.
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);

void InitCommonControls(void);
BOOL InitCommonControlsEx(LPINITCOMMONCONTROLSEX lpInitCtrls);
#endif  // RC_INVOKED

// ---- Notifications every common control sends ----------------------------------------------
#define NM_FIRST (0U - 0U)
// Notification codes count down from 0 in unsigned arithmetic, so NM_CLICK is 0xFFFFFFFE. Other
// controls start their own ranges lower, such as TCN_FIRST at -550. Compare them as UINT, the type
// of NMHDR.code.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

#define CCM_FIRST 0x2000
#define CCM_SETBKCOLOR (CCM_FIRST + 1)

// ---- Progress bar ("msctls_progress32") ------------------------------------------------------
#define PROGRESS_CLASSW u"msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSW
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
// Messages from WM_USER up have a meaning private to the window class: WM_USER + 1 is also
// TB_ENABLEBUTTON and TTM_ACTIVATE. Sent to the wrong kind of window, one does something else
// without an error.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
// PBM_SETRANGE packs both limits into 16-bit halves of lParam. This message passes them as
// separate 32-bit values, so it is the one to use for a limit above 65535.
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

#ifndef RC_INVOKED
typedef struct {
    int iLow;
    int iHigh;
} PBRANGE, *PPBRANGE;
#endif

// ---- Up-down control ("msctls_updown32") ---------------------------------------------------------
#define UPDOWN_CLASSW u"msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSW
// The limits for UDM_SETRANGE, which carries 16-bit values; wider ranges need UDM_SETRANGE32.
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDN_FIRST (0U - 721)
#define UDN_DELTAPOS (UDN_FIRST - 1)

#ifndef RC_INVOKED
typedef struct _NM_UPDOWN {
    // Must stay first: WM_NOTIFY delivers an NMHDR pointer, which the handler casts to this type
    // after checking the code.
    NMHDR hdr;
    int iPos;
    // The proposed change, sent before it is applied: iPos 5 with iDelta 1 would move to 6. A
    // handler may alter it, or return non-zero to refuse the change.
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN;
#endif

// ---- Tab control ("SysTabControl32") --------------------------------------------------------------
#define WC_TABCONTROLW u"SysTabControl32"
#define WC_TABCONTROL WC_TABCONTROLW
#define TCS_BOTTOM 0x0002
#define TCS_MULTILINE 0x0200
#define TCS_FIXEDWIDTH 0x0400
#define TCS_FOCUSNEVER 0x8000
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCM_GETITEM TCM_GETITEMW
#define TCM_SETITEM TCM_SETITEMW
#define TCM_INSERTITEM TCM_INSERTITEMW
#define TCN_FIRST (0U - 550)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Sent before the selection moves, and returning TRUE keeps the current tab. TCN_SELCHANGE follows
// once the new tab is selected, which is the time to swap pages.
#define TCN_SELCHANGING (TCN_FIRST - 2)

#ifndef RC_INVOKED
typedef struct tagTCITEMW {
    // The TCIF_* bits here say which of the other members are valid; members without their bit are
    // ignored.
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    // Size of the pszText buffer in characters, not bytes. It matters when text is read back; when
    // an item is set, the string ends at its terminator.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMW, *LPTCITEMW;
typedef TCITEMW TCITEM;
typedef TCITEMW TC_ITEM;

#define TabCtrl_GetItemCount(hwnd) MessageAnswer<int>(SendMessageW((hwnd), TCM_GETITEMCOUNT, 0, 0))
#define TabCtrl_InsertItem(hwnd, i, pitem) \
    MessageAnswer<int>(SendMessageW((hwnd), TCM_INSERTITEMW, (WPARAM)(int)(i), (LPARAM)(const TCITEMW*)(pitem)))
// Gives -1 when no tab is selected, so check the answer before using it as an index.
#define TabCtrl_GetCurSel(hwnd) MessageAnswer<int>(SendMessageW((hwnd), TCM_GETCURSEL, 0, 0))
// Answers with the previously selected index, or -1 on failure. A selection made this way sends no
// TCN_SELCHANGE, so the caller has to switch the page itself.
#define TabCtrl_SetCurSel(hwnd, i) MessageAnswer<int>(SendMessageW((hwnd), TCM_SETCURSEL, (WPARAM)(i), 0))
// Converts the rectangle in place. With bLarger TRUE it goes from a page area to the control size
// needed around it; with FALSE it goes from the control's rectangle to the area left for pages.
#define TabCtrl_AdjustRect(hwnd, bLarger, prc) \
    MessageAnswer<void>(SendMessageW((hwnd), TCM_ADJUSTRECT, (WPARAM)(BOOL)(bLarger), (LPARAM)(RECT*)(prc)))
#endif  // RC_INVOKED

// ---- Tool tips ("tooltips_class32") -----------------------------------------------------------
#define TOOLTIPS_CLASSW u"tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSW
#define TTS_ALWAYSTIP 0x01
// Says that uId holds a window handle, making the whole window the tool; without it uId is a
// number chosen by the application and rect gives the area. This is why uId is a UINT_PTR.
#define TTF_IDISHWND 0x0001
#define TTF_SUBCLASS 0x0010
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW
#define TTM_GETTEXT TTM_GETTEXTW

#ifndef RC_INVOKED
typedef struct tagTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
} TOOLINFOW, *LPTOOLINFOW;
typedef TOOLINFOW TOOLINFO;
#endif

// ---- Toolbars and the command bar ------------------------------------------------------------
#define TOOLBARCLASSNAMEW u"ToolbarWindow32"
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEW

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
// Being enabled is a bit of its own, so a button whose fsState is 0 appears disabled.
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20

#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_SEP 0x01
#define TBSTYLE_CHECK 0x02
#define TBSTYLE_GROUP 0x04
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x08
#define TBSTYLE_AUTOSIZE 0x10
#define TBSTYLE_NO_DROPDOWN_ARROW 0x80
// A style of the bar window, not of a button: 0x0100 does not fit in the BYTE fsStyle and would be
// cut to 0.
#define TBSTYLE_TOOLTIPS 0x0100

#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONS (WM_USER + 20)
#define TB_INSERTBUTTON (WM_USER + 21)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
// The state messages such as TB_ENABLEBUTTON and TB_SETSTATE name a button by its command
// identifier, while TB_GETBUTTON and TB_DELETEBUTTON take its position. This message turns the
// first into the second.
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_CHANGEBITMAP (WM_USER + 43)
#define TB_GETBITMAP (WM_USER + 44)
#define TBN_FIRST (0U - 700U)
#define TBN_DROPDOWN (TBN_FIRST - 10)

// The value -1 stands in for a module handle and selects the control library's own IDB_* bitmaps.
// Going through intptr_t widens it to the size of a pointer before the cast.
#define HINST_COMMCTRL ((HINSTANCE)(intptr_t)-1)
#define IDB_STD_SMALL_COLOR 0
#define IDB_STD_LARGE_COLOR 1
#define IDB_VIEW_SMALL_COLOR 4
#define IDB_VIEW_LARGE_COLOR 5
// Positions within the standard bitmap, not within the bar's image list. Add the index
// CommandBar_AddBitmap returned: if that was 10, STD_FILESAVE is image 18.
#define STD_CUT 0
#define STD_COPY 1
#define STD_PASTE 2
#define STD_UNDO 3
#define STD_REDOW 4
#define STD_DELETE 5
#define STD_FILENEW 6
#define STD_FILEOPEN 7
#define STD_FILESAVE 8
#define STD_PRINTPRE 9
#define STD_PROPERTIES 10
#define STD_HELP 11
#define STD_FIND 12
#define STD_REPLACE 13
#define STD_PRINT 14
// Counted from 0 like the STD_* values, but for the view bitmaps. A bar that loads both sets needs
// a separate base index for each.
#define VIEW_LARGEICONS 0
#define VIEW_SMALLICONS 1
#define VIEW_LIST 2
#define VIEW_DETAILS 3
#define VIEW_SORTNAME 4
#define VIEW_SORTSIZE 5
#define VIEW_SORTDATE 6
#define VIEW_SORTTYPE 7

// The command bar's caption buttons (CommandBar_AddAdornments).
#define CMDBAR_HELP 0x0001
#define CMDBAR_OK 0x0002

#ifndef RC_INVOKED
typedef struct _TBBUTTON {
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[2];
    DWORD_PTR dwData;
    // Wide enough for either a string index or a pointer to the text.
    INT_PTR iString;
} TBBUTTON, *PTBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;

typedef struct tagTBADDBITMAP {
    HINSTANCE hInst;
    // With hInst null this is a bitmap handle; otherwise it is a resource identifier, or an IDB_*
    // value when hInst is HINST_COMMCTRL.
    UINT_PTR nID;
} TBADDBITMAP, *LPTBADDBITMAP;

// A bar along the top of the window's client area holding a menu bar,
// buttons and the caption buttons (Windows CE's stand-in for a window menu).
HWND CommandBar_Create(HINSTANCE hInst, HWND hwndParent, int idCmdBar);
BOOL CommandBar_Show(HWND hwndCB, BOOL fShow);
BOOL CommandBar_IsVisible(HWND hwndCB);
// Adds `iNumImages` images of the bitmap resource (or a standard bitmap
// with HINST_COMMCTRL); returns the index of the first.
int CommandBar_AddBitmap(HWND hwndCB, HINSTANCE hInst, int idBitmap, int iNumImages, int iImageWidth, int iImageHeight);
// A menu bar from the RT_MENU resource, inserted before button `iButton`.
BOOL CommandBar_InsertMenubar(HWND hwndCB, HINSTANCE hInst, WORD idMenu, int iButton);
// Like CommandBar_InsertMenubar; `pszMenu` names the resource, or is the
// HMENU itself when hInst is null.
BOOL CommandBar_InsertMenubarEx(HWND hwndCB, HINSTANCE hInst, LPWSTR pszMenu, int iButton);
// Call this after changing the menu obtained from CommandBar_GetMenu, so that the bar shows the
// change.
BOOL CommandBar_DrawMenuBar(HWND hwndCB, int iButton);
HMENU CommandBar_GetMenu(HWND hwndCB, int iButton);
// Call it after the menus and buttons have been added. dwReserved must be 0.
BOOL CommandBar_AddAdornments(HWND hwndCB, DWORD dwFlags, DWORD dwReserved);
// The bar lies inside the client area, so the parent has to leave this many pixels free at the top
// when placing its own content.
int CommandBar_Height(HWND hwndCB);

#define CommandBar_AddButtons(hwnd, cbButtons, lpButtons) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), TB_ADDBUTTONS, (WPARAM)(UINT)(cbButtons), (LPARAM)(LPTBBUTTON)(lpButtons)))
#define CommandBar_InsertButton(hwnd, iButton, lpButton) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), TB_INSERTBUTTON, (WPARAM)(UINT)(iButton), (LPARAM)(LPTBBUTTON)(lpButton)))
// `lpToolTips` is an array of strings, one per button that is not a
// separator, in order (menus have none); the bar keeps the pointer, as the
// platform does.
#define CommandBar_AddToolTips(hwnd, uNumToolTips, lpToolTips) \
    MessageAnswer<BOOL>(                                       \
        SendMessageW((hwnd), TB_SETTOOLTIPS, (WPARAM)(INT)(uNumToolTips), (LPARAM)(LPWSTR*)(lpToolTips)))
#define CommandBar_Destroy(hwnd) DestroyWindow(hwnd)
#endif  // RC_INVOKED

#include "commctrl_listview.h"
#include "prsht.h"
