// The controls a framework program needs: the common controls.
#include <commctrl.h>

#include "app_state.h"

namespace nrvn {

void InitPlatformControls() { InitCommonControls(); }

}  // namespace nrvn
