// The send and get commands, with whole folders sent and fetched
// recursively. Names from the peer's listing are only used as local path
// components when they are plain names; a folder whose set path fails is
// not entered, and its transfer stops there.
#include <commctrl.h>
#include <stdio.h>

#include "farshelf.h"
#include "obapp.h"

namespace {

constexpr int kMaxDepth = 32;

// The names of the remote view's items of one kind (without ".."), as one
// block of NUL-terminated names ending with an empty one. `times`, when
// given, receives each named item's modified time in the same order, so a
// skipped item never shifts the times of the items after it.
WCHAR* RemoteNames(BOOL folders, BOOL selectedOnly, FILETIME* times = nullptr) {
    const int count = ListView_GetItemCount(g_fs.remoteView);
    size_t units = 1;
    for (int pass = 0; pass < 2; ++pass) {
        WCHAR* names = nullptr;
        if (pass == 1) {
            names = static_cast<WCHAR*>(LocalAlloc(LPTR, units * sizeof(WCHAR)));
            if (names == nullptr) return nullptr;
        }
        WCHAR* next = names;
        for (int i = 0; i < count; ++i) {
            if (selectedOnly && (ListView_GetItemState(g_fs.remoteView, i, LVIS_SELECTED) & LVIS_SELECTED) == 0)
                continue;
            ViewItemData* data = ItemData(g_fs.remoteView, i);
            if (data == nullptr || (data->folder != 0) != (folders != 0) || wcscmp(data->name, u"..") == 0) continue;
            if (pass == 0) {
                units += wcslen(data->name) + 1;
            } else {
                wcscpy(next, data->name);
                next += wcslen(data->name) + 1;
                if (times != nullptr) *times++ = data->modified;
            }
        }
        if (pass == 1) return names;
    }
    return nullptr;
}

// Fetches one remote file into the current local folder.
void GetFile(const WCHAR* name, const FILETIME& modified) {
    if (!FsSafeRemoteName(name)) {
        App_Report(OBAPP_CLIENT_REPORT, u"Skipped \"%s\": not a plain file name.", name);
        return;
    }
    WCHAR path[FS_PATH_UNITS];
    if (!FsJoinPath(path, g_fs.localFolder, name)) return;
    g_fs.fetchTime = modified;
    RunWorkingFor(FS_REQ_GET, name);
}

// Enters the remote folder; FALSE (nothing entered) when the peer refused.
BOOL EnterRemote(const WCHAR* name, WORD code) {
    RunWorkingFor(code, name);
    return !g_fs.setPathFailed;
}

// Back up one remote level; the cancel flag of the caller is kept.
void LeaveRemote() {
    const BOOL cancelled = g_fs.cancelFlag;
    RunWorkingFor(FS_REQ_SETPATH, u"..");
    if (!g_fs.cancelFlag) g_fs.cancelFlag = cancelled;
}

void SendLocalFolder(const WCHAR* name, int depth) {
    WCHAR folder[FS_PATH_UNITS], old[FS_PATH_UNITS];
    if (depth > kMaxDepth || !FsJoinPath(folder, g_fs.localFolder, name)) return;
    if (!EnterRemote(name, FS_REQ_SETPATH_CREATE)) {
        g_fs.cancelFlag = TRUE;
        return;
    }
    if (g_fs.cancelFlag) return;
    wcscpy(old, g_fs.localFolder);
    wcscpy(g_fs.localFolder, folder);
    WCHAR pattern[FS_PATH_UNITS + 4];
    _snwprintf(pattern, FS_PATH_UNITS + 4, u"%s\\*.*", folder);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(found.cFileName, u".") == 0 || wcscmp(found.cFileName, u"..") == 0) continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                SendLocalFolder(found.cFileName, depth + 1);
            else if ((found.dwFileAttributes & FILE_ATTRIBUTE_INROM) == 0)
                RunWorkingFor(FS_REQ_PUT, found.cFileName);
        } while (!g_fs.cancelFlag && FindNextFileW(search, &found));
        FindClose(search);
    }
    LeaveRemote();
    wcscpy(g_fs.localFolder, old);
}

void GetRemoteFolder(const WCHAR* name, int depth) {
    WCHAR folder[FS_PATH_UNITS], old[FS_PATH_UNITS];
    if (depth > kMaxDepth || !FsSafeRemoteName(name) || !FsJoinPath(folder, g_fs.localFolder, name)) {
        App_Report(OBAPP_CLIENT_REPORT, u"Skipped folder \"%s\".", name);
        return;
    }
    if (!EnterRemote(name, FS_REQ_SETPATH)) {
        g_fs.cancelFlag = TRUE;
        return;
    }
    wcscpy(old, g_fs.localFolder);
    wcscpy(g_fs.localFolder, folder);
    CreateDirectoryW(folder, nullptr);  // an existing folder is fine
    const int count = ListView_GetItemCount(g_fs.remoteView);
    // The files first: the view changes with every listing, so names and times are taken first.
    FILETIME* times = static_cast<FILETIME*>(LocalAlloc(LPTR, sizeof(FILETIME) * (count + 1)));
    WCHAR* files = times != nullptr ? RemoteNames(FALSE, FALSE, times) : nullptr;
    if (files != nullptr) {
        int n = 0;
        for (const WCHAR* file = files; *file != 0 && !g_fs.cancelFlag; file += wcslen(file) + 1)
            GetFile(file, times[n++]);
    }
    LocalFree(files);
    LocalFree(times);
    if (WCHAR* folders = RemoteNames(TRUE, FALSE)) {
        for (const WCHAR* sub = folders; *sub != 0 && !g_fs.cancelFlag; sub += wcslen(sub) + 1)
            GetRemoteFolder(sub, depth + 1);
        LocalFree(folders);
    }
    LeaveRemote();
    wcscpy(g_fs.localFolder, old);
}

}  // namespace

void SendCommand() {
    g_fs.cancelFlag = FALSE;
    ViewItemData* data = nullptr;
    // Names first: every transfer refills neither view, but a folder send lists the remote side.
    for (int i = NextSelectedItem(-1, g_fs.localView, &data); i >= 0 && !g_fs.cancelFlag;
         i = NextSelectedItem(i, g_fs.localView, &data)) {
        if (data == nullptr || wcscmp(data->name, u"..") == 0) continue;
        if (data->folder)
            SendLocalFolder(data->name, 0);
        else if (!data->inRom)
            RunWorkingFor(FS_REQ_PUT, data->name);
    }
}

void GetCommand() {
    g_fs.cancelFlag = FALSE;
    WCHAR* folders = RemoteNames(TRUE, TRUE);
    // Files: names and times first, since every get refills the local view only.
    ViewItemData* data = nullptr;
    for (int i = NextSelectedItem(-1, g_fs.remoteView, &data); i >= 0 && !g_fs.cancelFlag;
         i = NextSelectedItem(i, g_fs.remoteView, &data)) {
        if (data == nullptr || data->folder) continue;
        GetFile(data->name, data->modified);
    }
    if (folders == nullptr) return;
    for (const WCHAR* name = folders; *name != 0 && !g_fs.cancelFlag; name += wcslen(name) + 1)
        GetRemoteFolder(name, 0);
    LocalFree(folders);
    ChangeLocalFolder(g_fs.localFolder);
}
