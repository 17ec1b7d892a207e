// The one parse failure the user is told about: a received file holding more
// objects than one parse can take.
#include "parse_report.h"

namespace vobject {

void ShowTooManyObjectsNotice() {
    MessageBoxW(nullptr,
                TEXT("Unable to process the large number of contacts received! Please ask the sender to send "
                     "fewer contacts."),
                TEXT("Norvane OBEX"), MB_ICONEXCLAMATION | MB_TOPMOST);
}

}  // namespace vobject
