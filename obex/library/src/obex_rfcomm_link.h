// The RFCOMM link layer of the library: the transport provider that sets the
// records' sides up on the stack's RFCOMM interface, the hidden window that
// hands every step of the link to the thread of the first Init, and the
// service records that decide the channel the library listens on.
#pragma once

#include <windows.h>

#include <parlex.h>

#include <memory>

#include "obex_transport.h"

// Messages to the hidden window (wParam 1 client side, 0 server side).
// lParam of an up or down: the machine's number of the link (0: not known).
#define WM_OBEX_TRANSPORT_UP 0x466
#define WM_OBEX_TRANSPORT_DOWN 0x467
#define WM_OBEX_DATA_RECEIVED 0x468  // bytes wait (HandOverReceivedData); lParam 0
#define WM_OBEX_DATA_SENT 0x469      // lParam: the transmit buffer just sent
// A connect that could not be made (lParam: the machine's number of the link).
#define WM_OBEX_CONNECT_FAILED 0x46A
// A status code of the stack (wParam), from the stack's own thread.
#define WM_OBEX_STACK_STATUS 0x46B

namespace obex {

// Sides set up on RFCOMM, with connects and disconnects of the client link.
const TransportProvider& RfcommProvider();

// The hidden window while the transport is set up, else null.
HWND TransportWindow();

// The library unloads (its last program ended, perhaps with a record it
// could not deinitialise: an operation running, the link up): the stack
// handle is closed, so the peer sees any link end whatever waited in the
// machine, and the transport, its sides, the records and the transmit
// buffer start afresh for the next load. On any thread.
void UnloadTransport();

// Bytes the peer sent on a side (wParam 1 client, 0 server), handed to the
// window's thread: they wait, owned, until the window takes them at its
// next WM_OBEX_DATA_RECEIVED (posted here). A message that is never handled
// loses no bytes: they go with the link, at the teardown or at unload.
// FALSE: the window takes no messages, and what waited is freed.
bool HandOverReceivedData(HWND window, WPARAM side, std::unique_ptr<CRfcData> data);

// The server channel a transport set up now listens on: 2 when the last
// successful service registration was File Transfer, else 1.
BYTE ListeningChannel();

}  // namespace obex
