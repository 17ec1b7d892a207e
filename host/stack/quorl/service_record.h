// Reading a peer's SDP record: the service classes it offers and the RFCOMM
// channel it listens on. The records come from other devices, so every
// element is checked for its type before it is read.
#pragma once

#include <windows.h>

#include "parlex.h"

namespace quorl {

// The RFCOMM channel (1-30) in a record's protocol descriptor list, 0 when none.
BYTE RfcommChannelOf(const CSdpService& record);
// Whether a record's service class ID list holds the class.
bool RecordHasClass(const CSdpService& record, WORD serviceClass);

}  // namespace quorl
