// GetOpenFileNameW: a modal dialog over the work area listing a folder of
// the device (its folders first, then the files matching the chosen type),
// a name edit and a type list; the chosen path goes back in lpstrFile.
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/template_writer.h"
#include "files/ce_name.h"

namespace host::shellui {
namespace {

// The two labels, placed with their fields.
constexpr int kNameLabel = 0x0481;
// The labels have ids of their own because FitToDialog moves controls by id.
constexpr int kTypeLabel = 0x0482;

// Kept per thread, so a dialog on one thread does not disturb the answer CommDlgExtendedError
// gives on another.
thread_local DWORD last_error = 0;

// Each list row carries one of these in its lParam; OnNotify reads it back to choose between
// taking a name and changing folder.
constexpr LPARAM kFileItem = 0;
constexpr LPARAM kFolderItem = 1;
constexpr LPARAM kUpItem = 2;
constexpr size_t kMaxFilters = 64;

struct Filter {
    std::u16string name;
    std::vector<std::u16string> patterns;  // "*.vcf;*.vcs" split
};

// Lives on the stack of GetOpenFileNameW while the dialog keeps a pointer to it, which works
// because the dialog is modal. The ofn still belongs to the program.
struct OpenRun {
    OPENFILENAMEW* ofn = nullptr;
    std::vector<Filter> filters;
    std::u16string folder;  // "\" or "\My Documents", no trailing separator but the root
    std::u16string top;     // the folder it opened in: the user browses below it, never above
    int filter = 0;
};

// Pairs of strings ending at an empty one; the program's memory, so bounded.
std::vector<Filter> ParseFilters(LPCWSTR text) {
    std::vector<Filter> filters;
    // For "Cards", "*.vcf;*.vcs" and an empty string, one pass makes one filter with two patterns,
    // then the empty string ends the loop.
    while (text && *text && filters.size() < kMaxFilters) {
        Filter f;
        f.name = text;
        text += f.name.size() + 1;
        // A name with no patterns after it is dropped, as the list ends there.
        if (*text == 0) break;
        const std::u16string patterns = text;
        text += patterns.size() + 1;
        for (size_t at = 0; at <= patterns.size();) {
            // In "*.vcf;*.vcs" the pieces end at 5 and 11, and the next start, 12, is past the
            // end. Empty pieces, as from ";;", are skipped.
            const size_t end = std::min(patterns.find(u';', at), patterns.size());
            if (end > at) f.patterns.push_back(patterns.substr(at, end - at));
            at = end + 1;
        }
        filters.push_back(std::move(f));
    }
    // At least one filter is needed: the clamp in GetOpenFileNameW and the indexing in Fill both
    // rely on it.
    if (filters.empty()) filters.push_back({u"All Files", {u"*.*"}});
    return filters;
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
    // The root already ends in a separator: "\" and "a.txt" give "\a.txt", while "\My Documents"
    // needs one added.
    return folder == u"\\" ? folder + name : folder + u"\\" + name;
}

bool Matches(const Filter& filter, const std::u16string& name) {
    return std::any_of(filter.patterns.begin(), filter.patterns.end(),
                       [&](const std::u16string& p) { return files::MatchesPattern(p, name); });
}

// The row's icon in the system's small image list: folders closed, the way up open.
int RowIcon(const std::u16string& name, LPARAM kind) {
    SHFILEINFO info{};
    // The name is a bare one, or "..", so the icon is chosen from attributes supplied here and not
    // looked up on the device.
    const DWORD attributes = kind == kFileItem ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY;
    const UINT open = kind == kUpItem ? SHGFI_OPENICON : 0;
    if (SHGetFileInfo(name.c_str(), attributes, &info, sizeof(info),
                      SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | open) == 0)
        return -1;
    return info.iIcon;
}

void AddRow(HWND list, const std::u16string& name, LPARAM kind) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iImage = RowIcon(name, kind);
    // Inserting at the current count appends, which keeps the order Fill has sorted.
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<LPWSTR>(name.c_str());
    item.lParam = kind;
    ListView_InsertItem(list, &item);
}

// Rebuilds the whole list from run.folder and run.filter, so whoever changes either calls this
// afterwards.
void Fill(HWND dialog, OpenRun& run) {
    HWND list = GetDlgItem(dialog, IDC_OFN_FOLDER);
    ListView_DeleteAllItems(list);
    SetDlgItemTextW(dialog, IDC_OFN_PATH, run.folder.c_str());
    std::vector<std::u16string> folders, names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(Join(run.folder, u"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name = found.cFileName;
            // Folders are listed whatever the filter says, or the user could not reach matching
            // files inside them.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                folders.push_back(name);
            } else if (Matches(run.filters[static_cast<size_t>(run.filter)], name)) {
                names.push_back(name);
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // Sorted apart so the folders stay together ahead of the files.
    std::sort(folders.begin(), folders.end(), files::NameLess);
    std::sort(names.begin(), names.end(), files::NameLess);
    // No way up is offered in the folder the dialog opened in.
    if (run.folder != run.top) AddRow(list, u"..", kUpItem);
    for (const std::u16string& f : folders) AddRow(list, f, kFolderItem);
    for (const std::u16string& n : names) AddRow(list, n, kFileItem);
}

void Enter(HWND dialog, OpenRun& run, const std::u16string& name, LPARAM kind) {
    if (kind == kUpItem) {
        const size_t slash = run.folder.find_last_of(u'\\');
        // From "\My Documents\A" the last separator is at 13, leaving "\My Documents". From "\A"
        // it is at 0, where cutting would leave nothing, so the root is written out.
        run.folder = slash == 0 ? std::u16string(u"\\") : run.folder.substr(0, slash);
    } else {
        run.folder = Join(run.folder, name);
    }
    Fill(dialog, run);
}

// The chosen name as a full path; empty when nothing can be chosen yet.
std::u16string Chosen(HWND dialog, OpenRun& run) {
    WCHAR typed[MAX_PATH] = {};
    GetDlgItemTextW(dialog, IDC_OFN_NAME, typed, MAX_PATH);
    std::u16string name = typed;
    // Names are taken as typed below the folder shown; ".." steps are not names.
    if (name.empty() || name == u".." || name.find(u"..\\") != std::u16string::npos ||
        name.find(u"\\..") != std::u16string::npos)
        return {};
    // A leading separator makes the name a full path; anything else is taken below the folder
    // shown.
    std::u16string path = name[0] == u'\\' ? name : Join(run.folder, name);
    const size_t slash = path.find_last_of(u'\\');
    // The search starts at the last separator, so a dot in a folder's name does not count as an
    // extension. With "txt" as the default, "notes" becomes "notes.txt" and "notes.doc" stays as
    // it is.
    if (path.find(u'.', slash) == std::u16string::npos && run.ofn->lpstrDefExt && *run.ofn->lpstrDefExt) {
        path += u".";
        path += run.ofn->lpstrDefExt;
    }
    return path;
}

// Writes the result into the program's structure; false when its buffer is too small.
bool Deliver(OpenRun& run, const std::u16string& path) {
    OPENFILENAMEW& ofn = *run.ofn;
    // nMaxFile counts the terminator, so "\a.txt", six characters, needs 7.
    if (path.size() + 1 > ofn.nMaxFile) {
        // The first character carries the size needed instead of text, capped at what 16 bits
        // hold.
        if (ofn.nMaxFile >= 1) ofn.lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(path.size() + 1, 0xFFFF));
        last_error = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::copy(path.begin(), path.end(), ofn.lpstrFile);
    ofn.lpstrFile[path.size()] = 0;
    // For "\My Documents\a.txt" the name starts at 14, the dot is at 15 and the extension offset
    // is 16. Without a dot in the name that offset is 0.
    const size_t name_at = path.find_last_of(u'\\') + 1;
    const size_t dot = path.find_last_of(u'.');
    ofn.nFileOffset = static_cast<WORD>(name_at);
    ofn.nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= name_at ? dot + 1 : 0);
    // The program counts filters from 1, OpenRun from 0.
    ofn.nFilterIndex = static_cast<DWORD>(run.filter + 1);
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
        const std::u16string title = path.substr(name_at);
        // A title too long for its buffer is cut, not treated as a failure, because the full path
        // has already been delivered.
        const size_t n = std::min<size_t>(title.size(), ofn.nMaxFileTitle - 1);
        std::copy_n(title.data(), n, ofn.lpstrFileTitle);
        ofn.lpstrFileTitle[n] = 0;
    }
    return true;
}

void PressOk(HWND dialog, OpenRun& run) {
    const std::u16string path = Chosen(dialog, run);
    // Nothing usable was typed, so the dialog just stays open.
    if (path.empty()) return;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Tested ahead of the file checks, so a folder is opened instead of being returned as the
    // choice.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        run.folder = path;  // a folder's name opens it
        SetDlgItemTextW(dialog, IDC_OFN_NAME, u"");
        Fill(dialog, run);
        return;
    }
    // Without OFN_FILEMUSTEXIST a name that does not exist is returned as well.
    if ((run.ofn->Flags & OFN_FILEMUSTEXIST) && attributes == INVALID_FILE_ATTRIBUTES) {
        MessageBoxW(dialog, (path + u"\r\nFile not found.").c_str(), u"Open", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // IDABORT closes the dialog as a failure, with last_error already set by Deliver, so the
    // program can tell it from a cancel.
    EndDialog(dialog, Deliver(run, path) ? IDOK : IDABORT);
}

void OnNotify(HWND dialog, OpenRun& run, const NMHDR& nm) {
    // Only these two carry an item (NMLISTVIEW); the others are a bare head.
    if (nm.idFrom != IDC_OFN_FOLDER || (nm.code != LVN_ITEMCHANGED && nm.code != LVN_ITEMACTIVATE)) return;
    // The cast relies on the check above, since only those codes come with the longer structure.
    const auto& lv = reinterpret_cast<const NMLISTVIEW&>(nm);
    HWND list = nm.hwndFrom;
    WCHAR name[MAX_PATH] = {};
    if (lv.iItem >= 0) ListView_GetItemText(list, lv.iItem, 0, name, MAX_PATH);
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = lv.iItem;
    // A notification may concern no single item, given as a negative index; there is no row to
    // read then.
    if (lv.iItem < 0 || !ListView_GetItem(list, &item)) return;
    // This code also arrives when a row loses its selection, so the new state must say selected.
    // Selecting a folder leaves the typed name alone.
    if (nm.code == LVN_ITEMCHANGED && (lv.uNewState & LVIS_SELECTED) && item.lParam == kFileItem) {
        SetDlgItemTextW(dialog, IDC_OFN_NAME, name);
    } else if (nm.code == LVN_ITEMACTIVATE) {
        if (item.lParam == kFileItem) {
            SetDlgItemTextW(dialog, IDC_OFN_NAME, name);
            // Activating a file acts like typing its name and pressing OK, so the same checks
            // apply.
            PressOk(dialog, run);
        } else {
            Enter(dialog, run, name, item.lParam);
        }
    }
}

// Moves a control to a rectangle given in pixels.
void Place(HWND dialog, int id, int left, int top, int right, int bottom) {
    // A missing control is passed over. The right and bottom edges are exclusive, so width and
    // height are plain differences.
    if (HWND control = GetDlgItem(dialog, id)) MoveWindow(control, left, top, right - left, bottom - top, TRUE);
}

// The template is laid out for a tall screen: on the work area the type
// sits under the folder's name (its list drops over the files), the name
// and the buttons keep to the dialog's foot, and the file list takes what
// is left, so nothing falls below the screen.
void FitToDialog(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    // MapDialogRect scales left and right by the horizontal unit, top and bottom by the vertical
    // one, so each length sits in a field of its own direction.
    RECT u = {2, 2, 0, 12};  // margin, gap, -, row height
    MapDialogRect(dialog, &u);
    RECT b = {44, 14, 26, 0};  // button width and height, the fields' left edge
    MapDialogRect(dialog, &b);
    const int margin = u.left, gap = u.top, row = u.bottom, right = client.right - margin, fields = b.right;
    // The top is stacked downwards and the foot upwards. At one pixel per unit and a height of
    // 190, the type row starts at 16, the list at 30, the buttons at 174 and the name at 160, so
    // the list ends at 158.
    const int type = margin + row + gap;
    const int list = type + row + gap;
    const int buttons = client.bottom - margin - b.top;
    const int name = buttons - gap - row;
    Place(dialog, IDC_OFN_PATH, margin, margin, right, margin + row);
    Place(dialog, kTypeLabel, margin, type + 1, fields - gap, type + row);
    // A combo box's height includes its drop-down list, hence six rows, cut off at the dialog's
    // foot.
    Place(dialog, IDC_OFN_TYPE, fields, type, right, std::min<int>(type + 6 * row, client.bottom - margin));
    // On a very low dialog the list still keeps one row's height.
    Place(dialog, IDC_OFN_FOLDER, margin, list, right, std::max<int>(name - gap, list + row));
    Place(dialog, kNameLabel, margin, name + 1, fields - gap, name + row);
    Place(dialog, IDC_OFN_NAME, fields, name, right, name + row);
    Place(dialog, IDCANCEL, right - b.left, buttons, right, buttons + b.top);
    Place(dialog, IDOK, right - 2 * b.left - gap, buttons, right - b.left - gap, buttons + b.top);
}

void Init(HWND dialog, OpenRun& run) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Has to come before FitToDialog, which lays the controls out from the resulting client area.
    MoveWindow(dialog, work.left, work.top, work.right - work.left, work.bottom - work.top, FALSE);
    FitToDialog(dialog);
    HWND types = GetDlgItem(dialog, IDC_OFN_TYPE);
    for (const Filter& f : run.filters) SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
    // The selection can be set only after the names have been added.
    SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(run.filter), 0);
    HWND list = GetDlgItem(dialog, IDC_OFN_FOLDER);
    SHFILEINFO info{};
    // Asked only for the image list; the attributes are supplied, so the root is not looked up.
    // RowIcon's indexes refer to this same small list.
    const DWORD_PTR icons = SHGetFileInfo(u"\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                                          SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (icons != 0) ListView_SetImageList(list, reinterpret_cast<HIMAGELIST>(icons), LVSIL_SMALL);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(u"Name");
    // One column as wide as the list leaves beside a vertical bar: a long
    // folder never brings a horizontal bar for a few pixels.
    RECT inside{};
    GetClientRect(list, &inside);
    column.cx = std::max<int>(inside.right - GetSystemMetrics(SM_CXVSCROLL), 0);
    ListView_InsertColumn(list, 0, &column);
    // Comes last, when the column and the image list the rows use are in place.
    Fill(dialog, run);
}

BOOL CALLBACK OpenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored before Init, since setting up the controls can already send notifications back to
        // this procedure.
        SetWindowLongW(dialog, DWL_USER, lParam);
        Init(dialog, *reinterpret_cast<OpenRun*>(lParam));
        return TRUE;
    }
    auto* run = reinterpret_cast<OpenRun*>(GetWindowLongW(dialog, DWL_USER));
    // Messages can arrive before WM_INITDIALOG has stored the pointer; they get the default
    // handling.
    if (run == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) PressOk(dialog, *run);
            if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
            if (LOWORD(wParam) == IDC_OFN_TYPE && HIWORD(wParam) == CBN_SELCHANGE) {
                const LRESULT chosen = SendMessageW(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0);
                // CB_GETCURSEL gives a negative value when nothing is selected; the first filter
                // is used then, keeping the index valid.
                run->filter = chosen < 0 ? 0 : static_cast<int>(chosen);
                Fill(dialog, *run);
            }
            return TRUE;
        case WM_NOTIFY:
            OnNotify(dialog, *run, *reinterpret_cast<const NMHDR*>(lParam));
            return TRUE;
        default:
            return FALSE;
    }
}

std::vector<BYTE> OpenTemplate(const std::u16string& title) {
    using dialogs::DialogTemplateWriter;
    // Positions and sizes here are in dialog units and only a starting point, as Init resizes the
    // dialog and moves the controls.
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_CAPTIONOKBTN, 0, 0, 156, 190,
                           title);
    w.Add(dialogs::kStaticClass, u"", IDC_OFN_PATH, WS_CHILD | WS_VISIBLE | SS_LEFT, 2, 2, 152, 10);
    // LVS_SHAREIMAGELISTS keeps the list view from destroying the system image list when it is
    // destroyed itself.
    w.Add(WC_LISTVIEWW, u"", IDC_OFN_FOLDER,
          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER |
              LVS_SHAREIMAGELISTS,
          2, 14, 152, 120);
    w.Add(dialogs::kStaticClass, u"Name:", kNameLabel, WS_CHILD | WS_VISIBLE, 2, 140, 24, 10);
    w.Add(dialogs::kEditClass, u"", IDC_OFN_NAME, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 28,
          138, 126, 12);
    w.Add(dialogs::kStaticClass, u"Type:", kTypeLabel, WS_CHILD | WS_VISIBLE, 2, 156, 24, 10);
    w.Add(dialogs::kComboBoxClass, u"", IDC_OFN_TYPE, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 28, 154,
          126, 60);
    w.Add(dialogs::kButtonClass, u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 62, 172, 44, 14);
    w.Add(dialogs::kButtonClass, u"Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 110, 172, 44, 14);
    return w.Write();
}

}  // namespace
}  // namespace host::shellui

BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn) {
    using namespace host::shellui;
    // Cleared first, so a cancel afterwards reads as 0 and not as an earlier call's error.
    last_error = 0;
    if (lpofn == nullptr || lpofn->lStructSize != sizeof(OPENFILENAMEW)) {
        last_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (lpofn->lpstrFile == nullptr || lpofn->nMaxFile == 0) {
        last_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    OpenRun run;
    run.ofn = lpofn;
    run.filters = ParseFilters(lpofn->lpstrFilter);
    // The program's index starts at 1: with two filters, 0 and 1 both give the first and 3 gives
    // the second.
    run.filter = std::clamp(static_cast<int>(lpofn->nFilterIndex) - 1, 0, static_cast<int>(run.filters.size()) - 1);
    run.folder = lpofn->lpstrInitialDir && *lpofn->lpstrInitialDir ? lpofn->lpstrInitialDir : u"\\My Documents";
    const DWORD attributes = GetFileAttributesW(run.folder.c_str());
    // A start folder that is missing or is really a file falls back to the root.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) run.folder = u"\\";
    while (run.folder.size() > 1 && run.folder.back() == u'\\') run.folder.pop_back();
    // Taken after the trailing separators are gone, so Fill can compare the two as plain strings.
    run.top = run.folder;
    const std::vector<BYTE> bytes = OpenTemplate(lpofn->lpstrTitle ? lpofn->lpstrTitle : u"Open");
    // A dialog template must start on a DWORD boundary, which a byte vector does not promise. The
    // size is rounded up: 10 bytes take 3 words.
    std::vector<DWORD> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const INT_PTR result = DialogBoxIndirectParamW(lpofn->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                                   lpofn->hwndOwner, OpenProc, reinterpret_cast<LPARAM>(&run));
    // A cancel, a failed delivery and a dialog that could not be created all come back as FALSE.
    return result == IDOK ? TRUE : FALSE;
}

// Reading does not clear the value; the next GetOpenFileNameW on the same thread does.
DWORD CommDlgExtendedError(void) { return host::shellui::last_error; }
