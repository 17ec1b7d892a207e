// The platform programs that host the system's libraries, for tests: the
// installer calling a setup library and the control panel opening an applet
// (the information manager's add-in call is in pim_host.h). Each Run* call
// does the whole sequence on the calling thread; StartHostedProcess puts one
// into a simulated process of its own, as the platform's program would be.
//
//   host_testing::SetupOutcome outcome;
//   host_testing::RunInstall({u"Installhook.dll", u"Norvane Bluetooth"}, &outcome);
#pragma once

#include "modules/program_hosts.h"

namespace host_testing {

using host::AppletEntry;
using host::ControlPanelReport;
using host::ControlPanelRun;
using host::RunControlPanel;
using host::RunInstall;
using host::RunUninstall;
using host::SetupOutcome;
using host::SetupRun;
using host::StartedProgram;
using host::StartHostedProcess;

}  // namespace host_testing
