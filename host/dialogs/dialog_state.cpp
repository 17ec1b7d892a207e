// Dialog records, the font provider and the observer.
#include "dialogs/dialog_state.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "gdi/gdi_services.h"
#include "window/window_hooks.h"

namespace host::dialogs {
namespace {

// Records live with their window (released however it goes); one lock
// guards their fields, which other threads read (EndDialog, the driver).

std::mutex& RecordLock() {
    static std::mutex* lock = new std::mutex;  // outlives static teardown (threads end late)
    return *lock;
}

std::shared_ptr<DialogRecord> RecordOf(HWND hwnd) { return WindowStateOf<DialogRecord>(hwnd); }

struct Hooks {
    std::shared_mutex lock;
    DialogFontProvider fonts;
    DialogObserver observer;
};

Hooks& AllHooks() {
    static Hooks* hooks = new Hooks;
    return *hooks;
}

// One per thread, so dialogs being created on two threads at once cannot take each other's record.
// The pointer does not own the record, which must stay alive until it is adopted or the pointer is
// reset.
thread_local const DialogRecord* pending = nullptr;

}  // namespace

void SetPendingDialog(const DialogRecord* record) { pending = record; }

void AdoptPendingDialog(HWND hwnd) {
    if (pending == nullptr) return;
    EnsureDialogRecord(hwnd, *pending);
    // Cleared once used, so that a later window on this thread does not adopt the same record.
    pending = nullptr;
}

void EnsureDialogRecord(HWND hwnd, const DialogRecord& record) {
    // Stores a copy, and only the first time: a second call must not overwrite fields that have
    // changed since, such as `ended`.
    if (!RecordOf(hwnd)) AttachWindowState(hwnd, std::make_shared<DialogRecord>(record));
}

bool WithDialog(HWND hwnd, const std::function<void(DialogRecord&)>& work) {
    // Holding the shared pointer keeps the record alive through `work`, even if another thread
    // forgets the dialog meanwhile.
    std::shared_ptr<DialogRecord> record = RecordOf(hwnd);
    if (!record) return false;
    // The mutex is shared by all records and is not recursive, so `work` must not call WithDialog
    // or ReadDialog, even for another dialog.
    std::lock_guard<std::mutex> guard(RecordLock());
    work(*record);
    return true;
}

bool ReadDialog(HWND hwnd, DialogRecord* out) {
    // Copying under the lock gives fields that belong together; `out` is untouched when there is
    // no record.
    return WithDialog(hwnd, [out](DialogRecord& record) { *out = record; });
}

void ForgetDialog(HWND hwnd) { AttachWindowState<DialogRecord>(hwnd, nullptr); }

void ReportDialog(HWND hwnd, DialogEvent event) {
    DialogObserver observer;
    {
        Hooks& h = AllHooks();
        std::shared_lock<std::shared_mutex> guard(h.lock);
        // The observer is copied and then called with the lock released, so it may itself call
        // SetDialogObserver without a deadlock. A call already under way can therefore outlast its
        // replacement.
        observer = h.observer;
    }
    if (observer) observer(hwnd, event);
}

}  // namespace host::dialogs

namespace host {

void SetDialogFontProvider(DialogFontProvider provider) {
    dialogs::Hooks& h = dialogs::AllHooks();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.fonts = std::move(provider);
}

DialogFontMetrics MeasureDialogFont(const DialogFont& font) {
    DialogFontProvider provider;
    {
        dialogs::Hooks& h = dialogs::AllHooks();
        std::shared_lock<std::shared_mutex> guard(h.lock);
        provider = h.fonts;
    }
    if (provider) return provider(font);
    // The template's font as GDI draws it: base units from its real text.
    return MeasureDialogFontWithText(font);
}

void SetDialogObserver(DialogObserver observer) {
    dialogs::Hooks& h = dialogs::AllHooks();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.observer = std::move(observer);
}

// Having a record is what makes a window a dialog here, whatever its class, so the answer turns
// false after ForgetDialog.
bool IsDialogWindow(HWND hwnd) {
    dialogs::DialogRecord record;
    return dialogs::ReadDialog(hwnd, &record);
}

bool IsModalDialog(HWND hwnd) {
    dialogs::DialogRecord record;
    return dialogs::ReadDialog(hwnd, &record) && record.modal;
}

}  // namespace host
