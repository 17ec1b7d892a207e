// The tool built without the air (its build left out the stack).
#include <cstdio>

#include "arguments.h"

#include "air_commands.h"
#include "boot/boot.h"
#include "radio_command.h"
#include "tour/tour.h"

namespace handheld {

const char kAirUsage[] = "  (this build of handheld has no air)\n";

RootAccess AirRootAccess(const Options&) { return RootAccess::kNone; }

void InstallAir() {}

bool IsAirSettingCommand(const Options&) { return false; }

int AirOnRunningDevice(const Options& options) { return Air(options); }

int Air(const Options&) {
    std::fprintf(stderr, "handheld: this build has no air between handhelds\n");
    return 1;
}

// Without the air there is no second handheld: the tour is the boot and the
// radio link.
int Tour(const Options&) {
    host::BootResult boot;
    if (!BootOrReport(&boot)) return 1;
    PrintDrivers();
    bool answered = DemoBcspTransport();
    int shutdown = Shutdown();
    if (!answered) return Fail("the radio did not answer on the BCSP link");
    return shutdown;
}

}  // namespace handheld
