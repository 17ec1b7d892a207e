/*
 * Turns the device's modules into a flat list of entries, each paired with the tool command that
 * starts it. Entries builds the list on first use and Start takes a place in it, so the order of
 * items_ is what ties a page's tap to a command. Starting hands the command to the running device
 * on a thread of its own, and the destructor joins those threads.
 */
#include "start_menu.h"

#include <windows.h>

#include "commands.h"
#include "modules/module_catalog.h"
#include "modules/program_hosts.h"
#include "posix/command_door.h"

namespace handheld {
namespace {

// The name a person reads: the module's stem ("Peerview" for "Peerview.exe").
std::string Stem(const std::u16string& name) { return Narrow(name.substr(0, name.find_last_of(u'.'))); }

// The applets of a control-panel library, asked for as the control panel
// asks (in a process of its own); none when it refuses or fails.
std::vector<host::AppletEntry> AppletsOf(const std::u16string& library) {
    host::ControlPanelRun run;
    run.library = library;
    host::ControlPanelReport report;
    host::StartedProgram started;
    if (!host::StartHostedProcess(
            u"ctlpnl.exe", [&] { return host::RunControlPanel(run, &report) == ERROR_SUCCESS ? 0u : 1u; }, &started))
        return {};
    // The hosted function refers to `run` and `report` on this stack, so it must have ended before
    // the report is read or this function returns.
    WaitForSingleObject(started.process, INFINITE);
    CloseHandle(started.process);
    CloseHandle(started.thread);
    return report.applets;
}

}  // namespace

DeviceStartList::~DeviceStartList() {
    // A std::thread destroyed while joinable would terminate the process, so each one is joined
    // here, finished or not.
    for (std::thread& t : started_) t.join();
}

void DeviceStartList::Build() {
    std::vector<Item> programs, settings, contacts;
    // Added before the modules are walked, so Receive leads the Contacts group ahead of the
    // add-ins.
    contacts.push_back({{"Contacts", "Receive"}, {"contacts", "receive"}});
    for (const host::DeviceModule& module : host::ListDeviceModules()) {
        const std::string name = Narrow(module.name);
        switch (module.kind) {
            case host::ModuleKind::kProgram:
                programs.push_back({{"Programs", Stem(module.name)}, {"run", name}});
                break;
            case host::ModuleKind::kApplets: {
                std::vector<host::AppletEntry> applets = AppletsOf(module.name);
                for (size_t i = 0; i < applets.size(); ++i) {
                    std::string label = Narrow(applets[i].name);
                    // An unnamed applet gets its library's stem and index: the third applet of
                    // "Net.cpl" shows as "Net 2". The same index goes into the command, so it must
                    // follow the order of the report.
                    if (label.empty()) label = Stem(module.name) + " " + std::to_string(i);
                    settings.push_back({{"Settings", label}, {"applet", name, std::to_string(i)}});
                }
                break;
            }
            case host::ModuleKind::kAddin:
                contacts.push_back({{"Contacts", Stem(module.name)}, {"pim", name, "contact"}});
                break;
        }
    }
    // The groups are joined in this fixed order. With 2 programs and 3 applets, places 0 and 1 are
    // programs, 2 to 4 settings, and 5 is Receive.
    for (auto* group : {&programs, &settings, &contacts})
        for (Item& item : *group) items_.push_back(std::move(item));
    built_ = true;
}

std::vector<screen::StartEntry> DeviceStartList::Entries() {
    // Held through Build, so a second caller waits for the finished list and does not build it
    // twice.
    std::lock_guard<std::mutex> guard(lock_);
    if (!built_) Build();
    std::vector<screen::StartEntry> entries;
    for (const Item& item : items_) entries.push_back(item.entry);
    return entries;
}

bool DeviceStartList::Start(size_t index) {
    std::lock_guard<std::mutex> guard(lock_);
    // Before the first Entries call no places have been given out, so any index is refused.
    if (!built_ || index >= items_.size()) return false;
    // The thread works on copies of the root and the command and needs neither the lock nor
    // items_. The result in `code` is not passed on: true means the hand-over was begun, not that
    // the command succeeded.
    started_.emplace_back([root = root_, command = items_[index].command] {
        int code = 0;
        host::posix::HandToRunningDevice(root, command, &code);
    });
    return true;
}

}  // namespace handheld
