// The other handheld of Catchbox's air tests: a program on the OBEX
// client layer that pushes one of its files to a handheld, in a process of
// its own (one stack per process).
//   catchbox_push_handheld <device root> <own address> <target address> <channel> <file> [abort at byte]
// It prints its hooks' reports, then "CONNECTED", "PUT DONE", "PUT FAILED"
// or "ABORTED", and "DONE" once it has disconnected; then it waits to be
// stopped.
#include <obapp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <host_testing/air_settings.h>
#include <host_testing/device.h>
#include <host_testing/text.h>

#include "app_client_program.h"
#include "recording_hooks.h"

namespace {

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Bytes of the running put reported so far.
DWORD BytesDone() {
    DWORD done = 0;
    for (const auto& call : obapp_test::RecordingHooks::Instance().Of(obapp_test::HookCall::kProgress))
        done = call.done > done ? call.done : done;
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s <device root> <own address> <target address> <channel> <file> [abort at]\n",
                     argv[0]);
        return 2;
    }
    host_testing::UseDeviceRoot(argv[1]);
    host_testing::InstallConfiguredAir();
    host_testing::AirAddress target;
    if (!host_testing::WriteAirSetting(u"Address", host_testing::Widen(argv[2])) ||
        !host_testing::ParseAirAddress(argv[3], &target))
        return 1;
    obapp_test::RecordingHooks::Instance().EchoTo(stdout);
    obapp_test::AppClientProgram program;
    if (!program.Start()) {
        Say("FAILED");
        return 1;
    }
    const ObexTpTarget peer{OBTRANSPORT_BLUETOOTH, target.lap, target.uap, target.nap,
                            static_cast<BYTE>(std::atoi(argv[4]))};
    if (!program.ConnectTo(peer)) {
        Say("CONNECT FAILED");
        return 1;
    }
    Say("CONNECTED");
    const std::u16string path = host_testing::Widen(argv[5]);
    const size_t slash = path.rfind(u'\\');
    const std::u16string folder = path.substr(0, slash), name = path.substr(slash + 1);
    auto put = [&] { return OBAPP_StartPut(0, 0, name.c_str(), folder.c_str(), 0); };
    if (argc == 7) {
        const DWORD abortAt = static_cast<DWORD>(std::atol(argv[6]));
        const size_t from = obapp_test::RecordingHooks::Instance().Reports(OBAPP_CLIENT_REPORT).size();
        if (program.Call(put) != OBRES_PENDING) return 1;
        host_testing::WaitUntil([&] { return BytesDone() >= abortAt; });
        program.Call([] { OBAPP_ClientAbort(); });
        Say(obapp_test::WaitClientEnd(from) == 0 ? "ABORTED" : "NOT ABORTED");
    } else {
        Say(program.RunOperation(put) ? "PUT DONE" : "PUT FAILED");
    }
    program.RunOperation([] { return OBAPP_Disconnect(); });
    program.Call([] { return OBAPP_TpDisconnect(); });
    host_testing::WaitUntil(
        [] { return !obapp_test::RecordingHooks::Instance().Of(obapp_test::HookCall::kTransportLost).empty(); });
    Say("DONE");
    for (;;) ::pause();
}
