#include "host_testing/shell_driver.h"

#include "shell/shell_records.h"

namespace host_testing {
namespace {

ShellNotifyIcon FromHost(const host::shell::NotifyIcon& icon) {
    return ShellNotifyIcon{icon.hwnd, icon.id, icon.callback_message, icon.icon, icon.tip};
}

ShellRecords FromHost(const host::shell::Records& records) {
    ShellRecords out;
    for (const auto& l : records.launches) {
        out.launches.push_back(
            ShellLaunch{l.file, l.parameters, l.verb, l.directory, l.mask, l.show, l.started, l.error});
    }
    for (const auto& s : records.sounds) {
        out.sounds.push_back(ShellSound{s.name, s.flags, s.module, s.snd_play, s.played});
    }
    for (const auto& icon : records.icons) out.icons.push_back(FromHost(icon));
    for (const auto& e : records.notify_events) {
        out.notify_events.push_back(ShellNotifyEvent{e.message, FromHost(e.icon), e.flags, e.accepted});
    }
    out.idle_resets = records.idle_resets;
    return out;
}

}  // namespace

ShellRecords ShellHistory() { return FromHost(host::shell::Snapshot()); }
void ClearShellHistory() { host::shell::Clear(); }

void ScriptLaunch(const std::u16string& file_name, DWORD error) { host::shell::ScriptLaunch(file_name, error); }

bool TapNotifyIcon(HWND hwnd, UINT id) {
    const auto icon = host::shell::FindIcon(hwnd, id);
    if (!icon || icon->callback_message == 0) return false;
    return PostMessageW(hwnd, icon->callback_message, id, WM_LBUTTONDOWN) &&
           PostMessageW(hwnd, icon->callback_message, id, WM_LBUTTONUP);
}

}  // namespace host_testing
