// The platform programs for tests: the host's program hosts behind types of
// the test hooks' own.
#include "host_testing/program_hosts.h"

#include "modules/program_hosts.h"

namespace host_testing {
namespace {

StartedProgram FromHost(const host::StartedProgram& started) {
    return StartedProgram{started.process, started.thread, started.process_id, started.thread_id};
}

host::SetupRun ToHost(const SetupRun& run) {
    return host::SetupRun{run.library, run.application, run.installDir, run.failures};
}

// The outcomes are listed in the same order on both sides.
SetupOutcome FromHost(host::SetupOutcome outcome) { return static_cast<SetupOutcome>(outcome); }
static_assert(static_cast<int>(SetupOutcome::kInstalled) == static_cast<int>(host::SetupOutcome::kInstalled) &&
              static_cast<int>(SetupOutcome::kRemoved) == static_cast<int>(host::SetupOutcome::kRemoved) &&
              static_cast<int>(SetupOutcome::kUndone) == static_cast<int>(host::SetupOutcome::kUndone) &&
              static_cast<int>(SetupOutcome::kCancelled) == static_cast<int>(host::SetupOutcome::kCancelled));

template <typename Run>
DWORD RunSetup(Run run, const SetupRun& setup, SetupOutcome* outcome) {
    // What the caller held stays when the run does not get as far as an outcome.
    host::SetupOutcome host_outcome = outcome ? static_cast<host::SetupOutcome>(*outcome) : host::SetupOutcome{};
    const DWORD error = run(ToHost(setup), &host_outcome);
    if (outcome) *outcome = FromHost(host_outcome);
    return error;
}

}  // namespace

BOOL StartProgram(const std::u16string& image, const std::u16string& command_line, StartedProgram* started) {
    host::StartedProgram program;
    const BOOL ok = host::StartProgram(image, command_line, &program);
    if (ok && started) *started = FromHost(program);
    return ok;
}

BOOL StartHostedProcess(const std::u16string& process_name, std::function<DWORD()> body, StartedProgram* started) {
    host::StartedProgram program;
    const BOOL ok = host::StartHostedProcess(process_name, std::move(body), &program);
    if (ok && started) *started = FromHost(program);
    return ok;
}

DWORD RunPimCommand(const std::u16string& addin, PIMTYPE type, const std::vector<DWORD>& items, int* answer) {
    return host::RunPimCommand(host::PimCommandRun{addin, type, items}, answer);
}

DWORD RunControlPanel(const ControlPanelRun& run, ControlPanelReport* report) {
    host::ControlPanelReport host_report;
    const DWORD error = host::RunControlPanel(host::ControlPanelRun{run.library, run.open}, &host_report);
    if (report) {
        *report = ControlPanelReport{host_report.initialized, {}, host_report.opened, host_report.openAnswer};
        for (const auto& applet : host_report.applets) {
            report->applets.push_back(AppletEntry{applet.name, applet.info, applet.data});
        }
    }
    return error;
}

DWORD RunInstall(const SetupRun& run, SetupOutcome* outcome) { return RunSetup(host::RunInstall, run, outcome); }

DWORD RunUninstall(const SetupRun& run, SetupOutcome* outcome) { return RunSetup(host::RunUninstall, run, outcome); }

}  // namespace host_testing
