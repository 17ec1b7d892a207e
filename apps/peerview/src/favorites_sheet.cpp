/*
 * Lets the user choose a favourite device for each role in a property sheet driven by the kPages
 * table. RunFavoritesSheet collects the pages that qualify, and each page's procedure finds its
 * row through its template argument. FillFavoriteCombo sets up the page when it opens, and
 * ApplyFavorite stores the choice when the sheet is applied. Combo items carry indexes into
 * KnownDevices, so that list must not be reordered while the sheet is open. Afterwards the device
 * list is rebuilt to show the new roles.
 */
#include "favorites_sheet.h"

#include <commctrl.h>

#include <iterator>

#include "active_ports.h"
#include "device_list.h"
#include "later_windows.h"
#include "known_devices.h"
#include "nrvnapp.h"
#include "program_state.h"
#include "settings.h"
#include "sheet_frame.h"

namespace {

constexpr UINT kTextNoDevice = 40054;
// The item data of the no-device entry: never an index of KnownDevices.
constexpr LPARAM kNoDeviceItem = -2;

struct FavoritePage {
    DWORD role;
    LPCWSTR template_name;
    LPCWSTR title;
    int combo;
    int use_radio;     // 0 on the Headset page
    int search_radio;  // 0 on the Headset page
    bool centre;       // the Phone page centres the sheet
    bool full_screen;  // and, with the COM Port page, fills a small screen with it
};

// The pages in sheet order.
constexpr FavoritePage kPages[] = {
    {FAVORITE_PHONE, u"IDD_FAVORITE_PHONE", u"Phone", 1018, 1048, 1049, true, true},
    {FAVORITE_LAP, u"IDD_FAVORITE_LAP", u"LAP", 1019, 1046, 1047, false, false},
    {FAVORITE_DESKTOP, u"IDD_FAVORITE_DESKTOP", u"Desktop", 1040, 1041, 1042, false, false},
    {FAVORITE_PRINTER, u"IDD_FAVORITE_PRINTER", u"Printer", 1021, 1050, 1051, false, false},
    {FAVORITE_FAX, u"IDD_FAVORITE_FAX", u"FAX", 1043, 1044, 1045, false, false},
    {FAVORITE_COM, u"IDD_FAVORITE_COM", u"COM Port", 1052, 1053, 1054, false, true},
    {FAVORITE_COM2, u"IDD_FAVORITE_COM_2", u"COM Port 2", 1061, 1062, 1063, false, false},
    {FAVORITE_HEADSET, u"IDD_FAVORITE_HEADSET", u"Headset", 1060, 0, 0, false, false},
};
constexpr int kPageCount = static_cast<int>(std::size(kPages));
// PageQualifies recognises the Headset page by this index, so its row must stay last in kPages.
constexpr int kHeadsetPage = kPageCount - 1;

// Roles for which UseFavoriteFlag returns null fall back to the headset flag in ProgramState. The
// result is a reference, so ApplyFavorite can write through it.
DWORD& FlagOf(const FavoritePage& page) {
    DWORD* flag = UseFavoriteFlag(page.role);
    return flag != nullptr ? *flag : App().use_favorite_headset;
}

LRESULT Combo(HWND page, int combo, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageW(page, combo, message, wParam, lParam);
}

void CheckRadio(HWND page, int radio) {
    if (radio != 0) CheckDlgButton(page, radio, BST_CHECKED);
}

// Selects the search choice and greys the combo. A radio id of 0 means the page has no such button
// and is skipped.
void UseSearch(HWND page, int combo, int use_radio, int search_radio) {
    if (use_radio != 0) CheckDlgButton(page, use_radio, BST_UNCHECKED);
    CheckRadio(page, search_radio);
    EnableWindow(GetDlgItem(page, combo), FALSE);
}

// The selected item's record, or null (no selection, the no-device entry,
// or an index the list no longer holds).
DeviceRecord* SelectedRecord(HWND page, int combo) {
    LRESULT item = Combo(page, combo, CB_GETCURSEL);
    if (item == CB_ERR) return nullptr;
    LRESULT index = Combo(page, combo, CB_GETITEMDATA, static_cast<WPARAM>(item));
    KnownDeviceList& known = KnownDevices();
    // The no-device entry's -2 and a CB_ERR of -1 both fail the lower bound; the upper bound
    // rejects an index beyond the current count.
    if (index < 0 || index >= known.count) return nullptr;
    return known.slots[index];
}

void ApplyFavorite(HWND page, const FavoritePage& row) {
    KnownDeviceList& known = KnownDevices();
    // A role belongs to one device, so its bit is first removed from every record. A record with
    // FAVORITE_LAP and FAVORITE_FAX keeps only FAVORITE_FAX after the LAP page is applied.
    for (int i = 0; i < known.count; ++i) {
        if (known.slots[i] != nullptr) known.slots[i]->DefaultDev &= ~row.role;
    }
    DWORD& flag = FlagOf(row);
    DeviceRecord* record = SelectedRecord(page, row.combo);
    // Without radios, on the Headset page, having a real device selected is itself the choice to
    // use it.
    bool use = row.use_radio != 0 ? IsDlgButtonChecked(page, row.use_radio) == BST_CHECKED : record != nullptr;
    flag = use ? 1 : 0;
    // Choosing search also drops the stored favourite, so the next opening of the sheet finds no
    // device to preselect for this role.
    if (!use) {
        SetFavoriteDevice(row.role, nullptr);
    } else if (record != nullptr) {
        SetFavoriteDevice(row.role, record->Address);
        ReadDeviceRecord(record);  // its DefaultDev as the registry now holds it
    }
    SaveSettings();
}

// A dialog procedure has no parameter for its table row, so each row gets its own instance with
// the row number fixed in the template argument.
template <int Row>
BOOL CALLBACK FavoritePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    const FavoritePage& row = kPages[Row];
    switch (message) {
        case WM_INITDIALOG:
            if (row.centre) Nrvn_CenterWindow(GetParent(page));
            if (row.full_screen) FillSmallScreen(GetParent(page));
            FillFavoriteCombo(page, row.combo, row.use_radio, row.search_radio, row.role, FlagOf(row));
            return TRUE;
        case WM_COMMAND:
            // The radios only enable or grey the combo here. Nothing is stored until PSN_APPLY, so
            // cancelling leaves the role unchanged.
            if (row.use_radio != 0 && LOWORD(wParam) == row.use_radio) EnableWindow(GetDlgItem(page, row.combo), TRUE);
            if (row.search_radio != 0 && LOWORD(wParam) == row.search_radio) {
                EnableWindow(GetDlgItem(page, row.combo), FALSE);
            }
            return FALSE;
        case WM_NOTIFY:
            // The sheet sends PSN_APPLY only to pages that have been created, so the roles of
            // pages never opened stay as they are.
            if (reinterpret_cast<const NMHDR*>(lParam)->code != PSN_APPLY) return FALSE;
            ApplyFavorite(page, row);
            // A dialog procedure's return value only says that the message was handled; the answer
            // to the notification has to go through DWL_MSGRESULT.
            SetWindowLongW(page, DWL_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        default:
            return FALSE;
    }
}

// The procedures of the pages, one per row.
constexpr DLGPROC kPageProcs[] = {
    FavoritePageProc<0>, FavoritePageProc<1>, FavoritePageProc<2>, FavoritePageProc<3>,
    FavoritePageProc<4>, FavoritePageProc<5>, FavoritePageProc<6>, FavoritePageProc<7>,
};
// Catches a row added without its procedure. The order must match as well, because
// RunFavoritesSheet uses one index for both arrays.
static_assert(std::size(kPageProcs) == std::size(kPages));

bool PageQualifies(int index) {
    if (index == kHeadsetPage) return App().headset_audio != 0;
    // A serial page appears only while an active port is found for its role.
    return FindActivePort(PortRoleIndex(kPages[index].role), nullptr) == 1;
}

}  // namespace

void FillFavoriteCombo(HWND page, int combo, int use_radio, int search_radio, DWORD role, DWORD use_favorite) {
    // An already filled combo keeps its entries, and only the radios and the enabled state are set
    // again.
    if (Combo(page, combo, CB_GETCOUNT) == 0) {
        WCHAR favorite[PEERSTORE_ADDRESS_CHARS] = {};
        bool has_favorite = GetFavoriteDevice(role, favorite, nullptr) == 1;
        KnownDeviceList& known = KnownDevices();
        for (int i = 0; i < known.count; ++i) {
            DeviceRecord* record = known.slots[i];
            if (record == nullptr || (TypeOfFavorite(record) & role) != role) continue;
            LRESULT item = Combo(page, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record->DeviceName));
            if (item < 0) continue;
            // Skipped records make item positions differ from slot indexes: if only slots 0 and 2
            // can serve the role, two items carry the data 0 and 2.
            Combo(page, combo, CB_SETITEMDATA, static_cast<WPARAM>(item), i);
            if (has_favorite && wcscmp(favorite, record->Address) == 0) Combo(page, combo, CB_SETCURSEL, item);
        }
    }
    if (Combo(page, combo, CB_GETCOUNT) > 0) {
        // No listed device is the stored favourite: the first is shown as a suggestion, but search
        // stays the active choice on pages with radios.
        if (Combo(page, combo, CB_GETCURSEL) == CB_ERR) {
            Combo(page, combo, CB_SETCURSEL, 0);
            UseSearch(page, combo, use_radio, search_radio);
        } else if (use_favorite != 0) {
            CheckRadio(page, use_radio);
            if (search_radio != 0) CheckDlgButton(page, search_radio, BST_UNCHECKED);
        } else {
            UseSearch(page, combo, use_radio, search_radio);
        }
    } else {
        LRESULT item = Combo(page, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(kTextNoDevice)));
        Combo(page, combo, CB_SETITEMDATA, static_cast<WPARAM>(item), kNoDeviceItem);
        Combo(page, combo, CB_SETCURSEL, static_cast<WPARAM>(item));
        UseSearch(page, combo, use_radio, search_radio);
        // With no device to use, the radio is greyed so that search remains the only choice.
        if (use_radio != 0) EnableWindow(GetDlgItem(page, use_radio), FALSE);
    }
    // UseSearch may have greyed the combo, and without radios the user could not enable it again.
    if (use_radio == 0) EnableWindow(GetDlgItem(page, combo), TRUE);  // the Headset page
}

int RunFavoritesSheet(HWND window) {
    PROPSHEETPAGEW pages[kPageCount] = {};
    UINT count = 0;
    for (int i = 0; i < kPageCount; ++i) {
        if (!PageQualifies(i)) continue;
        // Qualifying pages are packed together. If only LAP and Headset qualify, they fill
        // pages[0] and pages[1] but keep procedures 1 and 7.
        PROPSHEETPAGEW& page = pages[count++];
        page.dwSize = sizeof(page);
        page.dwFlags = PSP_USETITLE;
        page.hInstance = App().resources;
        page.pszTemplate = kPages[i].template_name;
        page.pszTitle = kPages[i].title;
        page.pfnDlgProc = kPageProcs[i];
    }
    if (count == 0) return 0;
    RunDeviceSheet(window, pages, count, u"PropertySheet failed.");
    // BrowseDeviceServices takes its error-box owner from here, so no owner is left behind once
    // the sheet has closed.
    App().services_refresh = nullptr;
    RegFlushKey(HKEY_LOCAL_MACHINE);
    RefillDeviceList(true);
    return 1;
}

void ShowFavorites(HWND window) { RunFavoritesSheet(window); }
