// Farshelf's state for the program's run: one instance, owned by the UI
// thread (the Working dialog's animation only changes that dialog's icon).
#pragma once

#include <windows.h>

constexpr int kPathUnits = 260;
constexpr int kMaxPath = 259;  // a built local path longer than this is refused

// Selection states of the two views: the local send state, the remote get state.
constexpr int kSelectionNone = 0;
constexpr int kSelectionFolder = 1;
constexpr int kSelectionFile = 2;

// Operation kinds of the running Working dialog.
constexpr int kOperationConnect = 0;
constexpr int kOperationSetPath = 1;
constexpr int kOperationGet = 2;
constexpr int kOperationListed = 3;

struct ProgramState {
    HINSTANCE instance = nullptr;
    HWND main = nullptr;
    HWND commandBar = nullptr;
    HWND localView = nullptr;
    HWND remoteView = nullptr;
    HWND remoteLabel = nullptr, localLabel = nullptr, remotePathText = nullptr, localPathText = nullptr,
         statusLine = nullptr;
    HFONT boldFont = nullptr, normalFont = nullptr;
    BOOL largeScreen = FALSE;
    BOOL connected = FALSE;
    BOOL useConnectionId = FALSE;
    DWORD connectionId = 0;
    int sendState = kSelectionNone, getState = kSelectionNone;
    BOOL renameFlag = FALSE;
    BOOL cancelFlag = FALSE;
    BOOL setPathFailed = FALSE;          // the last set path did not complete
    WCHAR localFolder[kPathUnits] = {};  // empty: the root "\"
    WCHAR remotePath[kPathUnits] = {};
    WCHAR requestName[kPathUnits] = {};
    WCHAR statusText[kPathUnits] = {};
    HCURSOR startCursor = nullptr;
    // Sorting, shared by both views.
    int sortColumn = 0;
    BOOL ascending = TRUE;
    int itemNumber = 0;
    int lastInserted = -1;
    // Working dialog.
    HWND working = nullptr, workingLog = nullptr, workingProgress = nullptr;
    int operationKind = kOperationConnect;
    WCHAR operationName[kPathUnits] = {};
    FILETIME fetchTime = {};
    BOOL linkDropped = FALSE;    // the disconnect's wait ran out once and the link was dropped
    BOOL sessionEnding = FALSE;  // the goodbye's dialog runs
    BOOL exitDeferred = FALSE;   // a close came while another dialog ran
};

ProgramState& App();

// The program's texts.
const WCHAR* FsString(UINT id);
int FsBox(HWND owner, UINT textId, UINT flags);  // captioned "Norvane OBEX"
// 2 on screens above 96 dots per inch, else 1: the factor of every pixel size.
int FsScale();
