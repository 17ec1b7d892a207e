// Farshelf, the remote folder browser: the main window's state for the
// program's run (module-wide, as the program's globals) and the pieces that
// share it. Everything runs on the program's UI thread, except the Working
// dialog's animation, which only changes that dialog's icon.
#pragma once

#include <windows.h>

#include "parcelink.h"
#include "resource.h"

// Private messages of the main window.
#define WM_DELETE_LOCAL_ITEMS 0x400
#define WM_DELETE_REMOTE_ITEMS 0x401
#define WM_RENAME_LOCAL_ITEM 0x402
#define WM_RENAME_REMOTE_ITEM 0x403
#define WM_CREATE_LOCAL_FOLDER 0x404
#define WM_CREATE_REMOTE_FOLDER 0x405
#define WM_STACK_EVENT 0x40D
#define WM_STACK_READY 0x40E
#define WM_STACK_GONE 0x40F
#define WM_PARSE_FOLDER_BROSWE_FILE 0x466
#define WM_CONNECT_AT_START 0x4C8
#define WM_WORKING_TP_DISCONNECT 0x4C9

#define FS_PATH_UNITS 260
#define FS_MAX_PATH 259  // a built local path longer than this is refused

// Request codes of the Working dialog.
#define FS_REQ_PUT 108
#define FS_REQ_GET 109
#define FS_REQ_CONNECT 117
#define FS_REQ_DISCONNECT 118
#define FS_REQ_REFRESH 132
#define FS_REQ_DELETE 137
#define FS_REQ_SETPATH_CREATE 139
#define FS_REQ_SETPATH 2001

// Selection states of the two views.
#define FS_SEL_NONE 0
#define FS_SEL_FOLDER 1
#define FS_SEL_FILE 2

// Operation kinds of the running Working dialog.
#define FS_OP_CONNECT 0
#define FS_OP_SETPATH 1
#define FS_OP_GET 2
#define FS_OP_LISTED 3

// What every command hands to the Working dialog; the sender allocates it,
// the dialog frees it.
struct WorkingRequest {
    ObexTpTarget target;  // connect only
    WORD code;
};

// One per list-view item, kept as the item's lParam.
struct ViewItemData {
    INT32 folder;
    INT32 inRom;
    WCHAR* name;
    INT32 size;  // -1: none
    FILETIME modified;
};

struct FarshelfState {
    HINSTANCE instance;
    HWND main;
    HWND commandBar;
    HWND localView;
    HWND remoteView;
    HWND remoteLabel, localLabel, remotePathText, localPathText, statusLine;
    HFONT boldFont, normalFont;
    BOOL largeScreen;
    BOOL connected;
    BOOL useConnectionId;
    DWORD connectionId;
    int sendState, getState;
    BOOL renameFlag;
    BOOL cancelFlag;
    BOOL setPathFailed;                // the last set path did not complete
    WCHAR localFolder[FS_PATH_UNITS];  // empty: the root "\"
    WCHAR remotePath[FS_PATH_UNITS];
    WCHAR requestName[FS_PATH_UNITS];
    WCHAR statusText[FS_PATH_UNITS];
    HCURSOR startCursor;
    // Sorting, shared by both views.
    int sortColumn;
    BOOL ascending;
    int itemNumber;
    int lastInserted;
    // Working dialog.
    HWND working, workingLog, workingProgress;
    int operationKind;
    WCHAR operationName[FS_PATH_UNITS];
    FILETIME fetchTime;
};

extern FarshelfState g_fs;

// Texts and boxes (main_window.cpp).
const WCHAR* FsString(UINT id);
int FsBox(HWND owner, UINT textId, UINT flags);  // captioned "Norvane OBEX"
// `folder` + "\" (unless it is "\" or empty) + `name` into `out` (FS_PATH_UNITS); FALSE when too long.
BOOL FsJoinPath(WCHAR* out, const WCHAR* folder, const WCHAR* name);
// A name from the peer that may stand as one local path component.
BOOL FsSafeRemoteName(const WCHAR* name);
HMENU FsMenu();
void FsEnableCommand(UINT id, BOOL enable);  // menu item and its button, when it has one
void FsSetStatus(const WCHAR* text);

// Main window (main_window.cpp).
LRESULT CALLBACK FileXferWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RegisterFileXferClass(HINSTANCE instance);

// Item actions of the private messages (item_actions.cpp).
void DeleteLocalItems();
void DeleteRemoteItems();
void RenameLocalItem();
void CreateLocalFolder();
void CreateRemoteFolder();

// List views (list_views.cpp).
HWND CreateFileListView(HINSTANCE instance, HWND parent, int id);
void SetViewColumns(HWND view);
void AddLocalItem(HWND view, const WCHAR* name, const WCHAR* path, BOOL folder, BOOL inRom, INT32 size,
                  const FILETIME* modified);
void AddRemoteFolderItem(HWND view, const WCHAR* name);
void AddRemoteFileItem(HWND view, const WCHAR* name, INT32 size, const FILETIME* modified, const WCHAR* shown);
void ClearViewItems(HWND view);
BOOL FillLocalView(HWND view, const WCHAR* folder);
int CALLBACK CompareViewItems(LPARAM a, LPARAM b, LPARAM unused);
void SortView(HWND view);
// The next selected item after `start` (-1: from the first); its data in *data; -1 when none.
int NextSelectedItem(int start, HWND view, ViewItemData** data);
ViewItemData* ItemData(HWND view, int index);
BOOL LocalCommandAllowed(UINT command);
BOOL RemoteCommandAllowed(UINT command);
void ApplySelectionMenuRule();
void ActivateSelection(HWND view);  // focus the view when it has a selection
void SizeText(WCHAR* out, size_t units, INT32 size);
// 2 on screens above 96 dots per inch, else 1.
int FsScale();

// Notifications and layout (view_notify.cpp).
LRESULT FileXferOnNotify(HWND window, NMHDR* header);
void LayoutLocalPane(HWND view, HWND parent);
void LayoutRemotePane(HWND view, HWND parent);
void ChangeLocalFolder(const WCHAR* folder);

// The folder listing into the remote view (listing_view.cpp).
int ParseFolderBrowseFile(const WCHAR* path);

// Working dialog and the browser's flows (working_dialog.cpp, browser_flows.cpp).
INT_PTR RunWorking(WORD code, const ObexTpTarget* target = nullptr);
INT_PTR RunWorkingFor(WORD code, const WCHAR* name);
// The session's end before the program goes: the disconnect request's
// Working dialog, owned by `owner` (null once the main window is on its way
// out and can own nothing more). Nothing when not connected.
void EndSession(HWND owner);
// TRUE while that dialog runs: the program is on its way out already.
BOOL SessionEnding();
// The program ends once the Working dialog that runs now has ended.
void DeferExit();
BOOL CALLBACK WorkingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void BrowserConnect(const ObexTpTarget* target);
void BrowserList(DWORD connectionId);
void BrowserSetPath(DWORD connectionId, const WCHAR* name, BOOL create);
void BrowserPut(DWORD connectionId, const WCHAR* name, const WCHAR* folder);
void BrowserPutDelete(DWORD connectionId, const WCHAR* name, const WCHAR* folder);
void BrowserGetFile(const WCHAR* name, const WCHAR* folder);
void BrowserDisconnect(DWORD use, DWORD connectionId);

// Send and get commands (transfers.cpp).
void SendCommand();
void GetCommand();

// Hooks' UI side (hooks.cpp).
void ShowConnectedState();
void StoreConnectionId(DWORD value);
void SetConnectButtonImage(BOOL disconnected);
void ShowDisconnectedUi();
// The remote path and view emptied, Connect enabled, Disconnect, Refresh,
// Send and Get greyed; the menu, or null when it cannot be had.
HMENU ShowNotConnectedCommands();
BOOL CALLBACK BrowserAboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
