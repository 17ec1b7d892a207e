// The SDP record of a service on an RFCOMM channel: its service class, and
// L2CAP then RFCOMM with the channel as its protocols. A handheld offers it
// for a channel it serves; the air answers with it for a plain TCP peer.
#pragma once

#include <windows.h>

#include <memory>

#include "corvex.h"

namespace host::air {

std::unique_ptr<CSdpService> RfcommServiceRecord(WORD serviceClass, BYTE channel);

}  // namespace host::air
