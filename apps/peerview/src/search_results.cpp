// The search results list: its set-up, the rows the inquiry adds, and the
// events of the link that end an inquiry or report a completion.
#include <iterator>

#include "device_address.h"
#include "device_kind.h"
#include "device_list.h"
#include "known_devices.h"
#include "nrvnapp.h"
#include "peerview_ids.h"
#include "program_state.h"
#include "search.h"

namespace {

// Turns inquiry results into list rows, each carrying a device record, and signals the events that
// waiting threads depend on. HandleInquiryComplete formats each address, drops known devices,
// unwanted classes and duplicates, and passes the rest to AddResult. AddResultRow stores the
// record pointer in the row, and RowRecord gets it back for the duplicate check and for clean-up.
// SetupResultsList has to run before rows are added, since it makes the columns and check boxes.
constexpr int kFirstColumnWidth = 235;
constexpr int kTypeColumnWidth = 135;     // times the screen scale
constexpr int kAddressColumnWidth = 125;  // times the screen scale
// State images count from 1: 1 is the empty check box and 2 the ticked one.
constexpr int kUncheckedImage = 1;
constexpr int kListGapAboveButtons = 6;  // times the screen scale
constexpr DWORD kStatusPageTimeout = 4;  // with results: some devices answered
constexpr int kEventInquiryComplete = 1;
constexpr int kEventCountdownStop = 2;
constexpr int kEventCompletionA = 3;
constexpr int kEventCompletionB = 4;

void AddColumn(HWND list, int index, LPCWSTR header, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = const_cast<LPWSTR>(header);
    column.cx = width;
    column.iSubItem = index;
    ListView_InsertColumn(list, index, &column);
}

void ShowStatusBox(UINT format, DWORD status, HWND owner, UINT extra) {
    WCHAR text[512];
    wsprintfW(text, Text(format), static_cast<int>(status));
    MessageBoxW(owner, text, App().title, MB_OK | MB_TOPMOST | MB_ICONEXCLAMATION | extra);
}

// The three class bytes come most significant first.
DWORD ClassValue(const CHciClassOfDevice& device_class) {
    const BYTE* bytes = device_class.GetClass();
    // Bytes 0x5A, 0x02 and 0x0C give 0x5A020C.
    return (static_cast<DWORD>(bytes[0]) << 16) | (static_cast<DWORD>(bytes[1]) << 8) | bytes[2];
}

// Known devices are left out whatever the filter. The other filter values are compared directly
// with the major class, so kFilterPhones keeps major 2.
bool PassesSearch(const HcmInquiryResult& result, LPCWSTR address, DWORD filter) {
    DWORD major = SplitClassOfDevice(ClassValue(result.ClassOfDevice)).major;
    return IsKnownAddress(address) == 0 && (filter == kFilterAll || major == filter);
}

// A device reported twice is listed once: ticking two rows of one device
// would store it twice, and deleting one would leave a stale twin behind.
bool ResultsHoldAddress(HWND list, LPCWSTR address) {
    int rows = ListView_GetItemCount(list);
    for (int i = 0; i < rows; ++i) {
        const DeviceRecord* record = RowRecord(list, i);
        if (record != nullptr && _wcsicmp(record->Address, address) == 0) return true;
    }
    return false;
}

void AddResult(HWND list, const HcmInquiryResult& result, LPCWSTR address) {
    DeviceRecord* record = NewDeviceRecord(address);
    if (record == nullptr) return;
    // The address serves as the device's name at first, both in the record and in the first
    // column.
    wcsncpy_s(record->DeviceName, PEERSTORE_NAME_CHARS, address, _TRUNCATE);
    record->PageScanRepetitionMode = result.PageScanRepetitionMode;
    record->PageScanPeriodMode = result.PageScanPeriodMode;
    record->PageScanMode = result.PageScanMode;
    record->ClockOffset = result.ClockOffset;
    ClassOfDeviceFields fields = SplitClassOfDevice(ClassValue(result.ClassOfDevice));
    record->MajorCoD = fields.major;
    record->MinorCoD = fields.minor;
    record->ServiceClass = fields.service_class;
    if (AddResultRow(list, fields.service_class, fields.major, fields.minor, address, address, record) == 0) {
        // Without a row nothing else holds the record, so it is freed here; otherwise the row
        // keeps it.
        FreeDeviceRecord(record);
    }
}

}  // namespace

int IsKnownAddress(LPCWSTR address) {
    const KnownDeviceList& known = KnownDevices();
    for (int i = 0; i < known.count; ++i) {
        if (known.slots[i] != nullptr && _wcsicmp(known.slots[i]->Address, address) == 0) return 1;
    }
    return 0;
}

void SetupResultsList(HWND list) {
    const int k = ScreenScale();
    // Check boxes must be on before rows go in, because AddResultRow sets each row's check box
    // image.
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    ListView_DeleteAllItems(list);
    AddColumn(list, 0, Text(IDS_COLUMN_NAME), kFirstColumnWidth);
    AddColumn(list, 1, Text(IDS_COLUMN_TYPE), kTypeColumnWidth * k);
    AddColumn(list, 2, Text(IDS_COLUMN_ADDRESS), kAddressColumnWidth * k);
    ListView_SetImageList(list, App().small_images, LVSIL_SMALL);
    // Deleting rows this way frees no records, so a list that carries them needs ClearResultRows
    // first.
    ListView_DeleteAllItems(list);
}

void FitResultsList(HWND page, HWND list) {
    RECT place{};
    GetWindowRect(list, &place);
    // Maps the rectangle's two corners from screen to page coordinates, which MoveWindow expects
    // for a child of the page.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
    HWND buttons = GetDlgItem(page, IDC_WIZ_CANCEL);
    if (buttons != nullptr && IsWindowVisible(buttons)) {
        RECT row{};
        GetWindowRect(buttons, &row);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&row), 2);
        // At scale 2 the gap is 12 pixels, so buttons starting at 600 put the list's bottom at
        // 588.
        const int bottom = row.top - kListGapAboveButtons * ScreenScale();
        // The list only ever grows; a smaller result leaves its size alone.
        if (bottom > place.bottom) {
            MoveWindow(list, place.left, place.top, place.right - place.left, bottom - place.top, TRUE);
        }
    }
    const int k = ScreenScale();
    const int widths[] = {kFirstColumnWidth, kTypeColumnWidth * k, kAddressColumnWidth * k};
    FitColumns(list, widths, static_cast<int>(std::size(widths)));
}

// Takes over the record only when it returns 1; after 0 the caller still has to free it, although
// its class and icon are already set.
int AddResultRow(HWND list, WORD service_class, BYTE major, BYTE minor, LPCWSTR name, LPCWSTR address,
                 DeviceRecord* record) {
    DeviceKind kind = KindOfDevice(service_class, major, minor);
    record->DeviceClass = kind.device_class;
    record->IconIndex = kind.icon_index;
    int rows = ListView_GetItemCount(list);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // The icon index doubles as the wanted position, limited to the row count: icon 5 goes to the
    // end of a 2-row list but to row 5 of an 8-row list.
    item.iItem = static_cast<int>(kind.icon_index) < rows ? static_cast<int>(kind.icon_index) : rows;
    item.pszText = const_cast<LPWSTR>(name);
    item.iImage = static_cast<int>(kind.icon_index);
    item.lParam = reinterpret_cast<LPARAM>(record);
    int at = ListView_InsertItem(list, &item);
    if (at < 0) return 0;
    // Uses the index the list view returned, which is where the row really is.
    ListView_SetItemText(list, at, 1, const_cast<LPWSTR>(TypeText(record)));
    ListView_SetItemText(list, at, 2, const_cast<LPWSTR>(address));
    ListView_SetItemState(list, at, INDEXTOSTATEIMAGEMASK(kUncheckedImage), LVIS_STATEIMAGEMASK);
    return 1;
}

DeviceRecord* RowRecord(HWND list, int row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // A row number outside the list makes the call fail and gives null.
    if (!ListView_GetItem(list, &item)) return nullptr;
    return reinterpret_cast<DeviceRecord*>(item.lParam);
}

void ClearResultRows(HWND list) {
    if (list == nullptr) return;
    int rows = ListView_GetItemCount(list);
    for (int i = 0; i < rows; ++i) {
        // Records are freed before the rows go, because the rows hold the pointers used to reach
        // them.
        if (DeviceRecord* record = RowRecord(list, i)) FreeDeviceRecord(record);
    }
    ListView_DeleteAllItems(list);
}

void HandleInquiryComplete(DWORD status, DWORD count, const HcmInquiryResult* results) {
    ProgramState& app = App();
    SearchState& search = Search();
    // Status 4 is reported only without results: 4 with no devices shows the box, 4 with three
    // devices does not. Any other nonzero status is reported, and nothing is shown while the stack
    // is down.
    if (app.stack_up != 0 &&
        ((status == kStatusPageTimeout && count == 0) || (status != 0 && status != kStatusPageTimeout))) {
        ShowStatusBox(IDS_INQUIRY_FAILED, status, app.window, MB_SETFOREGROUND);
    }
    SetEvent(app.events[kEventCountdownStop]);
    // A null result array or a missing list skips the loop, yet the completion event is still set.
    for (DWORD i = 0; results != nullptr && search.results != nullptr && i < count; ++i) {
        WCHAR address[kAddressTextChars];
        FormatAddress(results[i].Address, address);
        if (!PassesSearch(results[i], address, search.class_filter)) continue;
        // Checked against the list itself, so it also catches an address repeated within this same
        // batch.
        if (ResultsHoldAddress(search.results, address)) continue;
        AddResult(search.results, results[i], address);
    }
    search.countdown = 0;
    // Set last, so a thread waiting for the end of the inquiry finds the rows already in the list.
    SetEvent(app.events[kEventInquiryComplete]);
}

void HandleCompletion(DWORD status, bool scan_enable) {
    ProgramState& app = App();
    if (scan_enable) {
        // Only the low byte counts as the status here, so 0x0100 passes as success.
        if ((status & 0xFF) != 0 && app.stack_up != 0)
            ShowStatusBox(IDS_SCAN_ENABLE_FAILED, status & 0xFF, app.window, 0);
        SetEvent(app.events[kEventCompletionB]);
    } else {
        if (status != 0 && app.stack_up != 0) ShowStatusBox(IDS_AUTHENTICATION_FAILED, status, nullptr, 0);
        // Each kind of completion has its own event, set on failure too, so a waiter is not left
        // hanging.
        SetEvent(app.events[kEventCompletionA]);
    }
}
