/*
 * Keeps one process-wide record of shell activity and the scripted launch answers, both behind a
 * single mutex. Callers append launches, sounds and notification calls, and tests read back a
 * copy. ScriptedLaunch is asked before a launch is carried out, so a scripted answer takes the
 * place of running the program.
 */
#include "shell/shell_records.h"

#include <map>
#include <mutex>

#include "modules/module_table.h"

namespace host::shell {
namespace {

struct State {
    std::mutex lock;
    Records records;
    std::map<std::u16string, DWORD> scripted;  // lower-case file name -> answer
};

State& TheState() {
    // Never freed, so calls made while static objects are being destroyed still find a live mutex.
    static State* state = new State;
    return *state;
}

std::u16string Lower(std::u16string s) {
    for (auto& c : s) c = static_cast<char16_t>(towlower(c));
    return s;
}

}  // namespace

Records ShellHistory() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    // The copy is made before the guard releases the lock, so later calls cannot change it.
    return s.records;
}

void ClearShellHistory() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.records = Records{};
    s.scripted.clear();
}

void Record(const Launch& launch) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.records.launches.push_back(launch);
}

void Record(const Sound& sound) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.records.sounds.push_back(sound);
}

void CountIdleReset() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.records.idle_resets;
}

// Adding an icon whose window and id already exist is refused, as is modifying or deleting one
// that does not.
bool ApplyNotify(DWORD message, UINT flags, const NotifyIcon& fields) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto& icons = s.records.icons;
    auto it = icons.begin();
    while (it != icons.end() && !(it->hwnd == fields.hwnd && it->id == fields.id)) ++it;
    bool accepted = false;
    if (message == NIM_ADD && it == icons.end()) {
        // Only the key is filled in here; the flags below decide which other fields are taken, so
        // an add without NIF_TIP leaves the tip empty.
        NotifyIcon added{fields.hwnd, fields.id, 0, nullptr, {}};
        it = icons.insert(icons.end(), added);
        accepted = true;
    } else if (message == NIM_MODIFY && it != icons.end()) {
        accepted = true;
    } else if (message == NIM_DELETE && it != icons.end()) {
        icons.erase(it);
        // The erased iterator is invalid, and end() makes the update below skip it.
        it = icons.end();
        accepted = true;
    }
    if (accepted && it != icons.end()) {
        if (flags & NIF_MESSAGE) it->callback_message = fields.callback_message;
        if (flags & NIF_ICON) it->icon = fields.icon;
        if (flags & NIF_TIP) it->tip = fields.tip;
    }
    // Refused calls are logged too, with the fields as passed, whatever the flags say.
    s.records.notify_events.push_back(NotifyEvent{message, fields, flags, accepted});
    return accepted;
}

std::optional<NotifyIcon> FindIcon(HWND hwnd, UINT id) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    for (const auto& icon : s.records.icons) {
        if (icon.hwnd == hwnd && icon.id == id) return icon;
    }
    return std::nullopt;
}

void ScriptLaunch(const std::u16string& file_name, DWORD error) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    // Scripting the same name again replaces the earlier answer.
    s.scripted[Lower(ModuleBaseName(file_name))] = error;
}

std::optional<DWORD> ScriptedLaunch(const std::u16string& file) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.scripted.find(Lower(ModuleBaseName(file)));
    if (it == s.scripted.end()) return std::nullopt;
    // The answer is not used up; it holds for repeated launches until ClearShellHistory.
    return it->second;
}

}  // namespace host::shell
