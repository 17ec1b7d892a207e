// Dialog records, the font provider and the observer.
#include "dialogs/dialog_state.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace host::dialogs {
namespace {

struct Records {
    std::mutex lock;
    std::map<HWND, DialogRecord> dialogs;
};

Records& AllRecords() {
    static Records* records = new Records;  // outlives static teardown (threads end late)
    return *records;
}

struct Hooks {
    std::shared_mutex lock;
    DialogFontProvider fonts;
    DialogObserver observer;
};

Hooks& AllHooks() {
    static Hooks* hooks = new Hooks;
    return *hooks;
}

thread_local const DialogRecord* pending = nullptr;

}  // namespace

void SetPendingDialog(const DialogRecord* record) { pending = record; }

void AdoptPendingDialog(HWND hwnd) {
    if (pending == nullptr) return;
    Records& r = AllRecords();
    std::lock_guard<std::mutex> guard(r.lock);
    r.dialogs.emplace(hwnd, *pending);
    pending = nullptr;
}

void EnsureDialogRecord(HWND hwnd, const DialogRecord& record) {
    Records& r = AllRecords();
    std::lock_guard<std::mutex> guard(r.lock);
    r.dialogs.emplace(hwnd, record);
}

bool WithDialog(HWND hwnd, const std::function<void(DialogRecord&)>& work) {
    Records& r = AllRecords();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.dialogs.find(hwnd);
    if (it == r.dialogs.end()) return false;
    work(it->second);
    return true;
}

bool ReadDialog(HWND hwnd, DialogRecord* out) {
    return WithDialog(hwnd, [out](DialogRecord& record) { *out = record; });
}

void ForgetDialog(HWND hwnd) {
    Records& r = AllRecords();
    std::lock_guard<std::mutex> guard(r.lock);
    r.dialogs.erase(hwnd);
}

void ReportDialog(HWND hwnd, DialogEvent event) {
    DialogObserver observer;
    {
        Hooks& h = AllHooks();
        std::shared_lock<std::shared_mutex> guard(h.lock);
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
    // The platform's default dialog font, by its average character size.
    return DialogFontMetrics{SIZE{6, 13}, nullptr};
}

void SetDialogObserver(DialogObserver observer) {
    dialogs::Hooks& h = dialogs::AllHooks();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.observer = std::move(observer);
}

bool IsDialogWindow(HWND hwnd) {
    dialogs::DialogRecord record;
    return dialogs::ReadDialog(hwnd, &record);
}

bool IsModalDialog(HWND hwnd) {
    dialogs::DialogRecord record;
    return dialogs::ReadDialog(hwnd, &record) && record.modal;
}

}  // namespace host
