// The send add-in's module state: one per loading process, as the personal
// information manager keeps the add-in loaded between commands.
#pragma once

#include <windows.h>
#include <pimstore.h>

namespace pitchbox {

// Where the send flow stands; the client layer's reports move it on.
enum FlowState : BYTE {
    kConnectSent = 0,     // OBEX CONNECT sent
    kPutRunning = 1,      // a contact's PUT is running
    kDisconnectSent = 2,  // OBEX DISCONNECT sent
    kDone = 3,
};

// The dialog's own steps, posted so that each runs from its message loop.
constexpr UINT WM_SEND_OBEX_CONNECT = 0x464;
constexpr UINT WM_SEND_NEXT_CONTACT = 0x465;
constexpr UINT WM_SEND_OBEX_DISCONNECT = 0x466;
constexpr UINT WM_SEND_START = 0x467;
constexpr UINT WM_SEND_TP_DISCONNECT = 0x468;

struct SendState {
    HINSTANCE instance = nullptr;
    // The number of the current run (the add-in stays loaded between runs):
    // the steps a run posts carry it, and a step of another run is dropped.
    DWORD session = 0;
    // The run whose transport the layer holds, from its connect until the
    // layer reports the link gone (0: none). The layer's reports and
    // progress reach the dialog only while it is the current run's, so a
    // late word of an earlier run's link never lands in a later dialog.
    DWORD transportSession = 0;
    IPOutlookApp* app = nullptr;  // logged on from attach to detach
    UINT count = 0;               // the selected contacts
    HANDLE* items = nullptr;      // their object identifiers, as the host hands them
    UINT next = 0;                // the contact to send next
    HWND dialog = nullptr;        // the send dialog while it is open
    FlowState flow = kConnectSent;
    // An error was shown (or the user cancelled): the next completion ends
    // the transport instead of going on.
    BOOL error = FALSE;
    BOOL ended = FALSE;  // the dialog was told to end
    // The transport connect or an OBEX operation is under way: its end will
    // be reported.
    BOOL busy = FALSE;
    WCHAR cardPath[MAX_PATH] = {};
};

SendState& State();

// A new run: nothing of an earlier run (its error above all) carries over.
void ResetRun(UINT count, HANDLE* items);

// Whether the open dialog's run holds the layer's transport: only then are
// the layer's reports its own.
bool OwnsTransport();

}  // namespace pitchbox
