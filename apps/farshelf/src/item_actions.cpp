// The item actions of the main window's private messages: local delete,
// rename and create folder, remote delete and create folder.
#include "item_actions.h"

#include <commctrl.h>
#include <stdio.h>

#include "list_views.h"
#include "local_paths.h"
#include "program_state.h"
#include "resource.h"
#include "working_dialog.h"

namespace {

// Works on the selected items of the two views: local deletes and new folders go straight to the
// file system, while remote ones become requests run one at a time through RunWorkingFor. Items
// are found with NextSelectedItem, whose ViewItemData lives only until its view is cleared. For
// that reason the local loop refills the view after its last item, and the remote loop works from
// copied names. Remote loops stop when App().cancelFlag is set.
constexpr int kNewFolderTries = 20;

BOOL Confirm(UINT questionId) {
    return MessageBoxW(App().main, FsString(questionId), FsString(IDS_FS_CONFIRM), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void NoSelectionBox() { FsBox(nullptr, IDS_FS_NO_SELECTION, MB_TOPMOST); }

// The local path text, the folder the local view shows.
void ShownLocalFolder(WCHAR* folder) {
    // Callers pass a buffer of 256 units, the size assumed here.
    GetWindowTextW(App().localPathText, folder, 256);
    folder[255] = 0;
}

// The names of the selected items of `view`, as one block of NUL-terminated
// names ending with an empty one; null when nothing is selected.
WCHAR* SelectedNames(HWND view) {
    // Starts at 1 for the closing empty name, so a total still at 1 means that no name was found.
    // The names "a" and "bcd" need 1 + 2 + 4 = 7 units.
    size_t units = 1;
    ViewItemData* data = nullptr;
    for (int i = NextSelectedItem(-1, view, &data); i >= 0; i = NextSelectedItem(i, view, &data))
        if (data != nullptr) units += wcslen(data->name) + 1;
    if (units == 1) return nullptr;
    // LPTR zeroes the block, so the closing empty name is already in place after the last copy.
    // The caller frees the block with LocalFree.
    auto* names = static_cast<WCHAR*>(LocalAlloc(LPTR, units * sizeof(WCHAR)));
    if (names == nullptr) return nullptr;
    WCHAR* next = names;
    for (int i = NextSelectedItem(-1, view, &data); i >= 0; i = NextSelectedItem(i, view, &data)) {
        if (data == nullptr) continue;
        wcscpy(next, data->name);
        next += wcslen(data->name) + 1;
    }
    return names;
}

// Ends with 1 when a new name has been copied to the caller's buffer, 2 when the text is unchanged
// or the user cancels, and 8 when the dialog is closed. The buffer comes in as lParam and must
// hold kPathUnits units. It starts empty in CreateRemoteFolder, so OK on an empty field also ends
// with 2.
BOOL CALLBACK CreateRemoteFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static WCHAR* buffer = nullptr;
    switch (message) {
        case WM_INITDIALOG:
            buffer = reinterpret_cast<WCHAR*>(lParam);
            SetDlgItemTextW(dialog, IDC_FS_FOLDER_NAME, buffer);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                WCHAR text[kPathUnits] = {};
                GetDlgItemTextW(dialog, IDC_FS_FOLDER_NAME, text, kPathUnits);
                if (_wcsicmp(text, buffer) == 0) {
                    EndDialog(dialog, 2);
                } else {
                    wcscpy(buffer, text);
                    EndDialog(dialog, 1);
                }
            } else if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 2);
            }
            return TRUE;
        case WM_CLOSE:
            EndDialog(dialog, 8);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void DeleteLocalItems() {
    if (!Confirm(IDS_FS_DELETE_LOCAL_Q)) return;
    ViewItemData* data = nullptr;
    int index = NextSelectedItem(-1, App().localView, &data);
    if (index < 0) {
        NoSelectionBox();
        return;
    }
    WCHAR folder[256];
    ShownLocalFolder(folder);
    BOOL removed = FALSE;
    for (; index >= 0; index = NextSelectedItem(index, App().localView, &data)) {
        if (data == nullptr) continue;
        WCHAR path[kPathUnits];
        const BOOL built = FsJoinPath(path, folder, data->name);
        // RemoveDirectoryW removes only empty folders, so a folder with contents ends in the
        // message below and the loop goes on.
        const BOOL done = built && (data->folder ? RemoveDirectoryW(path) : DeleteFileW(path));
        if (done) {
            removed = TRUE;
            continue;
        }
        WCHAR text[kPathUnits + 64];
        _snwprintf(text, kPathUnits + 64, u"%s%s.",
                   FsString(data->folder ? IDS_FS_CANNOT_DELETE_FOLDER : IDS_FS_CANNOT_DELETE_FILE),
                   built ? path : data->name);
        text[kPathUnits + 63] = 0;
        MessageBoxW(App().main, text, u"Norvane OBEX", MB_ICONEXCLAMATION);
    }
    // The refill waits until the loop is over, because FillLocalView frees the item data that the
    // loop is reading. With nothing removed, the view and its selection stay.
    if (!removed) return;
    App().sendState = kSelectionNone;
    FillLocalView(App().localView, App().localFolder);
}

void DeleteRemoteItems() {
    if (!Confirm(IDS_FS_DELETE_REMOTE_Q)) return;
    // The names are copied up front, because a request may lead to a new listing that clears the
    // view and frees its data.
    WCHAR* names = SelectedNames(App().remoteView);
    if (names == nullptr) return;
    for (const WCHAR* name = names; *name != 0; name += wcslen(name) + 1) {
        RunWorkingFor(kRequestDelete, name);
        // Set while the request's dialog ran, for instance by an abort report. The remaining names
        // are then left alone.
        if (App().cancelFlag) break;
    }
    LocalFree(names);
    App().getState = kSelectionNone;
}

void RenameLocalItem() {
    const int index = NextSelectedItem(-1, App().localView, nullptr);
    if (index < 0) {
        NoSelectionBox();
        return;
    }
    // A list view accepts a label edit only while it has the focus.
    SetFocus(App().localView);
    ListView_EditLabel(App().localView, index);
}

void CreateLocalFolder() {
    WCHAR folder[256];
    ShownLocalFolder(folder);
    WCHAR name[64], path[kPathUnits];
    BOOL made = FALSE;
    // Puts 1 to 20 into the name pattern until CreateDirectoryW succeeds. It fails on a name that
    // exists, so the first free number is taken.
    for (int n = 1; n <= kNewFolderTries && !made; ++n) {
        _snwprintf(name, 64, FsString(IDS_FS_NEW_FOLDER), n);
        made = FsJoinPath(path, folder, name) && CreateDirectoryW(path, nullptr);
    }
    if (!made) {
        FsBox(App().main, IDS_FS_NO_LOCAL_FOLDER, MB_ICONEXCLAMATION);
        return;
    }
    WIN32_FIND_DATAW found{};
    // Reads the new folder back to get its name and time as the file system stored them.
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FindClose(search);
    AddLocalItem(App().localView, found.cFileName, path, TRUE, FALSE, 0, &found.ftLastWriteTime);
    // Index -1 addresses all items, which clears the old selection before the new folder alone is
    // selected.
    ListView_SetItemState(App().localView, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(App().localView, App().lastInserted, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(App().localView);
    // Set before the edit starts, since ListView_EditLabel notifies the parent window before it
    // returns.
    App().renameFlag = TRUE;
    ListView_EditLabel(App().localView, App().lastInserted);
}

void CreateRemoteFolder() {
    WCHAR name[kPathUnits] = {};
    if (DialogBoxParamW(App().instance, MAKEINTRESOURCEW(IDD_FS_CREATE_REMOTE_FOLDER), App().main,
                        CreateRemoteFolderDlgProc, reinterpret_cast<LPARAM>(name)) != 1)
        return;
    // Reached only for a dialog result of 1, so name holds a changed text.
    RunWorkingFor(kRequestSetPathCreate, name);
}
