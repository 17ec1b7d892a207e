// What a program is started with and what the platform programs that host
// the system's libraries are asked and answer: a started program's handles,
// the control panel's run and report, the installer's run and outcome, the
// information manager's add-in call. Plain data shared by the host's program
// hosts and the test hooks (host_testing/program_hosts.h).
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "pimcommand.h"

namespace host {

// A program started in a simulated process of its own.
struct StartedProgram {
    HANDLE process = nullptr;  // handle to the process (wait for its exit)
    HANDLE thread = nullptr;   // handle to its main thread
    DWORD process_id = 0;
    DWORD thread_id = 0;
};

// ---- The personal information manager's command add-ins.
struct PimCommandRun {
    std::u16string addin;  // "Pitchbox.dll"
    PIMTYPE type = PT_CONTACT;
    std::vector<DWORD> items;  // object identifiers of the selected items
};

// ---- The control panel.
struct AppletEntry {
    std::u16string name;
    std::u16string info;
    LONG_PTR data = 0;
};
struct ControlPanelRun {
    std::u16string library;  // "Beampanel.cpl"
    int open = -1;           // the applet to open (CPL_DBLCLK), -1 none
};
struct ControlPanelReport {
    bool initialized = false;          // CPL_INIT answered nonzero
    std::vector<AppletEntry> applets;  // from CPL_NEWINQUIRE, one per CPL_GETCOUNT
    bool opened = false;
    LONG openAnswer = 0;  // CPL_DBLCLK's answer
};

// ---- The installer.
struct SetupRun {
    std::u16string library;      // the setup library, "Installhook.dll"
    std::u16string application;  // the name under HKLM\Software\Apps
    std::u16string installDir;   // empty: "\Program Files\<application>"
    // Failed directories, files, registry keys, registry values and shortcuts
    // of the copy step, as Install_Exit is told.
    std::array<WORD, 5> failures{};
};
enum class SetupOutcome {
    kInstalled,     // Install_Init continued and Install_Exit was done
    kCancelled,     // Install_Init or Uninstall_Init cancelled
    kUndone,        // Install_Exit asked to remove the application again, which was done
    kRemoved,       // the uninstall sequence ran
    kNotInstalled,  // nothing to remove: HKLM\Software\Apps\<application> does not record it
};

}  // namespace host
