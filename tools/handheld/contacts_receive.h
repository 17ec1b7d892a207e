// `handheld contacts receive`: one reception by the inbox server, asked for
// by the contacts program, with what arrived and the contacts it made.
#pragma once

#include "commands.h"

namespace host::pim {
class ContactStore;
}

namespace handheld {

// Exit codes of a reception: an object arrived, a peer came and went
// without one, or the person cancelled (or the wait ran out).
constexpr int kReceivedObject = 0;
constexpr int kReceivedNothing = 3;
constexpr int kReceiveCancelled = 4;

// contacts receive [--wait SECONDS]: starts the inbox server when it is not
// running (and closes it again afterwards), asks it for one reception and
// waits for its answer.
int ReceiveContacts(host::pim::ContactStore& store, const Options& options);

}  // namespace handheld
