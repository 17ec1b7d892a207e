// Catchbox, the inbox server: the program's state (module-wide, as the
// program's globals, alive from library load to unload) and the pieces that
// share it. Everything runs on the thread that called CePimCommand, except
// the countdown thread, which reads the waiting time and the peer-connected
// flag and speaks to the status dialog only by posted messages and g_hAbort.
#pragma once

#include <windows.h>
#include <aygshell.h>

#include <atomic>
#include <cstddef>

#include "resource.h"

// Private messages of the receive window.
#define WM_CONVERT_VCF (WM_USER + 102)  // lParam: a LocalAlloc'ed path the receiver owns
#define WM_SETUP_INBOX (WM_USER + 103)
#define WM_ASSIGN_BIZCARD (WM_USER + 104)
#define WM_START_FILE_SHARING (WM_USER + 105)
#define WM_START_RECEIVE (WM_USER + 106)
#define WM_RUN_STATUS_DIALOG (WM_USER + 107)  // lParam 1: file sharing, else reception

// Private messages of the status dialog.
#define WM_TRAY_NOTIFY 3025
#define WM_COUNTDOWN_TICK 3027  // lParam: seconds left
#define WM_COUNTDOWN_EXPIRED 3028
#define WM_START_WAITING 3029
#define WM_PEER_CONNECTED 3030
#define WM_FTP_PEER_LEFT 3031

// Copy-data codes another program sends the receive window.
#define COPYDATA_CONVERT_VCF 0
#define COPYDATA_RECEIVE 1
#define COPYDATA_CANCEL 2

// Results posted to a reception's requester (wParam; lParam 0).
#define RECEIVE_RESULT_OBJECT 0
#define RECEIVE_RESULT_NOTHING 1
#define RECEIVE_RESULT_CANCELLED 2

#define CB_TRAY_ICON_ID 5000
#define CB_DEFAULT_WAIT_SECONDS 120
#define CB_INBOX_UNITS 260    // with the NUL
#define CB_PERSONAL_UNITS 40  // with the NUL
#define CB_REPORT_UNITS 200   // a log line, with the NUL
#define CB_FORMAT_UNITS 256

// The payload of COPYDATA_RECEIVE as it arrives: 16 bytes, little-endian.
struct ReceiveRequest {
    DWORD notifyWindow;  // 0: no requester
    DWORD showStatus;    // 0: the status dialog stays hidden while waiting
    LONG waitSeconds;    // replaces the waiting time for this reception
    DWORD notifyMessage;
};
static_assert(sizeof(ReceiveRequest) == 16, "the copy-data payload is 16 bytes");

struct CatchboxState {
    HINSTANCE module;
    HINSTANCE resources;  // the resource library, or the module
    HWND receiveWindow;
    HWND menuBar;
    HWND closeButton;
    HWND logList;
    HWND progressBar;
    HWND statusDialog;
    SHACTIVATEINFO activateInfo;
    HBITMAP header;
    int headerWidth;
    int headerHeight;
    BOOL serverRunning;
    BYTE serverMode;  // OBAPP_MODE_OBJECT_PUSH or OBAPP_MODE_FILE_TRANSFER
    BOOL objectReceived;
    BOOL peerLeft;
    HICON trayIcon;
    WCHAR inboxPath[CB_INBOX_UNITS];
    WCHAR personalFolder[CB_PERSONAL_UNITS];
    ReceiveRequest request;
    WCHAR stateFormat[CB_FORMAT_UNITS];  // the text last loaded for the state control
};

extern CatchboxState g_cb;
// Shared with the countdown thread.
extern std::atomic<BOOL> g_peerConnected;
extern std::atomic<LONG> g_waitSeconds;
extern HANDLE g_hAbort;

// Texts and boxes (catchbox_text.cpp).
const WCHAR* CbString(UINT id);
// A message box with the program's caption "Norvane OBEX".
int CbBox(HWND owner, const WCHAR* text, UINT flags);
// The screen's dots per inch (96 when it cannot be read).
int CbScreenDpi();
// A height in pixels of a 96 dots-per-inch screen, at the screen's resolution.
LONG CbScaled(LONG pixels);
constexpr UINT kCbWarning = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION;

// Receive window (receive_window.cpp).
BOOL InitReceiveWindow(HINSTANCE instance);
LRESULT CALLBACK ReceiveWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void LayoutReceiveWindow(int width, int height);

// Copy-data protocol (copy_data.cpp).
LRESULT OnCopyData(HWND window, const COPYDATASTRUCT* copy);
// The file name of a COPYDATA_CONVERT_VCF payload, bounded by its byte
// count, as a LocalAlloc'ed "\<name>"; null for a payload without a
// terminator inside it, an empty name or one that does not fit a path.
WCHAR* CopyDataVcfPath(const void* data, DWORD bytes);
// The COPYDATA_RECEIVE payload; FALSE when it is not exactly 16 bytes.
BOOL CopyDataReceiveRequest(const void* data, DWORD bytes, ReceiveRequest* request);

// The window's steps (inbox_steps.cpp).
void ConvertReceivedVcf(WCHAR* path);
void SetUpInbox();
void StartFileSharing();
void StartReceive();
void RunStatusDialog(BOOL fileSharing);
void NotifyRequester(WPARAM result);
void StopServer();

// Status dialog (status_dialog.cpp).
BOOL CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
DWORD WINAPI CountdownProc(LPVOID dialog);

// Hooks' helpers, role switch, menu bar, About box (hooks.cpp, shell_parts.cpp).
void SetNoRoleSwitch();
void ResetNoRoleSwitch();
HWND CreateReceiveMenuBar(HWND window);
BOOL CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Sets the import's log and boxes (the receive window's log, boxes owned by it).
void RegisterImportFeedback();

// Owner names (owner_names.cpp).
#define CB_TITLE_UNITS 22
#define CB_NAME_UNITS 100
#define CB_SUFFIX_UNITS 20
struct OwnerNames {
    WCHAR title[CB_TITLE_UNITS];
    WCHAR first[CB_NAME_UNITS];
    WCHAR middle[CB_NAME_UNITS];
    WCHAR last[CB_NAME_UNITS];
    WCHAR suffix[CB_SUFFIX_UNITS];
};
extern OwnerNames g_owner;
void ReadOwnerNames();
void WriteOwnerNames();

// Business card dialog (bizcard_dialog.cpp).
BOOL CALLBACK BizCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Bounded copy that always terminates; FALSE when `source` was cut.
BOOL CbCopy(WCHAR* target, size_t units, const WCHAR* source);
// Bounded append; FALSE (target unchanged) when it does not fit.
BOOL CbAppend(WCHAR* target, size_t units, const WCHAR* source);
