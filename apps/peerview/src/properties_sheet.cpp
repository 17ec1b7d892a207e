/*
 * Shows a device's properties and writes the user's changes back once the sheet has closed.
 * RunPropertiesSheet puts the selected record in g_edit, the pages work from it, and applying only
 * copies the name into g_edit and marks it as applied. StoreEdit then merges the edit into a fresh
 * read of the record, after which g_edit is cleared and the list refilled. The text functions turn
 * class numbers into resource strings and need no open sheet.
 */
#include "properties_sheet.h"

#include <commctrl.h>

#include "device_list.h"
#include "known_devices.h"
#include "later_windows.h"
#include "nrvnapp.h"
#include "program_state.h"
#include "services_page.h"
#include "sheet_frame.h"

namespace {

constexpr int kNameField = 1001;
constexpr int kApplyFocus = 1004;
constexpr int kPreviousIcon = 1005;
constexpr int kIcon = 1006;
constexpr int kAddress = 1007;
constexpr int kMajorText = 1010;
constexpr int kMinorText = 1011;
constexpr int kServiceText = 1016;
constexpr int kNextIcon = 1017;
constexpr int kIcons = 16;
constexpr UINT kTextUnknown = 115;
constexpr UINT kTextUncategorized = 122;

// What the properties page changes, applied to the record when the sheet closes.
struct PropertiesEdit {
    DeviceRecord* record = nullptr;
    DWORD icon = 0;
    bool applied = false;
    WCHAR name[PEERSTORE_NAME_CHARS] = {};
};
// Shared by the page procedure and StoreEdit, so only one sheet can be open at a time.
PropertiesEdit g_edit;

UINT MajorTextId(BYTE major) {
    // Indexed by major class 0 to 6, so major 2 gives 117.
    constexpr UINT kFirstSix[] = {105, 116, 117, 118, 119, 120, 121};
    if (major < std::size(kFirstSix)) return kFirstSix[major];
    return major == 31 ? kTextUncategorized : kTextUnknown;
}

// 0 where the major class has no minor table.
UINT MinorTextId(BYTE major, BYTE minor) {
    struct Table {
        BYTE major;
        BYTE last;  // minors 1 to last have their own text
        UINT first;
    };
    constexpr Table kTables[] = {{1, 5, 123}, {2, 4, 129}, {4, 1, 133}};
    if (major != 1 && major != 2 && major != 4 && major != 6) return 0;
    if (minor == 0) return kTextUncategorized;
    // Major 6 uses only multiples of 4: minor 8 gives 135 and minor 60 gives 148, but minor 6 is
    // unknown.
    if (major == 6) return (minor % 4 == 0 && minor <= 60) ? 133 + minor / 4 : kTextUnknown;
    for (const Table& table : kTables) {
        if (table.major != major || minor > table.last) continue;
        // Id 124 is skipped, so minor 1 gives 123 and minor 2 gives 125.
        if (major == 1) return minor == 1 ? 123 : 123 + minor;  // 124 is the title
        return table.first + minor - 1;
    }
    return kTextUnknown;
}

void ShowIcon(HWND page, DWORD index) {
    HICON icon = App().properties_icons[index < kIcons ? index : 0];
    SendDlgItemMessageW(page, kIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

void InitPropertiesPage(HWND page) {
    FillSmallScreen(GetParent(page));
    DeviceRecord* record = g_edit.record;
    // One character less than the buffer, which leaves room for the terminator.
    SendDlgItemMessageW(page, kNameField, EM_LIMITTEXT, PEERSTORE_NAME_CHARS - 1, 0);
    SetDlgItemTextW(page, kNameField, record->DeviceName);
    SetDlgItemTextW(page, kAddress, record->Address);
    // A stored icon index outside 0 to 15 falls back to 0, which keeps the arrow buttons'
    // arithmetic in range.
    g_edit.icon = record->IconIndex < kIcons ? record->IconIndex : 0;
    ShowIcon(page, g_edit.icon);
    WCHAR text[256];
    MajorClassText(record->MajorCoD, text);
    SetDlgItemTextW(page, kMajorText, text);
    MinorClassText(record->MajorCoD, record->MinorCoD, text);
    SetDlgItemTextW(page, kMinorText, text);
    ServiceClassText(record->ServiceClass, text);
    SetDlgItemTextW(page, kServiceText, text);
}

BOOL CALLBACK PropertiesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitPropertiesPage(page);
            return TRUE;
        case WM_COMMAND:
            // The arrows wrap round: back from 0 goes to 15, and forward from 15 goes to 0. The
            // record itself is not touched yet.
            if (LOWORD(wParam) == kPreviousIcon) g_edit.icon = g_edit.icon == 0 ? kIcons - 1 : g_edit.icon - 1;
            if (LOWORD(wParam) == kNextIcon) g_edit.icon = g_edit.icon == kIcons - 1 ? 0 : g_edit.icon + 1;
            if (LOWORD(wParam) == kPreviousIcon || LOWORD(wParam) == kNextIcon) ShowIcon(page, g_edit.icon);
            return FALSE;
        case WM_NOTIFY:
            if (reinterpret_cast<const NMHDR*>(lParam)->code != PSN_APPLY) return FALSE;
            SetFocus(GetDlgItem(page, kApplyFocus));
            // The name is copied now because the edit control is gone by the time StoreEdit runs.
            GetDlgItemTextW(page, kNameField, g_edit.name, PEERSTORE_NAME_CHARS);
            g_edit.applied = true;
            // A dialog procedure's return value only says that the message was handled; the answer
            // to the notification goes through DWL_MSGRESULT.
            SetWindowLongW(page, DWL_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        default:
            return FALSE;
    }
}

// Compares pointers only and never reads through the record, which may have been freed while the
// sheet was open.
bool StillKnown(const DeviceRecord* record) {
    KnownDeviceList& known = KnownDevices();
    for (int i = 0; i < known.count; ++i) {
        if (known.slots[i] == record) return true;
    }
    return false;
}

// The record as the registry holds it now (a browse may have stored a
// channel, the device manager a link key), with the page's name and icon.
void StoreEdit() {
    DeviceRecord* record = g_edit.record;
    if (record == nullptr || !StillKnown(record)) return;
    // Reading first keeps values stored while the sheet was open; writing the old copy back would
    // undo them.
    ReadDeviceRecord(record);
    if (g_edit.applied) {
        record->IconIndex = g_edit.icon;
        wcsncpy(record->DeviceName, g_edit.name, PEERSTORE_NAME_CHARS - 1);
        // wcsncpy adds no terminator when the name fills the space, so one is set here.
        record->DeviceName[PEERSTORE_NAME_CHARS - 1] = 0;
    }
    WriteDeviceRecord(record);
}

}  // namespace

void MajorClassText(BYTE major, WCHAR (&text)[256]) { wsprintfW(text, Text(MajorTextId(major)), major); }

void MinorClassText(BYTE major, BYTE minor, WCHAR (&text)[256]) {
    UINT id = MinorTextId(major, minor);
    text[0] = 0;
    // The text is a format string that receives the minor number.
    if (id != 0) wsprintfW(text, Text(id), minor);
}

void ServiceClassText(WORD service_class, WCHAR (&text)[256]) {
    constexpr UINT kFirstServiceText = 40008;
    text[0] = 0;
    for (int bit = 0; bit <= 6; ++bit) {
        // Bits 0 to 6 map to ids 40008 to 40014, so bit 3 adds text 40011. The limit counts what
        // is already there and keeps one place for the terminator.
        if (service_class & (1u << bit)) wcsncat(text, Text(kFirstServiceText + bit), 255 - wcslen(text));
    }
    size_t length = wcslen(text);
    // Cuts the last two characters, so each service text has to end in a two-character separator.
    // With no bits set the text stays empty.
    if (length > 2) text[length - 2] = 0;
}

int RunPropertiesSheet(HWND window) {
    DeviceRecord* record = SelectedDevice();
    if (record == nullptr) return 0;
    g_edit = PropertiesEdit{};
    g_edit.record = record;  // the device of this sheet, whatever the list selects meanwhile
    PROPSHEETPAGEW pages[2] = {};
    LPCWSTR templates[2] = {u"IDD_PROPERTIES", u"IDD_SERVICES"};
    DLGPROC procs[2] = {PropertiesPageProc, ServicesPageProc};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(pages[i]);
        pages[i].hInstance = App().resources;
        pages[i].pszTemplate = templates[i];
        pages[i].pfnDlgProc = procs[i];
    }
    RunDeviceSheet(window, pages, 2, u"Nrvn_PropertySheet failed.");
    App().services_refresh = nullptr;
    // Must come before g_edit is cleared, as it takes the record and the edit from there.
    StoreEdit();
    g_edit = PropertiesEdit{};
    RefillDeviceList(true);
    return 1;
}

void ShowDeviceProperties(HWND window) { RunPropertiesSheet(window); }

// Null before and after a sheet, because g_edit is reset on both sides of its run.
const DeviceRecord* PropertiesDevice() { return g_edit.record; }
