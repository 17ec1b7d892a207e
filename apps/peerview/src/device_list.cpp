/*
 * Runs the list view of the device window: creation, filling from the known devices, sorting,
 * column widths and selection. An item stores a pointer to its DeviceRecord and no text; the
 * control asks for texts through DeviceListNotify, which reads them from the record at that
 * moment. Selection takes the same route: code here sets an item's state, and the notification
 * that follows updates SelectedDevice, the commands and the saved settings. The window therefore
 * has to pass the list's notifications to DeviceListNotify.
 */
#include "device_list.h"

#include <string.h>

#include "active_ports.h"
#include "command_states.h"
#include "device_images.h"
#include "known_devices.h"
#include "nrvnapp.h"
#include "peerview_ids.h"
#include "program_state.h"
#include "settings.h"

namespace {

constexpr int kTopOffset = 23;     // below the command bar, times the screen scale
constexpr DWORD kAnyLocation = 4;  // a device listed under every filter
constexpr int kItemTextChars = 64;
constexpr int kColumns = 3;
constexpr int kCreateWidths[kColumns] = {374, 135, 110};
constexpr int kPortraitWidths[kColumns] = {150, 135, 110};
constexpr int kOtherWidths[kColumns] = {158, 100, 60};
constexpr UINT kHeaders[kColumns] = {IDS_COLUMN_NAME, IDS_COLUMN_TYPE, IDS_COLUMN_PAIRED};
// Role bits whose favourite mark depends on a loaded port, with the port's role.
constexpr DWORD kPortBits[] = {FAVORITE_PHONE, FAVORITE_LAP, FAVORITE_DESKTOP, FAVORITE_PRINTER,
                               FAVORITE_FAX,   FAVORITE_COM, FAVORITE_COM2};

LPCWSTR ColumnText(const DeviceRecord* record, int column) {
    switch (column) {
        case 0:
            return record->DeviceName;
        case 1:
            return TypeText(record);
        case 2:
            return Text(record->Paired != 0 ? IDS_PAIRED_YES : IDS_PAIRED_NO);
        default:
            return u"";
    }
}

// ListView_SortItems hands over the items' lParam values, which are the record pointers set by
// InsertDeviceItem.
int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM column) {
    return CompareDevices(reinterpret_cast<const DeviceRecord*>(a), reinterpret_cast<const DeviceRecord*>(b),
                          static_cast<int>(column));
}

void SortDeviceList() { ListView_SortItems(App().list_view, CompareItems, static_cast<LPARAM>(App().sort_column)); }

// The headset role earns the mark by itself; the other roles need a loaded port. A device that is
// favourite for LAP and FAX is marked as soon as one of the two ports is found. FindActivePort
// searches the registry for each bit that is set.
bool ShowsFavoriteMark(const DeviceRecord* record) {
    if (record->DefaultDev & FAVORITE_HEADSET) return true;
    for (DWORD bit : kPortBits) {
        if ((record->DefaultDev & bit) && FindActivePort(PortRoleIndex(bit), nullptr)) return true;
    }
    return false;
}

// Filter 0 lists everything; filter 2, for example, lists the devices with Location 2 and those
// with Location 4.
bool Listed(const DeviceRecord* record) {
    DWORD filter = CurrentSettings().device_filter;
    return record->Location == kAnyLocation || filter == 0 || record->Location == filter;
}

void SelectionChanged(const NMLISTVIEW* change) {
    if (!(change->uChanged & LVIF_STATE)) return;
    // Focus and overlay changes arrive here too and are dropped. Going from selected to selected
    // and focused flips the focus bit alone, so nothing is saved. Moving the selection brings one
    // change for the item that loses it and one for the item that gains it.
    if (((change->uOldState ^ change->uNewState) & LVIS_SELECTED) == 0) return;
    Settings& settings = CurrentSettings();
    if (change->uNewState & LVIS_SELECTED) {
        DeviceRecord* record = reinterpret_cast<DeviceRecord*>(change->lParam);
        SelectedDevice() = record;
        if (record != nullptr) {
            wcsncpy_s(settings.device_name_selected, 256, record->DeviceName, _TRUNCATE);
            wcsncpy_s(settings.device_addr_selected, 20, record->Address, _TRUNCATE);
        }
        ShowSelectionCommands(true);
    } else {
        SelectedDevice() = nullptr;
        settings.device_name_selected[0] = 0;
        settings.device_addr_selected[0] = 0;
        ShowSelectionCommands(false);
    }
    SaveSettings();
}

void FillDisplayText(NMLVDISPINFOW* info) {
    if (!(info->item.mask & LVIF_TEXT) || info->item.pszText == nullptr || info->item.cchTextMax <= 0) return;
    auto* record = reinterpret_cast<const DeviceRecord*>(info->item.lParam);
    // When the notification carries no record, the item's stored pointer is fetched from the
    // control by its index.
    if (record == nullptr) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = info->item.iItem;
        if (ListView_GetItem(info->hdr.hwndFrom, &item)) record = reinterpret_cast<const DeviceRecord*>(item.lParam);
    }
    if (record == nullptr) {
        info->item.pszText[0] = 0;
        return;
    }
    wcsncpy_s(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), ColumnText(record, info->item.iSubItem),
              _TRUNCATE);
}

}  // namespace

// DeviceClass 4 gives text 109; 10 and above give the text for an unknown type.
LPCWSTR TypeText(const DeviceRecord* record) {
    DWORD device_class = record->DeviceClass;
    return Text(device_class <= IDS_TYPE_LAST - IDS_TYPE_FIRST ? IDS_TYPE_FIRST + device_class : IDS_TYPE_UNKNOWN);
}

HWND CreateDeviceListView(HWND window) {
    ProgramState& app = App();
    RECT client{};
    GetClientRect(window, &client);
    int top = kTopOffset * ScreenScale();
    // The image lists are shared: the program destroys them once, at exit.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE |
                  LVS_SHAREIMAGELISTS | (CurrentSettings().large_icon_view == 1 ? LVS_ICON : LVS_REPORT);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", style, client.left, client.top + top, client.right - client.left,
                                client.bottom - client.top - top, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDeviceListId)), app.instance, nullptr);
    if (list == nullptr) return nullptr;
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    if (CurrentSettings().large_icon_view != 1) {
        CheckMenuRadioItem(app.view_menu, IDM_VIEW_ICONS, IDM_VIEW_DETAILS, IDM_VIEW_DETAILS, MF_BYCOMMAND);
    }
    BuildDeviceImageLists();
    ListView_SetImageList(list, app.small_images, LVSIL_SMALL);
    ListView_SetImageList(list, app.large_images, LVSIL_NORMAL);
    for (int i = 0; i < kColumns; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        // Provisional widths: the refill at the end of this function sets those for the screen's
        // orientation.
        column.cx = kCreateWidths[i];
        column.pszText = const_cast<LPWSTR>(Text(kHeaders[i]));
        column.iSubItem = i;
        if (ListView_InsertColumn(list, i, &column) < 0) {
            DestroyWindow(list);
            return nullptr;
        }
    }
    LoadPropertiesIcons();
    // Must be set before the refill, which returns at once while list_view is null.
    app.list_view = list;
    LoadRegisteredDevices();
    RefillDeviceList(true);
    return list;
}

void LayoutDeviceList(HWND window, HWND list) {
    if (list == nullptr) return;
    const int k = ScreenScale();
    RECT client{};
    GetClientRect(window, &client);
    // The list is resized before its columns are set because FitColumns measures the list's client
    // width.
    MoveWindow(list, 0, kTopOffset * k, client.right, client.bottom - kTopOffset * k, TRUE);
    SetDeviceListColumns(list);
}

void SetDeviceListColumns(HWND list) {
    const int k = ScreenScale();
    const int* widths = GetScreenOrientation() == 1 ? kPortraitWidths : kOtherWidths;
    int scaled[kColumns];
    for (int i = 0; i < kColumns; ++i) scaled[i] = widths[i] * k;
    FitColumns(list, scaled, kColumns);
}

// Applies the wanted widths and keeps them if their sum fits. The portrait widths add up to 395 at
// scale 1, so a list 240 wide falls through to automatic sizing. The client width leaves out a
// vertical scroll bar, so the number of items can change the outcome.
void FitColumns(HWND list, const int* widths, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) {
        ListView_SetColumnWidth(list, i, widths[i]);
        total += widths[i];
    }
    RECT client{};
    GetClientRect(list, &client);
    if (total <= client.right) return;
    // Each column as wide as its texts, the last filling the rest.
    for (int i = 0; i < count; ++i) ListView_SetColumnWidth(list, i, LVSCW_AUTOSIZE_USEHEADER);
}

void InsertDeviceItem(DeviceRecord* record) {
    HWND list = App().list_view;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.cchTextMax = kItemTextChars;
    // An IconIndex of 16 or more falls back to image 0; position 16 of the image list is the
    // overlay, not a device icon.
    item.iImage = record->IconIndex < static_cast<DWORD>(kDeviceIcons) ? static_cast<int>(record->IconIndex) : 0;
    item.lParam = reinterpret_cast<LPARAM>(record);
    int at = ListView_InsertItem(list, &item);
    if (at < 0) {
        MessageBoxW(nullptr, Text(IDS_LIST_FAILED), App().title, MB_OK | MB_TOPMOST);
        return;
    }
    if (record->DefaultDev != 0 && ShowsFavoriteMark(record)) SetFavoriteOverlay(at, true);
    // The insertion covers column 0 alone, so the type and paired columns need their own request
    // for callback text.
    ListView_SetItemText(list, at, 1, LPSTR_TEXTCALLBACKW);
    ListView_SetItemText(list, at, 2, LPSTR_TEXTCALLBACKW);
}

void SetFavoriteOverlay(int item, bool on) {
    HWND list = App().list_view;
    // The mask limits the change to the overlay bits, so selection and focus stay as they are.
    ListView_SetItemState(list, item, on ? INDEXTOOVERLAYMASK(kFavoriteOverlay) : 0, LVIS_OVERLAYMASK);
    ListView_RedrawItems(list, item, item);
}

void RefillDeviceList(bool focus) {
    HWND list = App().list_view;
    if (list == nullptr) return;
    // Remembers the row, not the device: after the refill the same row is selected, which may hold
    // another record. Without a selection, row 0 is taken.
    int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (selected < 0) selected = 0;
    ListView_DeleteAllItems(list);
    KnownDeviceList& known = KnownDevices();
    for (int i = 0; i < known.count; ++i) {
        if (known.slots[i] != nullptr && Listed(known.slots[i])) InsertDeviceItem(known.slots[i]);
    }
    // Sorting comes before the selection is restored because the remembered row counts in sorted
    // order.
    SortDeviceList();
    SetDeviceListColumns(list);  // the texts may fit the list now, or no longer
    ShowSelectionCommands(true);
    int count = ListView_GetItemCount(list);
    if (count == 0) {
        ShowSelectionCommands(false);
        return;
    }
    // After the last of five rows is deleted, row 4 no longer exists and row 3 is selected
    // instead.
    if (selected >= count) selected = count - 1;
    // Raises LVN_ITEMCHANGED, through which SelectionChanged sets SelectedDevice and saves the
    // settings.
    ListView_SetItemState(list, selected, LVIS_SELECTED, LVIS_SELECTED);
    if (focus) SetFocus(list);
}

// Deletes the stored record by its address, then takes the device out of the known list.
// SelectedDevice is cleared before the removal so that it does not point at a removed record; the
// refill then selects a neighbouring row. If the device was not removed from the known list, the
// view is left as it is.
void DeleteDevice(DeviceRecord* record) {
    if (KnownDevices().count == 0 || record == nullptr) return;
    DeleteDeviceRecord(record->Address);
    if (SelectedDevice() == record) SelectedDevice() = nullptr;
    if (!RemoveKnownDevice(record)) return;
    SelectedDevice() = nullptr;
    RefillDeviceList(true);
}

int CompareDevices(const DeviceRecord* a, const DeviceRecord* b, int column) {
    if (a == nullptr || b == nullptr) return 0;
    switch (column) {
        case 0:
            return _wcsicmp(a->DeviceName, b->DeviceName);
        case 1: {
            int by_type = _wcsicmp(TypeText(a), TypeText(b));
            return by_type != 0 ? by_type : _wcsicmp(a->DeviceName, b->DeviceName);
        }
        case 2:
            // Paired devices come first: with a unpaired (0) and b paired (1) the result is 1,
            // which puts a after b. Equal states fall back to the name, as equal types do above.
            if (a->Paired != b->Paired) return b->Paired > a->Paired ? 1 : -1;
            return _wcsicmp(a->DeviceName, b->DeviceName);
        default:
            return 0;
    }
}

void DeviceListNotify(const NMHDR* header) {
    if (header == nullptr || header->idFrom != kDeviceListId) return;
    switch (header->code) {
        case LVN_ITEMCHANGED:
            SelectionChanged(reinterpret_cast<const NMLISTVIEW*>(header));
            break;
        case LVN_GETDISPINFOW:
            // The const is cast away because the answer is written into the text buffer that the
            // control supplies with the notification.
            FillDisplayText(reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(header)));
            break;
        case LVN_COLUMNCLICK:
            // The column is kept in the program state so that later refills sort by it too.
            // Clicking the same heading again gives the same order, not the reverse.
            App().sort_column = reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem;
            SortDeviceList();
            break;
        default:
            break;
    }
}
