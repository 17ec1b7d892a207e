// The inquiry thread: an inquiry for the general access code, the wait for
// its end, then the names of the devices it listed, from the friendly-name
// cache or by one request each.
#include <new>

#include "device_address.h"
#include "hcm_link.h"
#include "peerview_ids.h"
#include "program_state.h"
#include "search.h"
#include "stack_status.h"

namespace {

constexpr int kEventRemoteName = 0;
constexpr int kEventInquiryComplete = 1;
constexpr BYTE kGeneralInquiryCode[3] = {0x9E, 0x8B, 0x33};

struct InquiryArgument {
    HWND page;
    DWORD seconds;
};

constexpr DWORD kWaitHandles = 3;

// The wait handles: the event, then the search's cancel and StopEvent where
// they exist. The count.
DWORD WaitHandles(HANDLE event, HANDLE (&handles)[kWaitHandles]) {
    DWORD count = 0;
    handles[count++] = event;
    for (HANDLE ender : {Search().cancel, App().stop_event}) {
        if (ender != nullptr) handles[count++] = ender;
    }
    return count;
}

// Whether the page that started the search has been left.
bool Cancelled() {
    HANDLE cancel = Search().cancel;
    return cancel != nullptr && WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0;
}

void SetPageText(HWND page, int control, LPCWSTR text) { SetDlgItemTextW(page, control, text); }

// The name of one listed device into the name buffer: from the cache, or
// asked of the device. False when the cancel or StopEvent ended the wait.
bool ResolveOne(const DeviceRecord* record, HANDLE (&handles)[kWaitHandles], DWORD count) {
    SearchState& search = Search();
    search.name[0] = 0;
    WCHAR cached[PEERSTORE_NAME_CHARS] = {};
    if (FriendlyNameLookup(record->Address, cached) == 1) {
        wcsncpy_s(search.name, kNameChars, cached, _TRUNCATE);
        return true;
    }
    ResetEvent(handles[0]);
    BD_ADDR address{};
    ParseAddressText(&address, record->Address);
    IHcmLink* link = HcmLink();
    DWORD result = link != nullptr ? link->RemoteNameRequest(&address, search.name, record->PageScanRepetitionMode,
                                                             record->PageScanMode, record->ClockOffset, -1, -1)
                                   : kNoLinkError;
    if (result != 0) return true;
    return WaitForMultipleObjects(count, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void ResolveNames(HWND page) {
    SearchState& search = Search();
    HANDLE handles[kWaitHandles];
    DWORD count = WaitHandles(App().events[kEventRemoteName], handles);
    SetPageText(page, kIdStatusText, Text(IDS_RESOLVING_NAMES));
    HWND list = search.results;
    int rows = ListView_GetItemCount(list);
    HWND bar = GetDlgItem(page, kIdProgressBar);
    for (int i = 0; i < rows; ++i) {
        SystemIdleTimerReset();
        DeviceRecord* record = RowRecord(list, i);
        if (record == nullptr) continue;
        WCHAR progress[128];
        wsprintfW(progress, Text(IDS_PROGRESS_OF), i + 1, rows);
        SetPageText(page, kIdProgressText, progress);
        SendMessageW(bar, PBM_SETRANGE32, 0, rows);
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(rows - i), 0);
        if (!ResolveOne(record, handles, count)) return;
        if (search.name[0] == 0) continue;
        wcsncpy_s(record->DeviceName, PEERSTORE_NAME_CHARS, search.name, _TRUNCATE);
        ListView_SetItemText(list, i, 0, record->DeviceName);
        AddFriendlyNameToCache(record->Address, record->DeviceName, record->ClockOffset, record->MajorCoD);
    }
}

DWORD WINAPI InquiryThread(LPVOID parameter) {
    auto* argument = static_cast<InquiryArgument*>(parameter);
    ProgramState& app = App();
    SearchState& search = Search();
    CHciLap* lap = new (std::nothrow) CHciLap();
    if (lap != nullptr) {
        for (int i = 0; i < 3; ++i) lap->GetLap()[i] = kGeneralInquiryCode[i];
    }
    HANDLE handles[kWaitHandles];
    ResetEvent(app.events[kEventInquiryComplete]);
    DWORD count = WaitHandles(app.events[kEventInquiryComplete], handles);
    IHcmLink* link = HcmLink();
    DWORD result = link != nullptr && lap != nullptr
                       ? link->Inquiry(lap, InquiryLength(argument->seconds), 0, 0, 0, -1, -1)
                       : kNoLinkError;
    if (result != 0 && app.stack_up != 0) {
        WCHAR text[128];
        wsprintfW(text, u"Got error %d calling HcmLink.Inquiry().", static_cast<int>(result));
        MessageBoxW(nullptr, text, u"Status", MB_OK | MB_TOPMOST);
    }
    DWORD ended = WaitForMultipleObjects(count, handles, FALSE, InquiryWaitMs(argument->seconds));
    bool found = false;
    if (Cancelled()) {
        // The page was left: the radio stops inquiring.
        if (result == 0) link->InquiryCancel();
    } else if (ended == WAIT_OBJECT_0 || ended == WAIT_TIMEOUT) {
        // The inquiry's end or its time running out: the names of what it found.
        found = ListView_GetItemCount(search.results) > 0;
        ResolveNames(argument->page);
    }
    // A left page hears nothing more of its search.
    if (!Cancelled()) {
        EndSearchAnimation(argument->page);
        search.countdown = 0;
        PostMessageW(GetParent(search.results), found ? WM_SEARCH_FOUND : WM_SEARCH_NONE_FOUND, 0, 0);
    }
    delete argument;
    delete lap;
    return 0;
}

}  // namespace

SearchState& Search() {
    static SearchState state;
    return state;
}

DWORD InquiryLength(DWORD seconds) { return (seconds * 100 + 127) / 128; }

DWORD InquiryWaitMs(DWORD seconds) { return seconds * 1500; }

void StartInquiry(HWND page, DWORD seconds) {
    SearchState& search = Search();
    if (search.cancel == nullptr) search.cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(search.cancel);
    auto* argument = new (std::nothrow) InquiryArgument{page, seconds};
    HANDLE thread = argument != nullptr ? CreateThread(nullptr, 0, InquiryThread, argument, 0, nullptr) : nullptr;
    if (thread == nullptr) {
        delete argument;
        MessageBeep(MB_ICONHAND);
        return;
    }
    search.inquiry_thread = thread;
}

void EndSearch() {
    SearchState& search = Search();
    if (search.cancel != nullptr) SetEvent(search.cancel);
    JoinSearchThreads();
}

void HandleRemoteName(BYTE status, LPCWSTR name) {
    SearchState& search = Search();
    search.name_status = status;
    if (status != 0 || name == nullptr) {
        search.name[0] = 0;
    } else {
        wcsncpy_s(search.name, kNameChars, name, _TRUNCATE);
    }
    SetEvent(App().events[kEventRemoteName]);
}
