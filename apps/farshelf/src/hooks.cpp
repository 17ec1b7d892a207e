// Farshelf's hooks of the OBEX application layer: reports are logged in the
// Working dialog, chosen ones become message boxes and the dialog's end; a
// received listing goes to the reader, a fetched file gets its time; the
// progress bar; the connected and disconnected looks.
#include "hooks.h"

#include <commctrl.h>
#include <stdio.h>

#include "list_views.h"
#include "local_paths.h"
#include "main_window.h"
#include "obapp.h"
#include "private_messages.h"
#include "program_state.h"
#include "resource.h"
#include "view_notify.h"

namespace {

// Reports from the OBEX layer drive the Working dialog: App_Report formats a report, logs it and
// compares the finished text with two tables, one for message boxes and one for closing the
// dialog. App_HandleObjectReceived goes by operationKind to tell a fetched file from a folder
// listing, and hands a listing's path to the main window. ShowConnectedState and
// ShowDisconnectedUi switch App().connected together with the menus and buttons, and return at
// once when the state is already theirs. The long report limit here is also the size of the text
// that the tables are compared with.
constexpr size_t kReportUnits = 200;

// A row applies only when the whole formatted report equals its text, so a change of wording in
// the layer silently disables the row. The two numbers are string ids passed to FsString.
struct ReportBox {
    const WCHAR* text;
    UINT caption;
    UINT body;
};

constexpr ReportBox kBoxes[] = {
    {u"OBSTORE_Open Failed!", 481, 471},
    {u"Client:Op aborted, \"Conflict\".", 482, 472},
    {u"Client:Op aborted, \"Unauthorized Operation\".", 483, 473},
    {u"Client:Op aborted, \"Not Acceptable\".", 484, 474},
    {u"Client:Op aborted, \"Other\".", 485, 475},
    {u"Client:Op aborted, \"Operation Forbidden\".", 486, 476},
    {u"Client:Op aborted, \"Service Unavailable\".", 487, 477},
    {u"OBEX Connect returned \"Other\".", 488, 478},
    {u"OBEX Connect returned \"Status Busy\".", 489, 479},
    {u"Client:Op aborted, \"Object Not Found\".", 490, 480},
};

// setsCancel raises App().cancelFlag, which stops loops over several items, such as the one in
// DeleteRemoteItems.
struct ReportEnd {
    const WCHAR* text;
    BOOL setsCancel;
};

// These rows are tried before the general abort prefix. "Conflict" and "Service Unavailable"
// therefore close the dialog without raising cancelFlag, and a loop goes on with its next item.
constexpr ReportEnd kEnds[] = {
    {u"Current operation complete.", FALSE},      {u"Transport Layer connection disconnected.", FALSE},
    {u"OBEX Put returned \"Failed\".", FALSE},    {u"OBEX Get returned \"Failed\".", TRUE},
    {u"Client:Op aborted, \"Conflict\".", FALSE}, {u"Client:Op aborted, \"Service Unavailable\".", FALSE},
};

constexpr WCHAR kAbortedPrefix[] = u"Client:Op aborted, ";

// Looks for an exact row first, then for the abort prefix, then for the failed connection. Reports
// that match none of them leave the dialog open.
void EndWorkingFor(const WCHAR* text) {
    HWND working = App().working;
    for (const ReportEnd& row : kEnds) {
        if (wcscmp(row.text, text) != 0) continue;
        if (row.setsCancel) App().cancelFlag = TRUE;
        SendMessageW(working, WM_CLOSE, 0, 0);
        return;
    }
    // Every other abort ends the dialog and stops the loops, also those
    // without a box of their own (the user's cancel, a lost link).
    if (wcsncmp(text, kAbortedPrefix, wcslen(kAbortedPrefix)) == 0) {
        App().cancelFlag = TRUE;
        SendMessageW(working, WM_CLOSE, 0, 0);
        return;
    }
    if (wcscmp(text, u"Unable to connect to OBEX server.") == 0) {
        // SendMessageW returns only once the dialog has handled the message, so the box appears
        // after that.
        SendMessageW(working, WM_WORKING_TP_DISCONNECT, 0, 0);
        MessageBoxW(App().main, FsString(IDS_FS_CANNOT_CONNECT), u"Norvane OBEX",
                    MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION);
    }
}

// Follows a completed folder step in App().remotePath, where empty means the root. From empty,
// "docs" gives "\docs", "music" then gives "\docs\music", and two ".." steps lead back through
// "\docs" to empty, shown as "\". An empty name or "\" changes nothing, and a name that would not
// fit is not appended.
void UpdateRemotePath(const WCHAR* name) {
    WCHAR* path = App().remotePath;
    if (wcscmp(name, u"..") == 0) {
        if (WCHAR* last = wcsrchr(path, u'\\'))
            *last = 0;
        else
            path[0] = 0;
    } else if (name[0] != 0 && wcscmp(name, u"\\") != 0) {
        const size_t length = wcslen(path);
        const BOOL between = !(length > 0 && path[length - 1] == u'\\') && name[0] != u'\\';
        if (length + (between ? 1 : 0) + wcslen(name) < kPathUnits) {
            if (between) wcscat(path, u"\\");
            wcscat(path, name);
        }
    }
    SetWindowTextW(App().remotePathText, path[0] == 0 || wcscmp(path, u"\\") == 0 ? u"\\" : path);
}

void SetFetchedTime(const WCHAR* name) {
    FILETIME time = App().fetchTime;
    // Taken and cleared before the checks, so that a later file without a time does not inherit
    // this one.
    App().fetchTime = FILETIME{};
    WCHAR path[kPathUnits];
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) return;
    // The name comes from the peer, so it must pass as a single path component before it is joined
    // to the local folder.
    if (!FsSafeRemoteName(name) || !FsJoinPath(path, App().localFolder, name)) return;
    // OPEN_EXISTING keeps this from creating an empty file when the fetched one is not there.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFileTime(file, &time, &time, &time);
    CloseHandle(file);
}

}  // namespace

extern "C" void App_Report(BYTE kind, const WCHAR* format, ...) {
    if (kind == OBAPP_SERVER_REPORT) {
        MessageBoxW(nullptr, u"App_Report() received server message", nullptr, 0);
        return;
    }
    WCHAR text[kReportUnits];
    va_list args;
    va_start(args, format);
    _vsnwprintf(text, kReportUnits, format, args);
    va_end(args);
    // _vsnwprintf leaves the buffer unterminated when the text fills it, so a long report is cut
    // to 199 characters here.
    text[kReportUnits - 1] = 0;
    if (App().workingLog == nullptr) return;
    const LRESULT index = SendMessageW(App().workingLog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Moving the caret to the new line scrolls the log so that the latest report is in view. A
    // negative index means that the line was not added.
    if (index >= 0) SendMessageW(App().workingLog, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    for (const ReportBox& row : kBoxes) {
        if (wcscmp(row.text, text) == 0) {
            // The box is modal, so the user answers it before EndWorkingFor closes the dialog for
            // the same report.
            MessageBoxW(App().main, FsString(row.body), FsString(row.caption), MB_ICONEXCLAMATION);
            break;
        }
    }
    if (App().working != nullptr) EndWorkingFor(text);
}

extern "C" void App_HandleObjectReceived(ObjectStoreEntry* entry) {
    // The shown path moves only now, when the listing has arrived, so a refused step leaves it
    // alone. Clearing requestName keeps the next listing from applying the same step again.
    if (App().operationKind == kOperationConnect || App().operationKind == kOperationSetPath) {
        App_Report(OBAPP_CLIENT_REPORT, u"Made it into App_HandleObjectReceived()...");
        UpdateRemotePath(App().requestName);
        App().requestName[0] = 0;
    }
    if (App().operationKind == kOperationGet) {
        SetFetchedTime(App().operationName);
        ChangeLocalFolder(App().localFolder);
        return;
    }
    // The flag says which folder the name belongs to: the store's current one or the one recorded
    // in the entry.
    const WCHAR* folder = (entry->flags & OBSTORE_IN_CURRENT_FOLDER) != 0 ? OBSTORE_CurrentFolder() : entry->folder;
    WCHAR path[kPathUnits];
    if (!FsJoinPath(path, folder, entry->name)) return;
    const size_t bytes = (wcslen(path) + 1) * sizeof(WCHAR);
    // The path travels as the message's lParam in a LocalAlloc block of its own, which is not
    // freed here.
    auto* copy = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, bytes));
    if (copy == nullptr) return;
    memcpy(copy, path, bytes);
    App_Report(OBAPP_CLIENT_REPORT, u"Sending WM_PARSE_FOLDER_BROSWE_FILE...");
    SendMessageW(App().main, WM_PARSE_FOLDER_BROSWE_FILE, 0, reinterpret_cast<LPARAM>(copy));
}

// Shows the share done as a percentage: 300000 of 1200000 bytes gives 25. With 50000000 bytes done
// the product is already 5000000000, more than 32 bits hold. A missing bar or a length of 0
// returns early, which also avoids dividing by zero.
extern "C" void App_UpdateProgressBar(DWORD progressId, DWORD bytesDone, DWORD objectLength) {
    HWND bar = App().workingProgress;
    if (bar == nullptr || objectLength == 0) return;
    // The first call for an object, with nothing done yet, sets the range and puts the bar back to
    // 0.
    if (bytesDone == 0) {
        PostMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        PostMessageW(bar, PBM_SETPOS, 0, 0);
        return;
    }
    // 64-bit so that large objects do not wrap.
    PostMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(static_cast<unsigned long long>(bytesDone) * 100u / objectLength),
                 0);
}

extern "C" void App_ClearClientProgress(void) { App_UpdateProgressBar(IDC_FS_LOG, 0, 0); }

extern "C" void App_ClearServerProgress(void) {}

extern "C" void App_TagClientObject(ObjectStoreEntry* entry) { entry->progressId = IDC_FS_PROGRESS; }

extern "C" void App_TagServerObject(ObjectStoreEntry* entry) {}

// wasUp is not needed, because ShowDisconnectedUi checks App().connected itself.
extern "C" void App_TransportLost(BOOL wasUp) { ShowDisconnectedUi(); }

// The flag, not the value, tells whether an id is held, so 0 can be stored like any other id.
// ShowDisconnectedUi resets both.
void StoreConnectionId(DWORD value) {
    App().connectionId = value;
    App().useConnectionId = TRUE;
}

void SetConnectButtonImage(BOOL disconnected) {
    SendMessageW(App().commandBar, TB_CHANGEBITMAP, IDM_FS_CONNECT_BUTTON, disconnected ? 0 : 1);
}

void ShowConnectedState() {
    // A repeated call must not reset remotePath while the user is inside a folder.
    if (App().connected) return;
    App().connected = TRUE;
    App().remotePath[0] = 0;
    SetWindowTextW(App().remotePathText, u"\\");
    HMENU menu = FsMenu();
    if (menu != nullptr) {
        EnableMenuItem(menu, IDM_FS_CONNECT, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(menu, IDM_FS_DISCONNECT, MF_BYCOMMAND | MF_ENABLED);
        EnableMenuItem(menu, IDM_FS_REFRESH, MF_BYCOMMAND | MF_ENABLED);
    }
    // Send needs something to send, so it is enabled only when a local item is selected.
    if (NextSelectedItem(-1, App().localView, nullptr) >= 0) FsEnableCommand(IDM_FS_SEND, TRUE);
    SetConnectButtonImage(FALSE);
    // Addressed by position: the fourth entry of the first submenu. Reordering that menu needs a
    // change here and in ShowDisconnectedUi.
    if (menu != nullptr) EnableMenuItem(GetSubMenu(menu, 0), 3, MF_BYPOSITION | MF_ENABLED);
    FsSetStatus(App().statusText);
}

// Changes only what is shown and leaves App().connected to the caller. Without a menu it reports
// that, yet still disables Send and Get.
HMENU ShowNotConnectedCommands() {
    SetWindowTextW(App().remotePathText, FsString(IDS_FS_NOT_CONNECTED_PATH));
    ClearViewItems(App().remoteView);
    HMENU menu = FsMenu();
    if (menu == nullptr) {
        MessageBoxW(App().main, u"Unable to get hMenu.", u"Status", 0);
    } else {
        EnableMenuItem(menu, IDM_FS_CONNECT, MF_BYCOMMAND | MF_ENABLED);
        EnableMenuItem(menu, IDM_FS_DISCONNECT, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(menu, IDM_FS_REFRESH, MF_BYCOMMAND | MF_GRAYED);
    }
    FsEnableCommand(IDM_FS_SEND, FALSE);
    FsEnableCommand(IDM_FS_GET, FALSE);
    return menu;
}

void ShowDisconnectedUi() {
    if (!App().connected) return;
    // Must be cleared before ApplySelectionMenuRule runs, since RemoteCommandAllowed reads it to
    // turn the remote commands off.
    App().connected = FALSE;
    App().useConnectionId = FALSE;
    App().connectionId = 0;
    App().remotePath[0] = 0;
    HMENU menu = ShowNotConnectedCommands();
    SetConnectButtonImage(TRUE);
    ApplySelectionMenuRule();
    ActivateSelection(App().localView);
    if (menu != nullptr) EnableMenuItem(GetSubMenu(menu, 0), 3, MF_BYPOSITION | MF_GRAYED);
    App().getState = kSelectionNone;
    FsSetStatus(FsString(IDS_FS_NOT_CONNECTED));
}
