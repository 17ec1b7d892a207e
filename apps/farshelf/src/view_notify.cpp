// The views' notifications (activation, column click, selection change,
// label editing for local renames) and the pane layout.
#include "view_notify.h"

#include <commctrl.h>
#include <stdio.h>

#include "list_views.h"
#include "local_paths.h"
#include "main_window.h"
#include "program_state.h"
#include "resource.h"
#include "working_dialog.h"

namespace {

void NoSelectionBox() { FsBox(nullptr, IDS_FS_NO_SELECTION, MB_TOPMOST); }

// Opens the first selected folder; files are ignored. A remote folder becomes a set path request
// run in the modal Working dialog, while a local one is worked out here and shown by
// ChangeLocalFolder.
void ActivateItem(HWND view) {
    ViewItemData* data = nullptr;
    if (NextSelectedItem(-1, view, &data) < 0 || data == nullptr || !data->folder) return;
    if (view == App().remoteView) {
        RunWorkingFor(kRequestSetPath, data->name);
        return;
    }
    WCHAR folder[kPathUnits];
    if (wcscmp(data->name, u"..") == 0) {
        wcscpy(folder, App().localFolder);
        // Cutting at the last backslash goes up one level: "\Docs\Work" becomes "\Docs", and
        // "\Docs" becomes the empty string, which stands for the root.
        if (WCHAR* last = wcsrchr(folder, u'\\')) *last = 0;
    } else if (!FsJoinPath(folder, App().localFolder, data->name)) {
        return;
    }
    ChangeLocalFolder(folder);
}

// Column and direction are shared by both views, so clicking column 1 in one view and then in the
// other reverses the order. Only the clicked view is sorted again here.
void ColumnClick(HWND view, int column) {
    if (column == App().sortColumn) {
        App().ascending = !App().ascending;
    } else {
        App().sortColumn = column;
        App().ascending = TRUE;
    }
    SortView(view);
}

void SelectionChanged(HWND view, const NMLISTVIEW* change) {
    if ((change->uChanged & LVIF_STATE) == 0) return;
    // XOR leaves only the bits that flipped, so a change of focus alone stops here and the
    // commands are not recomputed.
    if (((change->uOldState ^ change->uNewState) & LVIS_SELECTED) == 0) return;
    int& state = view == App().localView ? App().sendState : App().getState;
    if ((change->uNewState & LVIS_SELECTED) == 0) {
        state = kSelectionNone;
    } else {
        ViewItemData* data = nullptr;
        if (NextSelectedItem(-1, view, &data) < 0 || data == nullptr) {
            NoSelectionBox();
        } else if (!data->folder) {
            // A local file in ROM counts as no selection, which keeps Send disabled; SendCommand
            // passes over such files too.
            state = view == App().localView && data->inRom ? kSelectionNone : kSelectionFile;
        } else {
            state = wcscmp(data->name, u"..") == 0 ? kSelectionNone : kSelectionFolder;
        }
    }
    FsEnableCommand(IDM_FS_SEND, App().sendState != kSelectionNone && App().connected);
    FsEnableCommand(IDM_FS_GET, App().getState != kSelectionNone && App().connected);
    ApplySelectionMenuRule();
}

// TRUE when the edit must not start.
BOOL BeginLabelEdit(HWND view, const NMLVDISPINFOW* info) {
    // An edit starts only while renameFlag is set, so a plain tap on a label cannot open one.
    if (info->item.iItem < 0 || !App().renameFlag) return TRUE;
    // The peer's names cannot be changed from here: there is no remote rename.
    if (view == App().remoteView) return TRUE;
    ViewItemData* data = nullptr;
    if (NextSelectedItem(-1, view, &data) < 0 || data == nullptr) {
        NoSelectionBox();
        return TRUE;
    }
    return wcscmp(data->name, u"..") == 0;
}

// TRUE when the new text is accepted.
BOOL EndLabelEdit(HWND view, const NMLVDISPINFOW* info) {
    // Read before the flag is cleared, because the check below still needs to know whether this
    // edit was asked for.
    const BOOL wanted = App().renameFlag;
    App().renameFlag = FALSE;  // any end of an edit ends the rename
    if (view == App().remoteView || !wanted) return FALSE;
    // pszText is null when the user cancelled the edit.
    if (info->item.iItem < 0 || info->item.pszText == nullptr || info->item.pszText[0] == 0) return FALSE;
    ViewItemData* data = nullptr;
    if (NextSelectedItem(-1, view, &data) < 0 || data == nullptr) {
        NoSelectionBox();
        return FALSE;
    }
    WCHAR from[kPathUnits], to[kPathUnits];
    // The separator check comes before the second join, so a typed name like "a\b" cannot move the
    // file into another folder.
    const BOOL built = FsJoinPath(from, App().localFolder, data->name) &&
                       wcspbrk(info->item.pszText, u"\\/:") == nullptr &&
                       FsJoinPath(to, App().localFolder, info->item.pszText);
    if (!built || !MoveFileW(from, to)) {
        FsBox(App().main, IDS_FS_CANNOT_RENAME, MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The item owns its name in LocalAlloc'ed memory, and later sends and path joins read it from
    // there, so it has to follow the rename. For "a.txt" this is (5 + 1) * 2 = 12 bytes.
    const size_t bytes = (wcslen(info->item.pszText) + 1) * sizeof(WCHAR);
    if (auto* name = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, bytes))) {
        memcpy(name, info->item.pszText, bytes);
        LocalFree(data->name);
        data->name = name;
    }
    return TRUE;
}

void Place(HWND window, int x, int y, int width, int height) {
    if (window != nullptr) MoveWindow(window, x, y, width, height, TRUE);
}

}  // namespace

void ChangeLocalFolder(const WCHAR* folder) {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    wcsncpy(App().localFolder, folder, kPathUnits - 1);
    // wcsncpy writes no terminator when the source fills all 259 units.
    App().localFolder[kPathUnits - 1] = 0;
    FillLocalView(App().localView, App().localFolder);
    SetCursor(previous);
}

LRESULT FileXferOnNotify(HWND window, NMHDR* header) {
    if (header == nullptr) return 0;
    HWND view = header->hwndFrom;
    if (view != App().localView && view != App().remoteView) return 0;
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
        // For the two label messages the result counts: TRUE here blocks the edit, and TRUE from
        // the end keeps the new text.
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
        // With W = 240, H = 268 and k = 1 the height is 210 / 2 - 10 = 95, so the view spans 42 to
        // 137.
        Place(view, 2 * k, 42 * k, W - 4 * k, (H - 58 * k) / 2 - 10 * k);
        Place(App().remoteLabel, 2 * k, 27 * k, 56 * k, 14 * k);
        Place(App().remotePathText, 57 * k, 27 * k, W - 57 * k, 14 * k);
    } else {
        Place(view, W / 2 + 2 * k, 42 * k, W / 2 - 4 * k, H - 59 * k);
        Place(App().remoteLabel, W / 2 + 2 * k, 27 * k, 58 * k, 14 * k);
        Place(App().remotePathText, W / 2 + 59 * k, 27 * k, W / 2 - 59 * k, 14 * k);
    }
    Place(App().statusLine, 2 * k, H - 16 * k, W - 4 * k, 14 * k);
    FitViewColumns(view);
}

void LayoutLocalPane(HWND view, HWND parent) {
    RECT client;
    GetClientRect(parent, &client);
    const int W = client.right, H = client.bottom, k = FsScale();
    if (W < H) {
        // Below the remote view, which ends at h + 32k.
        const int h = (H - 58 * k) / 2;
        // In the same example h = 105, so this view spans 154 to 249, just above the status line
        // at 252.
        Place(view, 2 * k, h + 49 * k, W - 4 * k, h - 10 * k);
        Place(App().localLabel, 2 * k, h + 34 * k, 56 * k, 14 * k);
        Place(App().localPathText, 57 * k, h + 34 * k, W - 57 * k, 14 * k);
    } else {
        Place(view, 2 * k, 42 * k, W / 2 - 4 * k, H - 59 * k);
        Place(App().localLabel, 2 * k, 27 * k, 56 * k, 14 * k);
        Place(App().localPathText, 57 * k, 27 * k, W / 2 - 57 * k, 14 * k);
    }
    FitViewColumns(view);
}
