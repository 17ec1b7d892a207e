// A handheld of its own running a program on the server layer, for the
// two-handheld tests: obexapp_server_handheld <device root> <mode> <address>.
// It prints "READY" once it serves, then each report and received object as
// a line (recording_hooks.h), until it is stopped.
#include <obapp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <host_testing/air_settings.h>
#include <host_testing/device.h>
#include <host_testing/text.h>

#include "app_server_program.h"
#include "recording_hooks.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <device root> <mode> <address>\n", argv[0]);
        return 2;
    }
    host_testing::UseDeviceRoot(argv[1]);
    host_testing::InstallConfiguredAir();  // this process is a handheld on the air, as the tool makes it
    if (!host_testing::WriteAirSetting(u"Address", host_testing::Widen(argv[3]))) return 1;
    obapp_test::RecordingHooks::Instance().EchoTo(stdout);
    obapp_test::AppServerProgram server;
    if (!server.Start(static_cast<BYTE>(std::atoi(argv[2])), /*exposed=*/false)) {
        std::printf("FAILED\n");
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    for (;;) ::pause();
}
