// The two report list views: creation and columns, the data kept per item,
// adding items, listing a local folder, sorting, and the selection queries
// behind the menu and buttons.
#include "list_views.h"

#include <commctrl.h>
#include <shellapi.h>
#include <stdio.h>

#include "local_paths.h"
#include "main_window.h"
#include "program_state.h"
#include "resource.h"

namespace {

// Each item inserted here carries a ViewItemData block in its lParam, made by InsertItem together
// with a copy of the name and freed by ClearViewItems before the items go. FillLocalView is the
// main path: it clears the view, adds the entries of a folder, sorts them, fits the columns and
// updates the commands. The sort column and direction in App() are shared by both views, as is the
// running insert number. Selection queries go through NextSelectedItem and decide which menu
// commands are enabled.
int SystemIcon(const WCHAR* path, DWORD attributes, UINT extra) {
    SHFILEINFO info{};
    if (SHGetFileInfo(path, attributes, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra) == 0)
        return 0;
    return info.iIcon;
}

// SHGFI_USEFILEATTRIBUTES makes the shell answer from the attributes alone, without looking for
// the path on disk.
int FolderIcon() { return SystemIcon(u"\\", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES); }

// If the shell gives a plain file the same icon as a folder, image 0 is used, so that files do not
// look like folders.
int DefaultFileIcon() {
    const int icon = SystemIcon(u".", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES);
    return icon == FolderIcon() && icon != 0 ? 0 : icon;
}

// The icon of a name without a path: folder, no extension, or by extension.
int NameIcon(const WCHAR* name, BOOL folder, BOOL remote) {
    if (folder) return FolderIcon();
    const WCHAR* dot = wcsrchr(name, u'.');
    if (dot == nullptr) return DefaultFileIcon();
    // Only the last extension counts: "a.tar.gz" asks for ".gz". The name need not exist locally,
    // as with remote items.
    const int icon = SystemIcon(dot, FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES);
    // A remote file must not look like a folder, so an extension that yields the folder icon falls
    // back to the default one.
    return remote && icon == FolderIcon() ? DefaultFileIcon() : icon;
}

void SetSubText(HWND view, int index, int column, const WCHAR* text);

// The caller owns the copy and frees it with LocalFree. It is null when memory runs out.
WCHAR* CopyText(const WCHAR* text) {
    const size_t bytes = (wcslen(text) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, bytes));
    if (copy != nullptr) memcpy(copy, text, bytes);
    return copy;
}

// Inserts the item at the running number; its index, or -1.
int InsertItem(HWND view, const WCHAR* name, int image, BOOL folder, BOOL inRom, INT32 size, const FILETIME* time) {
    // LPTR zeroes the block, so an item without a time keeps a modified value of 0 and sorts as
    // the oldest.
    auto* data = static_cast<ViewItemData*>(LocalAlloc(LPTR, sizeof(ViewItemData)));
    if (data == nullptr) return -1;
    data->folder = folder;
    data->inRom = inRom;
    data->name = CopyText(name);
    data->size = size;
    if (time != nullptr) data->modified = *time;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // The number only asks for a position. The index that the view returns is what lastInserted
    // and the sub-texts use.
    item.iItem = App().itemNumber++;
    item.pszText = const_cast<WCHAR*>(name);
    item.iImage = image;
    item.lParam = reinterpret_cast<LPARAM>(data);
    const int index = static_cast<int>(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // The view did not take the item, so ClearViewItems will never see this data and it has to be
    // freed here.
    if (index < 0) {
        LocalFree(data->name);
        LocalFree(data);
        return -1;
    }
    App().lastInserted = index;
    // Folders and files without a known size, marked by -1, leave the Size column blank.
    if (!folder && size >= 0) {
        WCHAR text[32];
        SizeText(text, 32, size);
        SetSubText(view, index, 1, text);
    }
    return index;
}

// Leaves an empty text when the time cannot be converted. Both parts follow the user's locale, and
// a part that cannot be formatted stays empty.
void LocalTimeText(const FILETIME* time, WCHAR* out, size_t units) {
    FILETIME local;
    SYSTEMTIME fields;
    out[0] = 0;
    if (!FileTimeToLocalFileTime(time, &local) || !FileTimeToSystemTime(&local, &fields)) return;
    WCHAR date[64] = {}, clock[64] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &fields, nullptr, date, 64);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &fields, nullptr, clock, 64);
    _snwprintf(out, units, u"%s %s", date, clock);
    out[units - 1] = 0;
}

void SetSubText(HWND view, int index, int column, const WCHAR* text) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<WCHAR*>(text);
    SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Compares instead of subtracting, because a difference of two DWORDs can wrap and give the wrong
// sign.
int CompareUnsigned(DWORD a, DWORD b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Whether every selected item passes `test`, and how many are selected.
template <typename Test>
BOOL AllSelected(HWND view, Test test, int* count) {
    *count = 0;
    // Stops at the first item that fails, so the count is complete only when the result is TRUE.
    // An empty selection gives FALSE, and an item without data counts as failing.
    ViewItemData* data = nullptr;
    for (int index = NextSelectedItem(-1, view, &data); index >= 0; index = NextSelectedItem(index, view, &data)) {
        ++*count;
        if (data == nullptr || !test(*data)) return FALSE;
    }
    return *count > 0;
}

BOOL IsParent(const ViewItemData& data) { return data.name != nullptr && wcscmp(data.name, u"..") == 0; }

}  // namespace

void SizeText(WCHAR* out, size_t units, INT32 size) {
    // Whole kilobytes, rounded down, but at least 1 for a file that is not empty: 0 gives 0k, 500
    // gives 1k, 2047 gives 1k and 2048 gives 2k.
    INT32 kilobytes = size / 1024;
    if (kilobytes == 0 && size > 0) kilobytes = 1;
    _snwprintf(out, units, u"%9dk", kilobytes);
    out[units - 1] = 0;
}

HWND CreateFileListView(HINSTANCE instance, HWND parent, int id) {
    // LVS_SHAREIMAGELISTS is required because the image lists set below belong to the system:
    // without it the view would destroy them with itself. The view starts with no size and gets
    // one from the layout code.
    HWND view =
        CreateWindowExW(0, WC_LISTVIEWW, u"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
                            LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE | LVS_EDITLABELS,
                        0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (view == nullptr) return nullptr;
    SHFILEINFO info{};
    auto small = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfo(u"\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(u"\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX));
    if (small != nullptr && large != nullptr) {
        ListView_SetImageList(view, small, LVSIL_SMALL);
        ListView_SetImageList(view, large, LVSIL_NORMAL);
    }
    return view;
}

void SetViewColumns(HWND view) {
    const int k = FsScale();
    // A portrait screen gets a narrower Name column. At scale 2 it is 300 wide there and 450 in
    // landscape.
    const BOOL tall = GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN);
    const struct {
        UINT text;
        int format;
        int width;
    } columns[] = {{IDS_FS_COLUMN_NAME, LVCFMT_LEFT, (tall ? 150 : 225) * k},
                   {IDS_FS_COLUMN_SIZE, LVCFMT_RIGHT, 70 * k},
                   {IDS_FS_COLUMN_MODIFIED, LVCFMT_LEFT, 150 * k}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = columns[i].format;
        column.cx = columns[i].width;
        column.pszText = const_cast<WCHAR*>(FsString(columns[i].text));
        column.iSubItem = i;
        SendMessageW(view, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    ClearViewItems(view);
}

namespace {

// Name and Size as wide as their texts, Modified filling the rest: true when
// that keeps every text in the view's width.
bool AllColumnsFit(HWND view) {
    // Name is sized before Modified, because the header option makes the last column take whatever
    // width is left. Size keeps the width it already has.
    ListView_SetColumnWidth(view, 0, LVSCW_AUTOSIZE_USEHEADER);
    ListView_SetColumnWidth(view, 2, LVSCW_AUTOSIZE_USEHEADER);
    RECT client;
    GetClientRect(view, &client);
    int total = 0;
    for (int i = 0; i < 3; ++i) total += ListView_GetColumnWidth(view, i);
    return total <= client.right;
}

}  // namespace

void FitViewColumns(HWND view) {
    // On a large screen the first test already fails, so AllColumnsFit does not run and the widths
    // are always computed below.
    if (!App().largeScreen && AllColumnsFit(view)) return;
    RECT frame;
    GetWindowRect(view, &frame);
    const int width = frame.right - frame.left;
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    const int size = ListView_GetColumnWidth(view, 1);
    const int modified = 150 * FsScale();
    ListView_SetColumnWidth(view, 2, modified);
    // At scale 1 with a scroll bar of 13 and Size at 70, a large screen with a view 480 wide gives
    // Name 480 - 150 - 70 - 13 = 247. A small portrait view 240 wide gives 240 - 13 - 70 = 157,
    // with Modified reached by scrolling. In landscape Name takes all but the scroll bar.
    int name = width - scroll;
    if (App().largeScreen)
        name = width - modified - size - scroll;
    else if (GetSystemMetrics(SM_CXSCREEN) <= GetSystemMetrics(SM_CYSCREEN))
        name -= size;
    // Never so narrow that the names disappear: the view scrolls instead.
    const int narrowest = 60 * FsScale();
    ListView_SetColumnWidth(view, 0, name > narrowest ? name : narrowest);
}

void AddLocalItem(HWND view, const WCHAR* name, const WCHAR* path, BOOL folder, BOOL inRom, INT32 size,
                  const FILETIME* modified) {
    // No attributes are supplied here, so the shell looks at the real file or folder and can give
    // it its own icon.
    const int image = SystemIcon(path, 0, 0);
    // A local folder shows no time but keeps it, so that sorting by Modified
    // orders the folders too.
    const int index = InsertItem(view, name, image, folder, inRom, folder ? 0 : size, modified);
    if (index < 0 || folder || modified == nullptr) return;
    WCHAR text[130];
    LocalTimeText(modified, text, 130);
    SetSubText(view, index, 2, text);
}

void AddRemoteFolderItem(HWND view, const WCHAR* name) {
    // Without a time or a usual size: the item serves both for remote folders and for the ".."
    // entry of the local view.
    InsertItem(view, name, NameIcon(name, TRUE, TRUE), TRUE, FALSE, 0, nullptr);
}

void AddRemoteFileItem(HWND view, const WCHAR* name, INT32 size, const FILETIME* modified, const WCHAR* shown) {
    // The time is kept for sorting only, while the Modified column shows the caller's own text
    // when there is one.
    const int index = InsertItem(view, name, NameIcon(name, FALSE, TRUE), FALSE, FALSE, size, modified);
    if (index >= 0 && shown != nullptr && shown[0] != 0) SetSubText(view, index, 2, shown);
}

// The returned block still belongs to the item, so it is valid only until the view is cleared. An
// index without an item gives null.
ViewItemData* ItemData(HWND view, int index) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (!SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
    return reinterpret_cast<ViewItemData*>(item.lParam);
}

void ClearViewItems(HWND view) {
    if (view == nullptr) return;
    const int count = ListView_GetItemCount(view);
    // The data has to be freed first, because the pointers to it are lost once the items are
    // deleted.
    for (int i = 0; i < count; ++i) {
        if (ViewItemData* data = ItemData(view, i)) {
            LocalFree(data->name);
            LocalFree(data);
        }
    }
    ListView_DeleteAllItems(view);
    // Only a hint that lets the view reserve memory for 1000 items ahead. It sets no limit and
    // adds no items.
    SendMessageW(view, LVM_SETITEMCOUNT, 1000, 0);
}

BOOL FillLocalView(HWND view, const WCHAR* folder) {
    App().sendState = kSelectionNone;
    SetWindowTextW(App().localPathText, folder[0] != 0 ? folder : u"\\");
    // Restarts the insert positions, which InsertItem counts up for both views.
    App().itemNumber = 0;
    ClearViewItems(view);
    // Painting stays off until the items are sorted and the columns fitted, so the view is drawn
    // once instead of after every insert.
    SendMessageW(view, WM_SETREDRAW, FALSE, 0);
    WCHAR pattern[kPathUnits];
    BOOL ran = FALSE;
    if (_snwprintf(pattern, kPathUnits, u"%s\\*.*", folder) < kPathUnits) {
        // The root is an empty folder text and gives exactly "\*.*", so it gets no ".." entry. The
        // folder "\docs" gives "\docs\*.*" and does.
        if (wcscmp(pattern, u"\\*.*") != 0) AddRemoteFolderItem(view, u"..");
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(pattern, &found);
        if (search == INVALID_HANDLE_VALUE) {
            // On Windows CE a folder without entries fails with this code, so it is not logged as
            // an error. The result is still FALSE, since no search was opened.
            if (GetLastError() != ERROR_NO_MORE_FILES) OutputDebugStringW(u"FindFirstFile returned invalid handle");
        } else {
            do {
                WCHAR path[kPathUnits];
                // continue jumps to the FindNextFileW test, so an entry whose path would be too
                // long is left out and the listing goes on.
                if (!FsJoinPath(path, folder, found.cFileName)) continue;
                AddLocalItem(view, found.cFileName, path, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                             (found.dwFileAttributes & FILE_ATTRIBUTE_INROM) != 0,
                             static_cast<INT32>(found.nFileSizeLow), &found.ftLastWriteTime);
            } while (FindNextFileW(search, &found));
            FindClose(search);
            ran = TRUE;
        }
    }
    SortView(view);
    FitViewColumns(view);
    SendMessageW(view, WM_SETREDRAW, TRUE, 0);
    // The refill has dropped the selection, so there is nothing left to send.
    FsEnableCommand(IDM_FS_SEND, FALSE);
    ApplySelectionMenuRule();
    ActivateSelection(App().remoteView);
    return ran;
}

int CALLBACK CompareViewItems(LPARAM a, LPARAM b, LPARAM) {
    const auto* x = reinterpret_cast<const ViewItemData*>(a);
    const auto* y = reinterpret_cast<const ViewItemData*>(b);
    // The parent entry and the folder rule return before the direction is applied, so ".." stays
    // on top and folders stay ahead of files in descending order too.
    if (IsParent(*x)) return -1;
    if (IsParent(*y)) return 1;
    if ((x->folder != 0) != (y->folder != 0)) return x->folder ? -1 : 1;
    int order = 0;
    if (App().sortColumn == 0) {
        order = _wcsicmp(x->name, y->name);
    } else if (App().sortColumn == 1) {
        // As an unsigned value the size -1 becomes 4294967295, so files without a known size come
        // after all others when ascending.
        order = CompareUnsigned(static_cast<DWORD>(x->size), static_cast<DWORD>(y->size));
    } else {
        // The high half decides, and the low half counts only when the high halves are equal.
        order = CompareUnsigned(x->modified.dwHighDateTime, y->modified.dwHighDateTime);
        if (order == 0) order = CompareUnsigned(x->modified.dwLowDateTime, y->modified.dwLowDateTime);
    }
    return App().ascending ? order : -order;
}

void SortView(HWND view) { SendMessageW(view, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(CompareViewItems)); }

int NextSelectedItem(int start, HWND view, ViewItemData** data) {
    // The search begins after start, so passing the last result moves on and -1 includes item 0.
    const int index = ListView_GetNextItem(view, start, LVNI_SELECTED);
    if (data != nullptr) *data = index >= 0 ? ItemData(view, index) : nullptr;
    return index;
}

BOOL LocalCommandAllowed(UINT command) {
    if (command == IDM_FS_CREATE_LOCAL) return TRUE;
    int count = 0;
    const BOOL allowed = AllSelected(
        App().localView, [](const ViewItemData& d) { return !IsParent(d) && !d.inRom; }, &count);
    // Only one label can be edited at a time, so rename needs exactly one selected item. Deleting
    // takes any number, but no ".." and nothing in ROM.
    return command == IDM_FS_RENAME_LOCAL ? allowed && count == 1 : allowed;
}

BOOL RemoteCommandAllowed(UINT command) {
    // Comes first, so that without a connection even creating a folder is off, though it needs no
    // selection.
    if (!App().connected) return FALSE;
    if (command == IDM_FS_CREATE_REMOTE) return TRUE;
    if (command == IDM_FS_RENAME_REMOTE) return FALSE;  // no remote rename
    int count = 0;
    return AllSelected(
        App().remoteView, [](const ViewItemData& d) { return !IsParent(d); }, &count);
}

void ApplySelectionMenuRule() {
    const UINT commands[] = {IDM_FS_DELETE_LOCAL,  IDM_FS_RENAME_LOCAL,  IDM_FS_CREATE_LOCAL,
                             IDM_FS_DELETE_REMOTE, IDM_FS_RENAME_REMOTE, IDM_FS_CREATE_REMOTE};
    for (UINT command : commands) {
        // Relies on the numbering in the resource header: the local command ids must lie at or
        // above IDM_FS_DELETE_LOCAL and the remote ones below it.
        const BOOL local = command >= IDM_FS_DELETE_LOCAL;
        FsEnableCommand(command, local ? LocalCommandAllowed(command) : RemoteCommandAllowed(command));
    }
}

void ActivateSelection(HWND view) {
    // A view without a selection, or one not created yet, leaves the focus where it is.
    if (view != nullptr && SendMessageW(view, LVM_GETSELECTEDCOUNT, 0, 0) > 0) SetFocus(view);
}
