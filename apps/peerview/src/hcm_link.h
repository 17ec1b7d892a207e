// The program's host-controller-manager link, held from start to exit. Its
// event sink passes the name, inquiry and completion events to the search.
#pragma once

#include <windows.h>

#include "parlex_hcm.h"

// The link, or null when the stack gave none.
IHcmLink* HcmLink();
// Takes a link at start and releases it at exit.
void AcquireHcmLink();
void ReleaseHcmLink();
