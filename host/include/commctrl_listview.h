// The list view ("SysListView32"): items with sub-item texts in icon,
// small-icon, list and report views. Included by commctrl.h.
#pragma once

#include "windows.h"

// Defines the message interface between a program and a list view window: styles, flags, message
// and notification numbers, the structures they carry and macros that wrap SendMessageW. A request
// goes from a ListView_ macro to an LVM_ number with its arguments packed into wParam and lParam;
// an event comes back to the parent as an LVN_ code in the NMHDR that opens each notification
// structure. The mask fields of LVITEMW and LVCOLUMNW tell which of their other fields count. The
// numeric constants stand outside the RC_INVOKED guard, so resource scripts can use them; the
// structures and macros are C++ only and stay inside it.
#define WC_LISTVIEWW u"SysListView32"
#define WC_LISTVIEW WC_LISTVIEWW

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is a two-bit number, not a set of flags: mask the style and compare. LVS_LIST (3)
// contains the bit of LVS_REPORT (1), so a plain bit test for report view would also match list
// view, and LVS_ICON (0) has no bit to test.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
// Decides who owns the image lists: with this style the program keeps them and must destroy them;
// without it the control destroys its lists when it is destroyed.
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_ALIGNTOP 0x0000
#define LVS_ALIGNLEFT 0x0800
// The control keeps no item data of its own; it is told a count with LVM_SETITEMCOUNT and asks the
// parent for contents through LVN_GETDISPINFO.
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// Extended styles are a separate set of bits, set with LVM_SETEXTENDEDLISTVIEWSTYLE. They do not
// belong in the window style, where the same values mean something else: 0x0004 is LVS_SINGLESEL
// there and LVS_EX_CHECKBOXES here.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_TWOCLICKACTIVATE 0x00000080

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIF_NORECOMPUTE 0x0800
// Set by the parent in the item's mask while it answers LVN_GETDISPINFO, to have the control store
// the supplied value and not ask for it again.
#define LVIF_DI_SETITEM 0x1000

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_ACTIVATING 0x0020
#define LVIS_OVERLAYMASK 0x0F00
// Bits 12 to 15 hold a state image index, not separate flags, so a change has to pass the whole
// mask to clear the old index.
#define LVIS_STATEIMAGEMASK 0xF000
// Moves a one-based state image index into the bits of LVIS_STATEIMAGEMASK: index 2 gives 0x2000.
// Four bits allow 1 to 15, and 0 means no state image.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)
// Given as iImage, makes the control ask the parent for the image index through LVN_GETDISPINFO
// when it needs one.
#define I_IMAGECALLBACK (-1)

#define LVNI_ALL 0x0000
// The four state filters have the same values as the matching LVIS_ bits; the direction flags
// start at 0x0100, clear of them.
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800

// These codes travel to LVM_GETITEMRECT in the left field of the RECT that receives the answer;
// see ListView_GetItemRect.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// Shares the value 0x0008 with LVHT_ONITEMSTATEICON, so the flag alone cannot tell the two results
// apart; look at iItem as well.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
// Negative widths are requests to the control: fit the widest item text, or, with
// LVSCW_AUTOSIZE_USEHEADER, fit the header text too.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020

// Flags for lParam of LVM_SETITEMCOUNT, meant for LVS_OWNERDATA lists; ListView_SetItemCountEx
// passes them, ListView_SetItemCount sends 0.
#define LVSICF_NOINVALIDATEALL 0x00000001
#define LVSICF_NOSCROLL 0x00000002

#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETCALLBACKMASK (LVM_FIRST + 10)
#define LVM_SETCALLBACKMASK (LVM_FIRST + 11)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_GETITEMPOSITION (LVM_FIRST + 16)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_ARRANGE (LVM_FIRST + 22)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETVIEWRECT (LVM_FIRST + 34)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_GETORIGIN (LVM_FIRST + 41)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVM_EDITLABELW (LVM_FIRST + 118)
// The names without a suffix stand for the wide-character messages, so both spellings send the
// same number.
#define LVM_GETITEM LVM_GETITEMW
#define LVM_SETITEM LVM_SETITEMW
#define LVM_INSERTITEM LVM_INSERTITEMW
#define LVM_FINDITEM LVM_FINDITEMW
#define LVM_GETCOLUMN LVM_GETCOLUMNW
#define LVM_SETCOLUMN LVM_SETCOLUMNW
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNW
#define LVM_GETITEMTEXT LVM_GETITEMTEXTW
#define LVM_SETITEMTEXT LVM_SETITEMTEXTW
#define LVM_EDITLABEL LVM_EDITLABELW

// Notification codes count down from -100 in unsigned arithmetic, to match the unsigned code field
// of NMHDR. LVN_ITEMCHANGED is -101, or 0xFFFFFF9B.
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_BEGINLABELEDITW (LVN_FIRST - 75)
#define LVN_ENDLABELEDITW (LVN_FIRST - 76)
#define LVN_GETDISPINFOW (LVN_FIRST - 77)
#define LVN_SETDISPINFOW (LVN_FIRST - 78)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITW
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITW
#define LVN_GETDISPINFO LVN_GETDISPINFOW
#define LVN_SETDISPINFO LVN_SETDISPINFOW

#ifndef RC_INVOKED
// A marker in place of a text pointer that makes the control ask for the text through
// LVN_GETDISPINFO. It has all bits set and points at nothing, so compare with it before reading
// the string. The cast through intptr_t widens -1 to the full pointer size.
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(intptr_t)-1)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW

typedef struct tagLVITEMW {
    // LVIF_ bits naming the fields that are valid on a set or wanted on a get.
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Selects which bits of state count; bits outside it are left as they are on a set.
    UINT stateMask;
    LPWSTR pszText;
    // Size of the pszText buffer in characters when text is fetched; not used when text is set.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
} LVITEMW, *LPLVITEMW;
typedef LVITEMW LVITEM;
typedef LVITEMW LV_ITEM;
typedef LPLVITEMW LPLVITEM;

typedef struct tagLVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
} LVCOLUMNW, *LPLVCOLUMNW;
typedef LVCOLUMNW LVCOLUMN;
typedef LVCOLUMNW LV_COLUMN;

typedef struct tagNMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    // LVIF_ bits telling what changed. For a state change, compare uOldState with uNewState to see
    // which LVIS_ bits turned on or off.
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;

// Begins with the same fields in the same order as NMLISTVIEW and adds the modifier keys at the
// end.
typedef struct tagNMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

typedef struct tagLVDISPINFOW {
    NMHDR hdr;
    // On LVN_GETDISPINFO its mask tells what the parent must fill in; on LVN_ENDLABELEDIT pszText
    // holds the new text, or NULL if editing was cancelled.
    LVITEMW item;
} NMLVDISPINFOW, *LPNMLVDISPINFOW;
typedef NMLVDISPINFOW NMLVDISPINFO;
typedef NMLVDISPINFOW LV_DISPINFO;

typedef struct tagLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN;
typedef NMLVKEYDOWN LV_KEYDOWN;

typedef struct tagLVHITTESTINFO {
    // The caller fills in the point, in client coordinates; the fields after it receive the
    // answer.
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
} LVHITTESTINFO, *LPLVHITTESTINFO;

typedef struct tagLVFINDINFOW {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
} LVFINDINFOW, *LPLVFINDINFOW;
typedef LVFINDINFOW LVFINDINFO;

// Gets the lParam values of two items, not their indexes, then the caller's own value from
// LVM_SORTITEMS. It answers negative, zero or positive, so each item's lParam must be enough to
// order it by.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

#define ListView_GetItemCount(hwnd) MessageAnswer<int>(SendMessageW((hwnd), LVM_GETITEMCOUNT, 0, 0))
#define ListView_GetItem(hwnd, pitem) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_GETITEMW, 0, (LPARAM)(LVITEMW*)(pitem)))
#define ListView_SetItem(hwnd, pitem) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_SETITEMW, 0, (LPARAM)(const LVITEMW*)(pitem)))
#define ListView_InsertItem(hwnd, pitem) \
    MessageAnswer<int>(SendMessageW((hwnd), LVM_INSERTITEMW, 0, (LPARAM)(const LVITEMW*)(pitem)))
#define ListView_DeleteItem(hwnd, i) MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_DELETEITEM, (WPARAM)(int)(i), 0))
#define ListView_DeleteAllItems(hwnd) MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_DELETEALLITEMS, 0, 0))
// Start with i at -1 to include item 0 in the search, then pass the last answer to go on until -1
// comes back. MAKELPARAM keeps 16 bits of flags, enough for the highest, 0x0800.
#define ListView_GetNextItem(hwnd, i, flags) \
    MessageAnswer<int>(SendMessageW((hwnd), LVM_GETNEXTITEM, (WPARAM)(int)(i), MAKELPARAM((flags), 0)))
#define ListView_FindItem(hwnd, iStart, plvfi) \
    MessageAnswer<int>(SendMessageW((hwnd), LVM_FINDITEMW, (WPARAM)(int)(iStart), (LPARAM)(const LVFINDINFOW*)(plvfi)))
// Writes the LVIR_ code into prc->left before sending, as the message reads it there and then
// overwrites the RECT. A null prc skips the write and is sent as NULL. The prc argument is
// evaluated more than once, so it must have no side effects.
#define ListView_GetItemRect(hwnd, i, prc, code)                \
    MessageAnswer<BOOL>(                                        \
        SendMessageW((hwnd), LVM_GETITEMRECT, (WPARAM)(int)(i), \
                     ((prc) ? (((RECT*)(prc))->left = (code), (LPARAM)(RECT*)(prc)) : (LPARAM)(RECT*)NULL)))
#define ListView_HitTest(hwnd, pinfo) \
    MessageAnswer<int>(SendMessageW((hwnd), LVM_HITTEST, 0, (LPARAM)(LVHITTESTINFO*)(pinfo)))
#define ListView_SubItemHitTest(hwnd, pinfo) \
    MessageAnswer<int>(SendMessageW((hwnd), LVM_SUBITEMHITTEST, 0, (LPARAM)(LVHITTESTINFO*)(pinfo)))
#define ListView_EnsureVisible(hwnd, i, fPartialOK) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_ENSUREVISIBLE, (WPARAM)(int)(i), MAKELPARAM((fPartialOK), 0)))
#define ListView_Scroll(hwnd, dx, dy) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_SCROLL, (WPARAM)(int)(dx), (LPARAM)(int)(dy)))
#define ListView_RedrawItems(hwnd, iFirst, iLast) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_REDRAWITEMS, (WPARAM)(int)(iFirst), (LPARAM)(int)(iLast)))
#define ListView_Arrange(hwnd, code) MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_ARRANGE, (WPARAM)(UINT)(code), 0))
#define ListView_EditLabel(hwnd, i) MessageAnswer<HWND>(SendMessageW((hwnd), LVM_EDITLABELW, (WPARAM)(int)(i), 0))
#define ListView_GetEditControl(hwnd) MessageAnswer<HWND>(SendMessageW((hwnd), LVM_GETEDITCONTROL, 0, 0))
#define ListView_GetColumn(hwnd, iCol, pcol) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_GETCOLUMNW, (WPARAM)(int)(iCol), (LPARAM)(LVCOLUMNW*)(pcol)))
#define ListView_SetColumn(hwnd, iCol, pcol) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_SETCOLUMNW, (WPARAM)(int)(iCol), (LPARAM)(const LVCOLUMNW*)(pcol)))
#define ListView_InsertColumn(hwnd, iCol, pcol) \
    MessageAnswer<int>(SendMessageW((hwnd), LVM_INSERTCOLUMNW, (WPARAM)(int)(iCol), (LPARAM)(const LVCOLUMNW*)(pcol)))
#define ListView_DeleteColumn(hwnd, iCol) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_DELETECOLUMN, (WPARAM)(int)(iCol), 0))
#define ListView_GetColumnWidth(hwnd, iCol) \
    MessageAnswer<int>(SendMessageW((hwnd), LVM_GETCOLUMNWIDTH, (WPARAM)(int)(iCol), 0))
// MAKELPARAM keeps only the low 16 bits of cx, so LVSCW_AUTOSIZE (-1) arrives as 0xFFFF and has to
// be read back as a signed 16-bit value.
#define ListView_SetColumnWidth(hwnd, iCol, cx) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_SETCOLUMNWIDTH, (WPARAM)(int)(iCol), MAKELPARAM((cx), 0)))
#define ListView_GetImageList(hwnd, iImageList) \
    MessageAnswer<HIMAGELIST>(SendMessageW((hwnd), LVM_GETIMAGELIST, (WPARAM)(INT)(iImageList), 0))
// Answers the image list that was set before, which the caller may need to keep or destroy.
#define ListView_SetImageList(hwnd, himl, iImageList) \
    MessageAnswer<HIMAGELIST>(SendMessageW((hwnd), LVM_SETIMAGELIST, (WPARAM)(iImageList), (LPARAM)(HIMAGELIST)(himl)))
#define ListView_GetTopIndex(hwnd) MessageAnswer<int>(SendMessageW((hwnd), LVM_GETTOPINDEX, 0, 0))
#define ListView_GetCountPerPage(hwnd) MessageAnswer<int>(SendMessageW((hwnd), LVM_GETCOUNTPERPAGE, 0, 0))
#define ListView_Update(hwnd, i) MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_UPDATE, (WPARAM)(i), 0))
// Fills only state and stateMask, the fields this message reads; the rest of lvi_ stays
// uninitialized. The do/while form makes the macro one statement, so it works in an unbraced if,
// but it yields no value.
#define ListView_SetItemState(hwnd, i, data, mask)                                         \
    do {                                                                                   \
        LVITEMW lvi_;                                                                      \
        lvi_.stateMask = (mask);                                                           \
        lvi_.state = (data);                                                               \
        SendMessageW((hwnd), LVM_SETITEMSTATE, (WPARAM)(int)(i), (LPARAM)(LVITEMW*)&lvi_); \
    } while (0)
#define ListView_GetItemState(hwnd, i, mask) \
    MessageAnswer<UINT>(SendMessageW((hwnd), LVM_GETITEMSTATE, (WPARAM)(int)(i), (LPARAM)(UINT)(mask)))
// State image 1 is the empty box and 2 the checked one, so checking an item sends 0x2000 under the
// mask 0xF000.
#define ListView_SetCheckState(hwnd, i, fCheck) \
    ListView_SetItemState(hwnd, i, INDEXTOSTATEIMAGEMASK((fCheck) ? 2 : 1), LVIS_STATEIMAGEMASK)
// Undoes the encoding of ListView_SetCheckState: 0x2000 >> 12 is 2, less 1 gives 1 for checked,
// and 0x1000 gives 0. An item with no state image gives 0 - 1, which is 0xFFFFFFFF in unsigned
// arithmetic, so compare with 1 where that can occur.
#define ListView_GetCheckState(hwnd, i) \
    ((((UINT)(SendMessageW((hwnd), LVM_GETITEMSTATE, (WPARAM)(i), LVIS_STATEIMAGEMASK))) >> 12) - 1)
// The parameters end in an underscore because the preprocessor would otherwise also replace the
// member names: with a parameter called iSubItem and an argument of 2, lvi_.iSubItem would become
// lvi_.2. The text length the message answers is dropped.
#define ListView_GetItemText(hwnd, i, iSubItem_, pszText_, cchTextMax_)               \
    do {                                                                              \
        LVITEMW lvi_;                                                                 \
        lvi_.iSubItem = (iSubItem_);                                                  \
        lvi_.cchTextMax = (cchTextMax_);                                              \
        lvi_.pszText = (pszText_);                                                    \
        SendMessageW((hwnd), LVM_GETITEMTEXTW, (WPARAM)(i), (LPARAM)(LVITEMW*)&lvi_); \
    } while (0)
#define ListView_SetItemText(hwnd, i, iSubItem_, pszText_)                            \
    do {                                                                              \
        LVITEMW lvi_;                                                                 \
        lvi_.iSubItem = (iSubItem_);                                                  \
        lvi_.pszText = (pszText_);                                                    \
        SendMessageW((hwnd), LVM_SETITEMTEXTW, (WPARAM)(i), (LPARAM)(LVITEMW*)&lvi_); \
    } while (0)
#define ListView_SetItemCount(hwnd, cItems) SendMessageW((hwnd), LVM_SETITEMCOUNT, (WPARAM)(cItems), 0)
#define ListView_SetItemCountEx(hwnd, cItems, dwFlags) \
    SendMessageW((hwnd), LVM_SETITEMCOUNT, (WPARAM)(cItems), (LPARAM)(dwFlags))
// The order turns round here: the caller's value goes in wParam and the compare function in
// lParam.
#define ListView_SortItems(hwnd, pfnCompare, lPrm) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_SORTITEMS, (WPARAM)(LPARAM)(lPrm), (LPARAM)(PFNLVCOMPARE)(pfnCompare)))
#define ListView_GetSelectedCount(hwnd) MessageAnswer<UINT>(SendMessageW((hwnd), LVM_GETSELECTEDCOUNT, 0, 0))
#define ListView_GetSelectionMark(hwnd) MessageAnswer<int>(SendMessageW((hwnd), LVM_GETSELECTIONMARK, 0, 0))
#define ListView_SetSelectionMark(hwnd, i) \
    MessageAnswer<int>(SendMessageW((hwnd), LVM_SETSELECTIONMARK, 0, (LPARAM)(i)))
// Sends a mask of 0, which means that dw replaces the whole set of extended styles.
#define ListView_SetExtendedListViewStyle(hwnd, dw) \
    MessageAnswer<DWORD>(SendMessageW((hwnd), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)(dw)))
// Changes only the bits in dwMask: mask 0x21 with dw 0x20 turns on LVS_EX_FULLROWSELECT, turns off
// LVS_EX_GRIDLINES and leaves the others alone.
#define ListView_SetExtendedListViewStyleEx(hwnd, dwMask, dw) \
    MessageAnswer<DWORD>(SendMessageW((hwnd), LVM_SETEXTENDEDLISTVIEWSTYLE, (WPARAM)(dwMask), (LPARAM)(dw)))
#define ListView_GetExtendedListViewStyle(hwnd) \
    MessageAnswer<DWORD>(SendMessageW((hwnd), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0))
#define ListView_SetBkColor(hwnd, clrBk) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_SETBKCOLOR, 0, (LPARAM)(COLORREF)(clrBk)))
#define ListView_SetTextColor(hwnd, clr) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_SETTEXTCOLOR, 0, (LPARAM)(COLORREF)(clr)))
#define ListView_SetTextBkColor(hwnd, clr) \
    MessageAnswer<BOOL>(SendMessageW((hwnd), LVM_SETTEXTBKCOLOR, 0, (LPARAM)(COLORREF)(clr)))
#endif  // RC_INVOKED
