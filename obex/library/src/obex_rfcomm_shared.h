// What the RFCOMM link's files share, private to them: the two sides, the
// hidden window, the order of what reaches that window, and the set-up and
// teardown steps each part calls. Everything here is for the window thread
// alone unless its comment says otherwise.
#pragma once

#include <windows.h>

#include <parlex.h>

#include <atomic>
#include <deque>

#include "obex_received_data.h"
#include "obex_records.h"
#include "obex_rfcomm_link.h"

namespace obex::rfcomm_internal {

constexpr UINT_PTR kRebuildTimer = 1;

constexpr WPARAM kClientParam = 1;
constexpr WPARAM kServerParam = 0;

// One side of the transport. The window thread alone reads and writes it.
struct Side {
    BYTE state = kSideNotSetUp;
    DWORD records = 0;                // records of this kind set up on the side
    ObexAppRecord* record = nullptr;  // the record whose link the side carries
    DWORD link = 0;                   // the machine's number of that link, once it is up (0: not known)
};
extern Side g_client;
extern Side g_server;

// Read on any thread.
extern std::atomic<HWND> g_window;

// Frames the stack took whose WM_OBEX_DATA_SENT the window has not handled
// yet, and what reached the window meanwhile: the peer's bytes and the
// links' ups and downs, in the order they came. A quick peer answers a frame
// before that message comes round (the answer can be queued ahead of it),
// or closes as soon as it has our last answer, and the next peer's link can
// come up right after: all of it waits until the record has finished with
// what it sent, and is then handled in order, so the closing link's down
// reaches the record before the next link's up, and that link's bytes after
// its up. A down never overtakes the link that follows it.
extern int g_framesInFlight;
struct Waiting {
    UINT message;          // WM_OBEX_DATA_RECEIVED, WM_OBEX_TRANSPORT_UP or WM_OBEX_TRANSPORT_DOWN
    ReceivedData arrival;  // the side, and the bytes of a WM_OBEX_DATA_RECEIVED
    DWORD link = 0;        // the link an up or down is for
};
extern std::deque<Waiting> g_waiting;
extern bool g_stackMarked;  // the stack went down or is starting: rebuild when it is up

bool LinkInUse(const Side& side);

// The side's state, kept in step in the block of the side's record. A side
// without a link knows no link's number.
void SetSideState(Side& side, BYTE state);

// ---- Set-up and teardown (obex_rfcomm_link.cpp) ----

// Makes whatever of the transport is missing; answers the window, or null
// when a step failed (the steps made so far stay for the next attempt).
HWND SetUpTransport(bool createWindow);

// What still waits belongs to links that are gone.
void DropDeferredData();

// Messages still queued for the window carry the transmit buffer; the bytes
// received and not yet taken belong to links that are gone.
// `last`: WM_OBEX_CONNECT_FAILED for what the link layer's threads posted only.
void DrainWindowMessages(HWND window, UINT last = WM_OBEX_STACK_STATUS);

// ---- The window (obex_rfcomm_window.cpp) ----

LRESULT CALLBACK ObexWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// On a thread of the stack: only hands the code to the window thread.
DWORD ObexStackStatusCallback(DWORD status, DWORD, LPVOID);

// `link`: the link to release, so a release that reaches the machine after
// that link ended leaves the next one alone; 0: whatever link is in use.
void ReleaseLink(DWORD link = 0);

}  // namespace obex::rfcomm_internal
