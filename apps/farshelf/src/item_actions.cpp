// The item actions of the main window's private messages: local delete,
// rename and create folder, remote delete and create folder.
#include <commctrl.h>
#include <stdio.h>

#include "farshelf.h"

namespace {

constexpr int kNewFolderTries = 20;

BOOL Confirm(UINT questionId) {
    return MessageBoxW(g_fs.main, FsString(questionId), FsString(IDS_FS_CONFIRM), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void NoSelectionBox() { FsBox(nullptr, IDS_FS_NO_SELECTION, MB_TOPMOST); }

// The local path text, the folder the local view shows.
void ShownLocalFolder(WCHAR* folder) {
    GetWindowTextW(g_fs.localPathText, folder, 256);
    folder[255] = 0;
}

// The names of the selected items of `view`, as one block of NUL-terminated
// names ending with an empty one; null when nothing is selected.
WCHAR* SelectedNames(HWND view) {
    size_t units = 1;
    ViewItemData* data = nullptr;
    for (int i = NextSelectedItem(-1, view, &data); i >= 0; i = NextSelectedItem(i, view, &data))
        if (data != nullptr) units += wcslen(data->name) + 1;
    if (units == 1) return nullptr;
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

BOOL CALLBACK CreateRemoteFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static WCHAR* buffer = nullptr;
    switch (message) {
        case WM_INITDIALOG:
            buffer = reinterpret_cast<WCHAR*>(lParam);
            SetDlgItemTextW(dialog, IDC_FS_FOLDER_NAME, buffer);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                WCHAR text[FS_PATH_UNITS] = {};
                GetDlgItemTextW(dialog, IDC_FS_FOLDER_NAME, text, FS_PATH_UNITS);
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
    int index = NextSelectedItem(-1, g_fs.localView, &data);
    if (index < 0) {
        NoSelectionBox();
        return;
    }
    WCHAR folder[256];
    ShownLocalFolder(folder);
    BOOL removed = FALSE;
    for (; index >= 0; index = NextSelectedItem(index, g_fs.localView, &data)) {
        if (data == nullptr) continue;
        WCHAR path[FS_PATH_UNITS];
        const BOOL built = FsJoinPath(path, folder, data->name);
        const BOOL done = built && (data->folder ? RemoveDirectoryW(path) : DeleteFileW(path));
        if (done) {
            removed = TRUE;
            continue;
        }
        WCHAR text[FS_PATH_UNITS + 64];
        _snwprintf(text, FS_PATH_UNITS + 64, u"%s%s.",
                   FsString(data->folder ? IDS_FS_CANNOT_DELETE_FOLDER : IDS_FS_CANNOT_DELETE_FILE),
                   built ? path : data->name);
        text[FS_PATH_UNITS + 63] = 0;
        MessageBoxW(g_fs.main, text, u"Norvane OBEX", MB_ICONEXCLAMATION);
    }
    if (!removed) return;
    g_fs.sendState = FS_SEL_NONE;
    FillLocalView(g_fs.localView, g_fs.localFolder);
}

void DeleteRemoteItems() {
    if (!Confirm(IDS_FS_DELETE_REMOTE_Q)) return;
    WCHAR* names = SelectedNames(g_fs.remoteView);
    if (names == nullptr) return;
    for (const WCHAR* name = names; *name != 0; name += wcslen(name) + 1) {
        RunWorkingFor(FS_REQ_DELETE, name);
        if (g_fs.cancelFlag) break;
    }
    LocalFree(names);
    g_fs.getState = FS_SEL_NONE;
}

void RenameLocalItem() {
    const int index = NextSelectedItem(-1, g_fs.localView, nullptr);
    if (index < 0) {
        NoSelectionBox();
        return;
    }
    SetFocus(g_fs.localView);
    ListView_EditLabel(g_fs.localView, index);
}

void CreateLocalFolder() {
    WCHAR folder[256];
    ShownLocalFolder(folder);
    WCHAR name[64], path[FS_PATH_UNITS];
    BOOL made = FALSE;
    for (int n = 1; n <= kNewFolderTries && !made; ++n) {
        _snwprintf(name, 64, FsString(IDS_FS_NEW_FOLDER), n);
        made = FsJoinPath(path, folder, name) && CreateDirectoryW(path, nullptr);
    }
    if (!made) {
        FsBox(g_fs.main, IDS_FS_NO_LOCAL_FOLDER, MB_ICONEXCLAMATION);
        return;
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FindClose(search);
    AddLocalItem(g_fs.localView, found.cFileName, path, TRUE, FALSE, 0, &found.ftLastWriteTime);
    ListView_SetItemState(g_fs.localView, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(g_fs.localView, g_fs.lastInserted, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(g_fs.localView);
    g_fs.renameFlag = TRUE;
    ListView_EditLabel(g_fs.localView, g_fs.lastInserted);
}

void CreateRemoteFolder() {
    WCHAR name[FS_PATH_UNITS] = {};
    if (DialogBoxParamW(g_fs.instance, MAKEINTRESOURCEW(IDD_FS_CREATE_REMOTE_FOLDER), g_fs.main,
                        CreateRemoteFolderDlgProc, reinterpret_cast<LPARAM>(name)) != 1)
        return;
    RunWorkingFor(FS_REQ_SETPATH_CREATE, name);
}
