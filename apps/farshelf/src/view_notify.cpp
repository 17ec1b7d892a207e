// The views' notifications (activation, column click, selection change,
// label editing for local renames) and the pane layout.
#include <commctrl.h>
#include <stdio.h>

#include "farshelf.h"

namespace {

void NoSelectionBox() { FsBox(nullptr, IDS_FS_NO_SELECTION, MB_TOPMOST); }

void ActivateItem(HWND view) {
    ViewItemData* data = nullptr;
    if (NextSelectedItem(-1, view, &data) < 0 || data == nullptr || !data->folder) return;
    if (view == g_fs.remoteView) {
        RunWorkingFor(FS_REQ_SETPATH, data->name);
        return;
    }
    WCHAR folder[FS_PATH_UNITS];
    if (wcscmp(data->name, u"..") == 0) {
        wcscpy(folder, g_fs.localFolder);
        if (WCHAR* last = wcsrchr(folder, u'\\')) *last = 0;
    } else if (!FsJoinPath(folder, g_fs.localFolder, data->name)) {
        return;
    }
    ChangeLocalFolder(folder);
}

void ColumnClick(HWND view, int column) {
    if (column == g_fs.sortColumn) {
        g_fs.ascending = !g_fs.ascending;
    } else {
        g_fs.sortColumn = column;
        g_fs.ascending = TRUE;
    }
    SortView(view);
}

void SelectionChanged(HWND view, const NMLISTVIEW* change) {
    if ((change->uChanged & LVIF_STATE) == 0) return;
    if (((change->uOldState ^ change->uNewState) & LVIS_SELECTED) == 0) return;
    int& state = view == g_fs.localView ? g_fs.sendState : g_fs.getState;
    if ((change->uNewState & LVIS_SELECTED) == 0) {
        state = FS_SEL_NONE;
    } else {
        ViewItemData* data = nullptr;
        if (NextSelectedItem(-1, view, &data) < 0 || data == nullptr) {
            NoSelectionBox();
        } else if (!data->folder) {
            state = view == g_fs.localView && data->inRom ? FS_SEL_NONE : FS_SEL_FILE;
        } else {
            state = wcscmp(data->name, u"..") == 0 ? FS_SEL_NONE : FS_SEL_FOLDER;
        }
    }
    FsEnableCommand(IDM_FS_SEND, g_fs.sendState != FS_SEL_NONE && g_fs.connected);
    FsEnableCommand(IDM_FS_GET, g_fs.getState != FS_SEL_NONE && g_fs.connected);
    ApplySelectionMenuRule();
}

// TRUE when the edit must not start.
BOOL BeginLabelEdit(HWND view, const NMLVDISPINFOW* info) {
    if (info->item.iItem < 0 || !g_fs.renameFlag) return TRUE;
    // The peer's names cannot be changed from here: there is no remote rename.
    if (view == g_fs.remoteView) return TRUE;
    ViewItemData* data = nullptr;
    if (NextSelectedItem(-1, view, &data) < 0 || data == nullptr) {
        NoSelectionBox();
        return TRUE;
    }
    return wcscmp(data->name, u"..") == 0;
}

// TRUE when the new text is accepted.
BOOL EndLabelEdit(HWND view, const NMLVDISPINFOW* info) {
    const BOOL wanted = g_fs.renameFlag;
    g_fs.renameFlag = FALSE;  // any end of an edit ends the rename
    if (view == g_fs.remoteView || !wanted) return FALSE;
    if (info->item.iItem < 0 || info->item.pszText == nullptr || info->item.pszText[0] == 0) return FALSE;
    ViewItemData* data = nullptr;
    if (NextSelectedItem(-1, view, &data) < 0 || data == nullptr) {
        NoSelectionBox();
        return FALSE;
    }
    WCHAR from[FS_PATH_UNITS], to[FS_PATH_UNITS];
    const BOOL built = FsJoinPath(from, g_fs.localFolder, data->name) &&
                       wcspbrk(info->item.pszText, u"\\/:") == nullptr &&
                       FsJoinPath(to, g_fs.localFolder, info->item.pszText);
    if (!built || !MoveFileW(from, to)) {
        FsBox(g_fs.main, IDS_FS_CANNOT_RENAME, MB_ICONEXCLAMATION);
        return FALSE;
    }
    const size_t bytes = (wcslen(info->item.pszText) + 1) * sizeof(WCHAR);
    if (auto* name = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, bytes))) {
        memcpy(name, info->item.pszText, bytes);
        LocalFree(data->name);
        data->name = name;
    }
    return TRUE;
}

void FitNameColumn(HWND view) {
    RECT frame;
    GetWindowRect(view, &frame);
    const int width = frame.right - frame.left;
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    const int size = ListView_GetColumnWidth(view, 1);
    int name = width - scroll;
    if (g_fs.largeScreen)
        name = width - ListView_GetColumnWidth(view, 2) - size - scroll;
    else if (GetSystemMetrics(SM_CXSCREEN) <= GetSystemMetrics(SM_CYSCREEN))
        name -= size;
    // Never so narrow that the names disappear: the view scrolls instead.
    const int narrowest = 60 * FsScale();
    ListView_SetColumnWidth(view, 0, name > narrowest ? name : narrowest);
}

void Place(HWND window, int x, int y, int width, int height) {
    if (window != nullptr) MoveWindow(window, x, y, width, height, TRUE);
}

}  // namespace

void ChangeLocalFolder(const WCHAR* folder) {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    wcsncpy(g_fs.localFolder, folder, FS_PATH_UNITS - 1);
    g_fs.localFolder[FS_PATH_UNITS - 1] = 0;
    FillLocalView(g_fs.localView, g_fs.localFolder);
    SetCursor(previous);
}

LRESULT FileXferOnNotify(HWND window, NMHDR* header) {
    if (header == nullptr) return 0;
    HWND view = header->hwndFrom;
    if (view != g_fs.localView && view != g_fs.remoteView) return 0;
    switch (header->code) {
        case LVN_ITEMACTIVATE:
            ActivateItem(view);
            return 0;
        case LVN_COLUMNCLICK:
            ColumnClick(view, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
            return 0;
        case LVN_ITEMCHANGED:
            SelectionChanged(view, reinterpret_cast<NMLISTVIEW*>(header));
            return 0;
        case LVN_BEGINLABELEDITW:
            return BeginLabelEdit(view, reinterpret_cast<NMLVDISPINFOW*>(header));
        case LVN_ENDLABELEDITW:
            return EndLabelEdit(view, reinterpret_cast<NMLVDISPINFOW*>(header));
        default:
            return 0;
    }
}

void LayoutRemotePane(HWND view, HWND parent) {
    RECT client;
    GetClientRect(parent, &client);
    // The handheld's layout in 96-dpi pixels, k times as large on a screen of k times the resolution.
    const int W = client.right, H = client.bottom, k = FsScale();
    if (W < H) {
        Place(view, 2 * k, 42 * k, W - 4 * k, (H - 58 * k) / 2 - 10 * k);
        Place(g_fs.remoteLabel, 2 * k, 27 * k, 56 * k, 14 * k);
        Place(g_fs.remotePathText, 57 * k, 27 * k, W - 57 * k, 14 * k);
    } else {
        Place(view, W / 2 + 2 * k, 42 * k, W / 2 - 4 * k, H - 59 * k);
        Place(g_fs.remoteLabel, W / 2 + 2 * k, 27 * k, 58 * k, 14 * k);
        Place(g_fs.remotePathText, W / 2 + 59 * k, 27 * k, W / 2 - 59 * k, 14 * k);
    }
    Place(g_fs.statusLine, 2 * k, H - 16 * k, W - 4 * k, 14 * k);
    FitNameColumn(view);
}

void LayoutLocalPane(HWND view, HWND parent) {
    RECT client;
    GetClientRect(parent, &client);
    const int W = client.right, H = client.bottom, k = FsScale();
    if (W < H) {
        // Below the remote view, which ends at h + 32k.
        const int h = (H - 58 * k) / 2;
        Place(view, 2 * k, h + 49 * k, W - 4 * k, h - 10 * k);
        Place(g_fs.localLabel, 2 * k, h + 34 * k, 56 * k, 14 * k);
        Place(g_fs.localPathText, 57 * k, h + 34 * k, W - 57 * k, 14 * k);
    } else {
        Place(view, 2 * k, 42 * k, W / 2 - 4 * k, H - 59 * k);
        Place(g_fs.localLabel, 2 * k, 27 * k, 56 * k, 14 * k);
        Place(g_fs.localPathText, 57 * k, 27 * k, W / 2 - 57 * k, 14 * k);
    }
    FitNameColumn(view);
}
