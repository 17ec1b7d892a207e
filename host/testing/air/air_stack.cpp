#include "host_testing/air_stack.h"

#include "air/configured_air.h"
#include "air/tcp_air.h"

namespace host_testing {

bool AirStack::GoOnAir() {
    // Whatever air an earlier GoOnAir gave it goes first, with what it carried.
    stack_->Reset();
    host::air::InstallConfiguredAir();
    return host::air::CurrentAir() != nullptr;
}

}  // namespace host_testing
