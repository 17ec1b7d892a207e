// The platform programs for tests: the host's program hosts, whose records
// the test hooks share.
#include "host_testing/program_hosts.h"

#include "modules/program_hosts.h"

namespace host_testing {
namespace {

// Callers may pass no place for what they do not read.
template <typename T>
T* OrLocal(T* given, T* local) {
    return given ? given : local;
}

}  // namespace

BOOL StartProgram(const std::u16string& image, const std::u16string& command_line, StartedProgram* started) {
    StartedProgram local;
    return host::StartProgram(image, command_line, OrLocal(started, &local));
}

BOOL StartHostedProcess(const std::u16string& process_name, std::function<DWORD()> body, StartedProgram* started) {
    StartedProgram local;
    return host::StartHostedProcess(process_name, std::move(body), OrLocal(started, &local));
}

DWORD RunPimCommand(const std::u16string& addin, PIMTYPE type, const std::vector<DWORD>& items, int* answer) {
    return host::RunPimCommand(host::PimCommandRun{addin, type, items}, answer);
}

DWORD RunControlPanel(const ControlPanelRun& run, ControlPanelReport* report) {
    ControlPanelReport local;
    return host::RunControlPanel(run, OrLocal(report, &local));
}

// What the caller held stays when the run does not get as far as an outcome.
DWORD RunInstall(const SetupRun& run, SetupOutcome* outcome) {
    SetupOutcome local{};
    return host::RunInstall(run, OrLocal(outcome, &local));
}

DWORD RunUninstall(const SetupRun& run, SetupOutcome* outcome) {
    SetupOutcome local{};
    return host::RunUninstall(run, OrLocal(outcome, &local));
}

}  // namespace host_testing
