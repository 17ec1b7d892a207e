// handheld air inbox: this handheld as the far end of a push, serving Object
// Push from its own store with the OBEX application layer.
#pragma once

#include "commands.h"

namespace handheld {

// Serves until interrupted (or --seconds): prints "ready" once it serves,
// then a line per report and "received NAME" per object stored.
int Inbox(const Options& options);

}  // namespace handheld
