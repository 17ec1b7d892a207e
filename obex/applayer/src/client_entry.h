// How the client layer lets go of an operation's entry.
#pragma once

#include "obapp.h"

namespace obapp {

// Ends the running operation's entry once: a GET's partial file is deleted
// when `received` is false (aborted, cancelled or lost), otherwise the
// entry is finished. Answers the store's result, 0 when there was none.
BYTE ReleaseClientEntry(bool received);

}  // namespace obapp
