// The business card dialog: the user picks the contact that is the
// owner's card. Its names become the owner names (OBEX key) and the
// contact is written as "\Windows\<First Middle Last>.vcf", which the
// object store hands to a peer that pulls the default card.
#include <commctrl.h>
#include <contact_vcard.h>
#include <nrvnapp.h>
#include <objbase.h>
#include <pimstore.h>
#include <shellapi.h>
#include <windbase.h>

#include <memory>
#include <vector>

#include "catchbox_text.h"
#include "owner_names.h"
#include "program_state.h"
#include "resource.h"

namespace {

constexpr int kListTextUnits = 100;  // at most 99 characters shown
constexpr int kRowPixels = 16;
constexpr UINT kWarning = MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_TOPMOST;

struct ContactEntry {
    std::u16string first, middle, last;
    CEOID oid = 0;
};

// The entries of the open dialog, each the lParam of its list item.
std::vector<std::unique_ptr<ContactEntry>> g_entries;
HFONT g_listFont = nullptr;
HFONT g_captionFont = nullptr;

void FreeEntries() { g_entries.clear(); }

std::u16string TextOf(const CEPROPVAL& value) {
    if ((value.wFlags & CEDB_PROPNOTFOUND) != 0 || value.val.lpwstr == nullptr) return {};
    return value.val.lpwstr;
}

bool IsOwner(const ContactEntry& entry) {
    return entry.first == Owner().first && entry.middle == Owner().middle && entry.last == Owner().last;
}

// A card name that is one file name of "\Windows": names come from
// received cards, so none may lead elsewhere.
bool IsOneFileName(const std::u16string& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name)
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) return false;
    return true;
}

HFONT FontLike(HWND control, LONG height, LONG weight) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW face{};
    if (font == nullptr || GetObjectW(font, sizeof(face), &face) == 0)
        GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(face), &face);
    if (height != 0) face.lfHeight = height;
    if (weight != 0) face.lfWeight = weight;
    HFONT made = CreateFontIndirectW(&face);
    if (made != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
    return made;
}

void SetUpList(HWND dialog, HWND list) {
    g_listFont = FontLike(list, CbScaled(14), 0);
    if (HWND caption = GetDlgItem(dialog, IDC_CB_CARD_CAPTION)) g_captionFont = FontLike(caption, 0, FW_BOLD);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
    // The contact's image at the screen's scale, as tall as the rows.
    const int size = CbScaled(16);
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR | ILC_MASK, 1, 1);
    if (images != nullptr) {
        HICON icon = static_cast<HICON>(
            LoadImageW(App().resources, MAKEINTRESOURCEW(IDI_CB_CONTACT), IMAGE_ICON, size, size, 0));
        ImageList_AddIcon(images, icon);
        if (icon != nullptr) DestroyIcon(icon);
        ListView_SetImageList(list, images, LVSIL_SMALL);
    }
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = CbScaled(225);
    ListView_InsertColumn(list, 0, &column);
}

// Every record of the contacts database as an entry of the list; the index
// of the owner's entry, or -1.
int FillList(HWND list, HANDLE db) {
    int owner = -1;
    BYTE* buffer = nullptr;
    DWORD size = 0;
    for (int index = 0;; ++index) {
        WORD count = 0;
        const CEOID oid = CeReadRecordProps(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size);
        if (oid == 0) break;
        auto entry = std::make_unique<ContactEntry>();
        entry->oid = oid;
        WCHAR shown[kListTextUnits] = {};
        const CEPROPVAL* values = reinterpret_cast<const CEPROPVAL*>(buffer);
        for (WORD i = 0; i < count; ++i) {
            switch (values[i].propid) {
                case CONTACTS_PROP_FIRST_NAME:
                    entry->first = TextOf(values[i]);
                    break;
                case CONTACTS_PROP_MIDDLE_NAME:
                    entry->middle = TextOf(values[i]);
                    break;
                case CONTACTS_PROP_LAST_NAME:
                    entry->last = TextOf(values[i]);
                    break;
                case CONTACTS_PROP_FILEAS:
                    CbCopy(shown, kListTextUnits, TextOf(values[i]).c_str());
                    break;
                default:
                    break;
            }
        }
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = index;
        item.pszText = shown;
        item.lParam = reinterpret_cast<LPARAM>(entry.get());
        if (ListView_InsertItem(list, &item) < 0) continue;
        if (owner < 0 && IsOwner(*entry)) {
            owner = index;
            ListView_Scroll(list, 0, kRowPixels * index);
        }
        g_entries.push_back(std::move(entry));
    }
    if (buffer != nullptr) LocalFree(buffer);
    return owner;
}

void OnInit(HWND dialog) {
    // The framework's Pocket PC build has given the dialog its empty menu
    // bar and made it full screen with Done (NRVNM_SHINITFLAGS below).
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    HWND list = GetDlgItem(dialog, IDC_CB_CONTACT_LIST);
    SetUpList(dialog, list);
    WCHAR name[] = u"Contacts Database";
    CEOID dbOid = 0;
    HANDLE db = CeOpenDatabase(&dbOid, name, 0, CEDB_AUTOINCREMENT, nullptr);  // each read moves on
    if (db == INVALID_HANDLE_VALUE) {
        WCHAR text[160];
        _snwprintf(text, std::size(text), CbString(IDS_CB_NO_DATABASE), static_cast<long>(GetLastError()));
        text[std::size(text) - 1] = 0;
        CbBox(App().receiveWindow, text, kWarning);
        SetCursor(previous);
        return;
    }
    const int owner = FillList(list, db);
    CloseHandle(db);
    // The one column fills the list (beside its bar, when the names need
    // one): the list scrolls sideways only for a name wider than that.
    ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE_USEHEADER);
    if (g_entries.empty()) {
        CbBox(App().receiveWindow, CbString(IDS_CB_NO_CONTACTS), kWarning);
    } else {
        const int chosen = owner >= 0 ? owner : 0;
        ListView_SetItemState(list, chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    SetCursor(previous);
}

const ContactEntry* SelectedEntry(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_CB_CONTACT_LIST);
    const int index = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (index < 0) return nullptr;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (!ListView_GetItem(list, &item)) return nullptr;
    return reinterpret_cast<const ContactEntry*>(item.lParam);
}

// "\Windows\<names>.vcf" for the owner names joined by single blanks;
// empty when there is no name, or it is no single file name or too long.
std::u16string OwnerCardPath() {
    std::u16string name;
    for (const WCHAR* part : {Owner().first, Owner().middle, Owner().last}) {
        if (part[0] == 0) continue;
        if (!name.empty()) name += u' ';
        name += part;
    }
    if (!IsOneFileName(name)) return {};
    std::u16string path = u"\\Windows\\" + name + u".vcf";
    return path.size() < MAX_PATH ? path : std::u16string();
}

// Writes the chosen contact as the owner's card; FALSE when Pocket Outlook
// is not available (the dialog then stays open).
BOOL WriteChosenCard(const ContactEntry* chosen) {
    IPOutlookApp* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                reinterpret_cast<void**>(&app))))
        return FALSE;
    if (FAILED(app->Logon(nullptr))) {
        app->Release();
        return FALSE;
    }
    IDispatch* item = nullptr;
    if (chosen != nullptr) app->GetItemFromOid(static_cast<LONG>(chosen->oid), &item);
    IContact* contact = nullptr;
    if (item != nullptr) {
        item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact));
        item->Release();
    }
    if (contact != nullptr) {
        const std::u16string path = OwnerCardPath();
        if (!path.empty()) WriteOwnerVCard(contact, path.c_str());
        contact->Release();
    }
    app->Logoff();
    app->Release();
    return TRUE;
}

void OnDone(HWND dialog) {
    if (g_entries.empty()) {
        EndDialog(dialog, 1);
        return;
    }
    const ContactEntry* chosen = SelectedEntry(dialog);
    if (chosen != nullptr) {
        CbCopy(Owner().first, kOwnerNameUnits, chosen->first.c_str());
        CbCopy(Owner().middle, kOwnerNameUnits, chosen->middle.c_str());
        CbCopy(Owner().last, kOwnerNameUnits, chosen->last.c_str());
    }
    WriteOwnerNames();
    if (!WriteChosenCard(chosen)) return;
    EndDialog(dialog, 1);
}

void OpenAddressBook() {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = u"\\Windows\\Addrbook.exe";
    if (ShellExecuteEx(&info) && info.hProcess != nullptr) CloseHandle(info.hProcess);
}

void FreeFonts() {
    for (HFONT* font : {&g_listFont, &g_captionFont}) {
        if (*font != nullptr) DeleteObject(*font);
        *font = nullptr;
    }
}

}  // namespace

BOOL CALLBACK BizCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case NRVNM_SHINITFLAGS:
            return SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
        case WM_INITDIALOG:
            FreeEntries();
            OnInit(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    OnDone(dialog);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, 2);
                    return TRUE;
                case IDC_CB_CONTACTS:
                    OpenAddressBook();
                    EndDialog(dialog, 2);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            EndDialog(dialog, 8);
            return TRUE;
        case WM_DESTROY:
            // The entries and fonts go with the dialog, however it ends.
            FreeEntries();
            FreeFonts();
            return FALSE;
        default:
            return FALSE;
    }
}
