// Catchbox's state: one instance, alive from library load to unload and set
// back to its start at the end of every run. Everything runs on the thread
// that called CePimCommand, except the countdown thread, which reads the
// waiting time and the peer-connected flag and speaks to the status dialog
// only by posted messages and g_hAbort.
#pragma once

#include <windows.h>
#include <aygshell.h>

#include <atomic>

#include "copy_data_payload.h"

constexpr LONG kDefaultWaitSeconds = 120;
constexpr size_t kInboxUnits = 260;    // with the NUL
constexpr size_t kPersonalUnits = 40;  // with the NUL
constexpr size_t kFormatUnits = 256;

struct ProgramState {
    HINSTANCE module = nullptr;
    HINSTANCE resources = nullptr;  // the resource library, or the module
    HWND receiveWindow = nullptr;
    HWND menuBar = nullptr;
    HWND closeButton = nullptr;
    HWND logList = nullptr;
    HWND progressBar = nullptr;
    HWND statusDialog = nullptr;
    SHACTIVATEINFO activateInfo = {};
    HBITMAP header = nullptr;
    int headerWidth = 0;
    int headerHeight = 0;
    BOOL serverRunning = FALSE;
    BYTE serverMode = 0;  // OBAPP_MODE_OBJECT_PUSH or OBAPP_MODE_FILE_TRANSFER
    BOOL objectReceived = FALSE;
    BOOL peerLeft = FALSE;
    HICON trayIcon = nullptr;
    WCHAR inboxPath[kInboxUnits] = u"\\";  // until the receive window sets the default
    WCHAR personalFolder[kPersonalUnits] = {};
    ReceiveRequest request = {};
    WCHAR stateFormat[kFormatUnits] = {};  // the text last loaded for the state control
    // Shared with the countdown thread.
    std::atomic<BOOL> peerConnected{FALSE};
    std::atomic<LONG> waitSeconds{kDefaultWaitSeconds};
};

ProgramState& App();
// Back to the state at load (a module stays loaded between runs).
void ResetProgramState();

// The countdown's abort event (auto-reset), alive while CePimCommand runs:
// setting it ends the countdown thread.
extern HANDLE g_hAbort;
