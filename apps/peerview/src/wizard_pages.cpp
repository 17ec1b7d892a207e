// The new-device wizard's pages. They run on the main thread; the search
// and browse threads reach them only by posted messages and their controls.
#include "wizard_pages.h"

#include "device_list.h"
#include "device_services.h"
#include "known_devices.h"
#include "nrvnapp.h"
#include "peerview_ids.h"
#include "program_state.h"
#include "search.h"

namespace {

// In a list view with check boxes, state image 1 is the empty box and 2 the ticked one.
constexpr int kUncheckedImage = 1;
constexpr int kOptionsPage = 1;

struct FilterButton {
    int control;
    DWORD filter;
};
// In the order they are tested: the first checked one wins.
constexpr FilterButton kFilterButtons[] = {{kIdFilterAll, kFilterAll},
                                           {kIdFilterPhones, kFilterPhones},
                                           {kIdFilterAccessPoints, kFilterAccessPoints},
                                           {kIdFilterComputers, kFilterComputers}};

// The number of devices the last Next kept: -1 means the list had no rows, 0 that rows existed but
// none was kept.
int g_added = -1;
// Stays set after the thread has finished, until JoinServiceBrowse closes it.
HANDLE g_browse_thread = nullptr;

BOOL InitOptions(HWND page) {
    CheckDlgButton(page, kIdFilterAll, BST_CHECKED);
    SetDlgItemTextW(page, kIdDuration, u"10");
    SendDlgItemMessageW(page, kIdDuration, EM_LIMITTEXT, 2, 0);
    SendDlgItemMessageW(page, kIdDurationSpin, UDM_SETRANGE32, kShortestSearchSeconds, kLongestSearchSeconds);
    return TRUE;
}

// The duration field read as the search's seconds, kept within what the
// spin control offers: a typed 0 or 99 would otherwise run a search the
// page never offered.
void ReadOptions(HWND page) {
    SearchState& search = Search();
    BOOL number = FALSE;
    UINT seconds = GetDlgItemInt(page, kIdDuration, &number, FALSE);
    // An empty or non-numeric field falls back to the default before the range checks.
    if (!number) seconds = kDefaultSearchSeconds;
    if (seconds < kShortestSearchSeconds) seconds = kShortestSearchSeconds;
    if (seconds > kLongestSearchSeconds) seconds = kLongestSearchSeconds;
    search.seconds = seconds;
    // With no button checked, the previous filter stays in force.
    for (const FilterButton& button : kFilterButtons) {
        if (IsDlgButtonChecked(page, button.control) == BST_CHECKED) {
            search.class_filter = button.filter;
            break;
        }
    }
}

void ShowControls(HWND page, std::initializer_list<int> controls, int show) {
    for (int control : controls) ShowWindow(GetDlgItem(page, control), show);
}

BOOL InitSearching(HWND page) {
    SearchState& search = Search();
    EndSearch();  // a search left behind ends before this one starts
    search.page = page;
    search.results = GetDlgItem(page, kIdResultsList);
    SetupResultsList(search.results);
    Nrvn_WizardShowButtons(FALSE);
    ShowControls(page, {kIdResultsList, kIdResultsText}, SW_HIDE);
    SetDlgItemTextW(page, kIdStatusText, Text(IDS_SEARCHING));
    SetDlgItemTextW(page, kIdProgressText, Text(IDS_SEARCH_PROGRESS));
    ShowControls(page, {kIdStatusText, kIdAnimation, kIdProgressBar, kIdProgressText}, SW_SHOW);
    ClearResultRows(search.results);
    g_added = -1;
    StartSearchAnimation(page);
    StartInquiry(page, search.seconds);
    // The countdown gets one second more than the inquiry: a 10-second search counts from 11.
    StartCountdown(page, search.seconds + 1);
    return TRUE;
}

// Jumps to the wizard's last page, bypassing the service browse, and lets Back return from there
// to the options page.
BOOL NothingAdded(HWND page) {
    Nrvn_WizardSetFinishTitle(Text(IDS_NOTHING_ADDED_TITLE));
    Nrvn_WizardSetFinishText(Text(IDS_NOTHING_ADDED_TEXT));
    Nrvn_WizardSetFinishBack(TRUE, kOptionsPage);
    Nrvn_WizardEndPage(page, NRVN_WIZ_LAST, 0);
    return 1;
}

// Any state image other than the empty box counts as a tick.
bool Ticked(HWND list, int row) {
    UINT state = ListView_GetItemState(list, row, LVIS_STATEIMAGEMASK);
    return (state & LVIS_STATEIMAGEMASK) != INDEXTOSTATEIMAGEMASK(kUncheckedImage);
}

// Keeps a ticked device: stored, listed, written and queued for its
// services. A device the full known list cannot hold is none of these.
bool KeepDevice(DeviceRecord* record) {
    // Storing comes first because it decides ownership: on false the caller still holds the record
    // and must free it, while on true the known devices keep it and the list item refers to it.
    if (!StoreKnownDevice(record)) return false;
    InsertDeviceItem(record);
    WriteDeviceRecord(record);
    NewDeviceAddresses().AddTail(SString(record->Address));
    return true;
}

BOOL AddTickedDevices(HWND page) {
    HWND list = Search().results;
    int rows = ListView_GetItemCount(list);
    g_added = rows > 0 ? 0 : -1;
    NewDeviceAddresses().RemoveAll();
    // Every record leaves this loop either kept or freed. With three rows, one of them ticked and
    // stored, g_added ends at 1 and two records are freed.
    for (int i = 0; i < rows; ++i) {
        DeviceRecord* record = RowRecord(list, i);
        if (record == nullptr) continue;
        if (Ticked(list, i) && KeepDevice(record)) {
            ++g_added;
        } else {
            FreeDeviceRecord(record);
        }
    }
    // The rows go at once because their records are now freed or owned elsewhere; clearing them
    // again when the page is destroyed must not find those pointers.
    ListView_DeleteAllItems(list);
    if (g_added <= 0) return NothingAdded(page);
    WCHAR text[256];
    wsprintfW(text, Text(g_added == 1 ? IDS_ADDED_ONE : IDS_ADDED_MORE), g_added);
    Nrvn_WizardSetFinishTitle(Text(IDS_ADDED_TITLE));
    Nrvn_WizardSetFinishText(text);
    Nrvn_WizardSetFinishBack(FALSE, 0);
    RegFlushKey(HKEY_LOCAL_MACHINE);
    Nrvn_WizardEndPage(page, NRVN_WIZ_NEXT, 0);
    return 1;
}

// The device list's record for the address, or null.
DeviceRecord* ListedRecord(LPCWSTR address) {
    HWND list = App().list_view;
    int rows = ListView_GetItemCount(list);
    for (int i = 0; i < rows; ++i) {
        DeviceRecord* record = RowRecord(list, i);
        if (record == nullptr) continue;
        if (_wcsicmp(record->Address, address) == 0) return record;
    }
    return nullptr;
}

// Copies nothing: the result points either into the known device's record or at the caller's own
// address text, so it lives only as long as they do.
LPCWSTR ShownName(LPCWSTR address) {
    const KnownDeviceList& known = KnownDevices();
    for (int i = 0; i < known.count; ++i) {
        const DeviceRecord* record = known.slots[i];
        if (record != nullptr && _wcsicmp(record->Address, address) == 0 && record->DeviceName[0] != 0) {
            return record->DeviceName;
        }
    }
    return address;
}

// Browses the queued addresses one after another, off the page's thread, and empties the queue
// before reporting completion.
DWORD WINAPI ServiceBrowseThread(LPVOID parameter) {
    HWND page = static_cast<HWND>(parameter);
    SList<SString>& addresses = NewDeviceAddresses();
    const int total = static_cast<int>(addresses.GetCount());
    int index = 1;
    int remaining = total;
    for (SListNode<SString>* node = addresses.GetHead(); node != nullptr; node = node->next) {
        LPCWSTR address = node->value;
        if (address == nullptr) continue;
        SetDlgItemTextW(page, kIdBrowsedDevice, ShownName(address));
        HWND bar = GetDlgItem(page, kIdProgressBar);
        SendMessageW(bar, PBM_SETRANGE32, 0, total);
        // The bar runs down while the text counts up: for three devices it shows 3, 2, 1 beside 1,
        // 2, 3.
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(remaining), 0);
        WCHAR progress[128];
        wsprintfW(progress, Text(IDS_PROGRESS_OF), index, total);
        SetDlgItemTextW(page, kIdProgressText, progress);
        UpdateWindow(page);
        --remaining;
        ++index;
        // The selection moves to the listed record before its browse begins; an address not in the
        // list leaves it unchanged.
        if (DeviceRecord* record = ListedRecord(address)) SelectedDevice() = record;
        BrowseDeviceServices(address, false);
    }
    addresses.RemoveAll();
    StopSearchAnimation();
    PostMessageW(page, WM_SDP_BROWSE_DONE, 0, 0);
    return 0;
}

void StartServiceBrowse(HWND page) {
    // An earlier thread must finish first, as it walks the same address list and its handle would
    // be overwritten.
    JoinServiceBrowse();
    g_browse_thread = CreateThread(nullptr, 0, ServiceBrowseThread, page, 0, nullptr);
    // When no thread can be created, the completion message is posted from here, so the wizard
    // still moves on instead of waiting with its buttons hidden.
    if (g_browse_thread == nullptr) PostMessageW(page, WM_SDP_BROWSE_DONE, 0, 0);
}

}  // namespace

SList<SString>& NewDeviceAddresses() {
    static SList<SString> addresses;
    return addresses;
}

void JoinServiceBrowse() {
    // Clearing the handle afterwards makes a repeated call return at once.
    if (g_browse_thread == nullptr) return;
    WaitForSingleObject(g_browse_thread, INFINITE);
    CloseHandle(g_browse_thread);
    g_browse_thread = nullptr;
}

BOOL CALLBACK SearchOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return InitOptions(page);
    if (message == WM_COMMAND && LOWORD(wParam) == NRVN_WIZ_NEXT) {
        ReadOptions(page);
        return 1;
    }
    return FALSE;
}

BOOL CALLBACK SearchingPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return InitSearching(page);
        case WM_SEARCH_FOUND:
            Nrvn_WizardShowButtons(TRUE);
            FitResultsList(page, Search().results);
            return 1;
        case WM_SEARCH_NONE_FOUND:
            return NothingAdded(page);
        case WM_COMMAND:
            if (LOWORD(wParam) == NRVN_WIZ_BACK) {
                // The search ends before the rows are cleared, so that it cannot add to a list
                // being emptied.
                EndSearch();
                ClearResultRows(Search().results);
                return 1;
            }
            if (LOWORD(wParam) == NRVN_WIZ_NEXT) return AddTickedDevices(page);
            return FALSE;
        case WM_DESTROY:
            // However the page is left, its search ends with it. A cancel
            // leaves rows behind: their records go with the page.
            EndSearch();
            ClearResultRows(Search().results);
            // The handles are cleared last because the two calls above still work with the list.
            Search().results = nullptr;
            Search().page = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

BOOL CALLBACK ServiceBrowsePageProc(HWND page, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            Nrvn_WizardShowButtons(FALSE);
            StartSearchAnimation(page);
            StartServiceBrowse(page);
            return TRUE;
        // Arrives from the finished thread or from a failed start, and both lead to the next page.
        case WM_SDP_BROWSE_DONE:
            Nrvn_WizardEndPage(page, NRVN_WIZ_NEXT, 0);
            return 1;
        default:
            return FALSE;
    }
}
