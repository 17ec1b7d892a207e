// The controls a Pocket PC framework program needs: the common controls,
// then the shell's extra ones (the input panel's "SIPPREF").
#include <aygshell.h>

#include "app_state.h"

namespace nrvn {

void InitPlatformControls() {
    InitCommonControls();
    SHInitExtraControls();
}

}  // namespace nrvn
