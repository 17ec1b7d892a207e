/*
 * Implements the program hooks that the OBEX layer calls, by turning each call into a HookCall and
 * appending it to one process-wide recorder. The hooks may run on the program's window thread
 * while the test thread reads, so the list is guarded by a mutex and readers get copies. Since the
 * recorder outlives a single test, a test has to call Clear before it relies on what was recorded.
 */
#include "recording_hooks.h"

#include <obapp.h>
#include <stdarg.h>

#include <algorithm>

#include <host_testing/device.h>

namespace obapp_test {

RecordingHooks& RecordingHooks::Instance() {
    static RecordingHooks hooks;
    return hooks;
}

void RecordingHooks::Add(HookCall call) {
    std::lock_guard<std::mutex> guard(lock_);
    if (echo_ && call.kind == HookCall::kReport)
        std::fprintf(echo_, "REPORT %u %s\n", static_cast<unsigned>(call.value), Narrow(call.text).c_str());
    if (echo_ && call.kind == HookCall::kReceived) std::fprintf(echo_, "RECEIVED %s\n", Narrow(call.text).c_str());
    // Flushed line by line, so that another process reading the output sees a report when it
    // happens and not when the buffer fills.
    if (echo_) std::fflush(echo_);
    calls_.push_back(std::move(call));
}

void RecordingHooks::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.clear();
}

std::vector<HookCall> RecordingHooks::Calls() {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

std::vector<std::u16string> RecordingHooks::Reports(DWORD kind) {
    std::vector<std::u16string> reports;
    // Works on the copy that Of takes through Calls. Holding lock_ here as well would deadlock,
    // because the mutex is not recursive.
    for (const HookCall& call : Of(HookCall::kReport))
        if (call.value == kind) reports.push_back(call.text);
    return reports;
}

std::vector<HookCall> RecordingHooks::Of(HookCall::Kind kind) {
    std::vector<HookCall> found;
    for (const HookCall& call : Calls())
        if (call.kind == kind) found.push_back(call);
    return found;
}

// Looks through the whole record on each try, so a matching report made before the wait began also
// counts.
bool RecordingHooks::WaitForReport(DWORD kind, const std::u16string& text, std::chrono::milliseconds timeout) {
    return host_testing::WaitUntil(
        [&] {
            auto reports = Reports(kind);
            return std::find(reports.begin(), reports.end(), text) != reports.end();
        },
        timeout);
}

HINSTANCE TestStrings() {
    // The handle of the first call is kept, a null one from a failed load included.
    static HINSTANCE module = LoadLibraryW(u"ObexAppTestStrings.dll");
    return module;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    // Works per UTF-16 unit, so a character outside ASCII shows as "?", and a surrogate pair as
    // two.
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace obapp_test

using obapp_test::HookCall;
using obapp_test::RecordingHooks;

namespace {

// Copies the entry's texts into the record, which therefore stays readable whatever becomes of the
// entry. A null entry gives a call with just its kind.
HookCall EntryCall(HookCall::Kind kind, const ObjectStoreEntry* entry) {
    HookCall call{kind};
    if (entry == nullptr) return call;
    call.text = entry->name;
    call.type = entry->type;
    call.folder = entry->folder;
    call.flags = entry->flags;
    return call;
}

}  // namespace

extern "C" void App_Report(BYTE kind, const WCHAR* format, ...) {
    // wvsprintfW writes at most 1024 characters, the terminator included, so the buffer must not
    // be made smaller.
    WCHAR text[1024];
    va_list args;
    va_start(args, format);
    wvsprintfW(text, format, args);
    va_end(args);
    HookCall call{HookCall::kReport, text};
    call.value = kind;
    RecordingHooks::Instance().Add(std::move(call));
}

extern "C" void App_HandleObjectReceived(ObjectStoreEntry* entry) {
    RecordingHooks::Instance().Add(EntryCall(HookCall::kReceived, entry));
}

extern "C" void App_UpdateProgressBar(DWORD progressId, DWORD bytesDone, DWORD objectLength) {
    HookCall call{HookCall::kProgress};
    call.value = progressId;
    call.done = bytesDone;
    call.length = objectLength;
    RecordingHooks::Instance().Add(std::move(call));
}

extern "C" void App_ClearClientProgress(void) { RecordingHooks::Instance().Add(HookCall{HookCall::kClearClient}); }

extern "C" void App_ClearServerProgress(void) { RecordingHooks::Instance().Add(HookCall{HookCall::kClearServer}); }

// Each program marks its objects for its progress bars; a test marks client
// objects 1 and server objects 2.
extern "C" void App_TagClientObject(ObjectStoreEntry* entry) {
    // The entry is written to before it is recorded, so it must not be null here, unlike in
    // App_HandleObjectReceived.
    entry->progressId = 1;
    RecordingHooks::Instance().Add(EntryCall(HookCall::kTagClient, entry));
}

extern "C" void App_TagServerObject(ObjectStoreEntry* entry) {
    entry->progressId = 2;
    RecordingHooks::Instance().Add(EntryCall(HookCall::kTagServer, entry));
}

extern "C" void App_TransportLost(BOOL wasUp) {
    HookCall call{HookCall::kTransportLost};
    call.value = static_cast<DWORD>(wasUp);
    RecordingHooks::Instance().Add(std::move(call));
}
