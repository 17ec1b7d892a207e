// The send and get commands, with whole folders sent and fetched
// recursively. Names from the peer's listing are only used as local path
// components when they are plain names; a folder whose set path fails is
// not entered, and its transfer stops there.
#include "transfers.h"

#include <commctrl.h>
#include <stdio.h>

#include "list_views.h"
#include "local_paths.h"
#include "obapp.h"
#include "program_state.h"
#include "view_notify.h"
#include "working_dialog.h"

namespace {

constexpr int kMaxDepth = 32;

// The names of the remote view's items of one kind (without ".."), as one
// block of NUL-terminated names ending with an empty one. `times`, when
// given, receives each named item's modified time in the same order, so a
// skipped item never shifts the times of the items after it.
WCHAR* RemoteNames(BOOL folders, BOOL selectedOnly, FILETIME* times = nullptr) {
    const int count = ListView_GetItemCount(App().remoteView);
    size_t units = 1;
    for (int pass = 0; pass < 2; ++pass) {
        WCHAR* names = nullptr;
        if (pass == 1) {
            names = static_cast<WCHAR*>(LocalAlloc(LPTR, units * sizeof(WCHAR)));
            if (names == nullptr) return nullptr;
        }
        WCHAR* next = names;
        for (int i = 0; i < count; ++i) {
            if (selectedOnly && (ListView_GetItemState(App().remoteView, i, LVIS_SELECTED) & LVIS_SELECTED) == 0)
                continue;
            ViewItemData* data = ItemData(App().remoteView, i);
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
    WCHAR path[kPathUnits];
    if (!FsJoinPath(path, App().localFolder, name)) return;
    App().fetchTime = modified;
    RunWorkingFor(kRequestGet, name);
}

// Enters the remote folder; FALSE (nothing entered) when the peer refused.
BOOL EnterRemote(const WCHAR* name, WORD code) {
    RunWorkingFor(code, name);
    return !App().setPathFailed;
}

// Back up one remote level; the cancel flag of the caller is kept.
void LeaveRemote() {
    const BOOL cancelled = App().cancelFlag;
    RunWorkingFor(kRequestSetPath, u"..");
    if (!App().cancelFlag) App().cancelFlag = cancelled;
}

void SendLocalFolder(const WCHAR* name, int depth) {
    WCHAR folder[kPathUnits], old[kPathUnits];
    if (depth > kMaxDepth || !FsJoinPath(folder, App().localFolder, name)) return;
    if (!EnterRemote(name, kRequestSetPathCreate)) {
        App().cancelFlag = TRUE;
        return;
    }
    if (App().cancelFlag) return;
    wcscpy(old, App().localFolder);
    wcscpy(App().localFolder, folder);
    WCHAR pattern[kPathUnits + 4];
    _snwprintf(pattern, kPathUnits + 4, u"%s\\*.*", folder);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(found.cFileName, u".") == 0 || wcscmp(found.cFileName, u"..") == 0) continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                SendLocalFolder(found.cFileName, depth + 1);
            else if ((found.dwFileAttributes & FILE_ATTRIBUTE_INROM) == 0)
                RunWorkingFor(kRequestPut, found.cFileName);
        } while (!App().cancelFlag && FindNextFileW(search, &found));
        FindClose(search);
    }
    LeaveRemote();
    wcscpy(App().localFolder, old);
}

void GetRemoteFolder(const WCHAR* name, int depth) {
    WCHAR folder[kPathUnits], old[kPathUnits];
    if (depth > kMaxDepth || !FsSafeRemoteName(name) || !FsJoinPath(folder, App().localFolder, name)) {
        App_Report(OBAPP_CLIENT_REPORT, u"Skipped folder \"%s\".", name);
        return;
    }
    if (!EnterRemote(name, kRequestSetPath)) {
        App().cancelFlag = TRUE;
        return;
    }
    wcscpy(old, App().localFolder);
    wcscpy(App().localFolder, folder);
    CreateDirectoryW(folder, nullptr);  // an existing folder is fine
    const int count = ListView_GetItemCount(App().remoteView);
    // The files first: the view changes with every listing, so names and times are taken first.
    FILETIME* times = static_cast<FILETIME*>(LocalAlloc(LPTR, sizeof(FILETIME) * (count + 1)));
    WCHAR* files = times != nullptr ? RemoteNames(FALSE, FALSE, times) : nullptr;
    if (files != nullptr) {
        int n = 0;
        for (const WCHAR* file = files; *file != 0 && !App().cancelFlag; file += wcslen(file) + 1)
            GetFile(file, times[n++]);
    }
    LocalFree(files);
    LocalFree(times);
    if (WCHAR* folders = RemoteNames(TRUE, FALSE)) {
        for (const WCHAR* sub = folders; *sub != 0 && !App().cancelFlag; sub += wcslen(sub) + 1)
            GetRemoteFolder(sub, depth + 1);
        LocalFree(folders);
    }
    LeaveRemote();
    wcscpy(App().localFolder, old);
}

}  // namespace

void SendCommand() {
    App().cancelFlag = FALSE;
    ViewItemData* data = nullptr;
    // Names first: every transfer refills neither view, but a folder send lists the remote side.
    for (int i = NextSelectedItem(-1, App().localView, &data); i >= 0 && !App().cancelFlag;
         i = NextSelectedItem(i, App().localView, &data)) {
        if (data == nullptr || wcscmp(data->name, u"..") == 0) continue;
        if (data->folder)
            SendLocalFolder(data->name, 0);
        else if (!data->inRom)
            RunWorkingFor(kRequestPut, data->name);
    }
}

void GetCommand() {
    App().cancelFlag = FALSE;
    WCHAR* folders = RemoteNames(TRUE, TRUE);
    // Files: names and times first, since every get refills the local view only.
    ViewItemData* data = nullptr;
    for (int i = NextSelectedItem(-1, App().remoteView, &data); i >= 0 && !App().cancelFlag;
         i = NextSelectedItem(i, App().remoteView, &data)) {
        if (data == nullptr || data->folder) continue;
        GetFile(data->name, data->modified);
    }
    if (folders == nullptr) return;
    for (const WCHAR* name = folders; *name != 0 && !App().cancelFlag; name += wcslen(name) + 1)
        GetRemoteFolder(name, 0);
    LocalFree(folders);
    ChangeLocalFolder(App().localFolder);
}
