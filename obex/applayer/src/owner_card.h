// The owner's business card: "\Windows\<First Middle Last>.vcf", named
// after the owner names in the OBEX key (written by the inbox server).
#pragma once

#include <windows.h>

#include "obstore.h"

namespace obstore {

// The card's path; false when the names do not make one file name that the
// file system can hold (a name holding "\" must not lead out of \Windows).
bool OwnerCardPath(WCHAR (&path)[OBSTORE_NAME_UNITS]);

}  // namespace obstore
