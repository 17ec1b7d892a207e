// The library's two record lists (clients and servers): circular, linked
// through the records' own links, each with a round-robin cursor for the
// shared transmit buffer.
#pragma once

#include <parcelink.h>

namespace obex {

enum class RecordKind { kClient, kServer };

// A record the program may register: complete, not yet on either list, and
// asking for transports the library has. Checked before anything changes.
bool CanRegister(const ObexAppRecord* record, ObexEventCallback callback, BYTE transports);

bool IsRegistered(const ObexAppRecord* record, RecordKind kind);
bool IsRegisteredAnywhere(const ObexAppRecord* record);
// Adds the record to its list with no operation running, the program's event
// routine and the parser reset for its role.
void RegisterRecord(RecordKind kind, ObexAppRecord* record, ObexEventCallback callback, ObexNotifyRoutine dispatch);
void RemoveRecord(ObexAppRecord* record);
// Both lists empty again, the records left as they are (the library unloads).
void ForgetRecords();
// A registered record of the kind other than `except`, or null.
ObexAppRecord* OtherRecord(RecordKind kind, const ObexAppRecord* except);

// Offers the free transmit buffer to each record of the list once, starting
// at the cursor; true as soon as one of them took it.
bool ServeRoundRobin(RecordKind kind);

}  // namespace obex
