// The receive window's steps: importing a received vCard, setting up the
// shared folder, starting reception or file sharing (the OBEX server runs
// while the status dialog is open) and telling a requester the result.
#include "inbox_steps.h"

#include <contact_import.h>
#include <obapp.h>

#include <iterator>

#include "catchbox_text.h"
#include "owner_names.h"
#include "private_messages.h"
#include "program_state.h"
#include "resource.h"
#include "shell_parts.h"
#include "status_dialog.h"

namespace {

constexpr WCHAR kObexKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\OBEX";

const WCHAR* FileNameOf(const WCHAR* path) {
    const WCHAR* slash = wcsrchr(path, u'\\');
    return slash != nullptr ? slash + 1 : path;
}

// The inbox path with a leading backslash; a path that cannot take one
// becomes the default folder.
void RootInboxPath() {
    if (App().inboxPath[0] == u'\\') return;
    WCHAR rooted[kInboxUnits] = u"\\";
    if (!CbAppend(rooted, kInboxUnits, App().inboxPath)) {
        CbCopy(rooted, kInboxUnits, App().personalFolder);
        CbAppend(rooted, kInboxUnits, CbString(IDS_CB_SHARED_FOLDER));
    }
    CbCopy(App().inboxPath, kInboxUnits, rooted);
}

void CreateInboxFolder() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(App().inboxPath, &found);
    const BOOL isFolder = search != INVALID_HANDLE_VALUE && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    if (!isFolder) CreateDirectoryW(App().inboxPath, nullptr);
}

BOOL ChooseInboxAsRoot() {
    OBSTORE_BackToRoot();
    return OBSTORE_ChooseRoot(App().inboxPath);
}

// The folder could not become the store's root: say so, go back to the
// default folder and remember it in ObexInbox.
void FallBackToDefaultInbox() {
    WCHAR text[kInboxUnits + 64] = {};
    CbCopy(text, std::size(text), CbString(IDS_CB_ROOT_FAILED));
    CbAppend(text, std::size(text), u"\n");
    CbAppend(text, std::size(text), App().inboxPath);
    CbBox(App().receiveWindow, text, MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_TOPMOST);
    CbCopy(App().inboxPath, kInboxUnits, App().personalFolder);
    CbAppend(App().inboxPath, kInboxUnits, CbString(IDS_CB_SHARED_FOLDER));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegSetValueExW(key, u"ObexInbox", 0, REG_SZ, reinterpret_cast<const BYTE*>(App().inboxPath),
                   static_cast<DWORD>((wcslen(App().inboxPath) + 1) * sizeof(WCHAR)));
    RegFlushKey(key);
    RegCloseKey(key);
}

// Stops the server of the other mode, then starts this mode's server (once)
// and its status dialog.
void StartServer(BYTE mode) {
    if (App().serverRunning && App().serverMode != mode) StopServer();
    App().serverMode = mode;
    if (!App().serverRunning) OBAPP_InitServer(mode);
    App().serverRunning = TRUE;
    PostMessageW(App().receiveWindow, WM_RUN_STATUS_DIALOG, 0, mode == OBAPP_MODE_FILE_TRANSFER ? 1 : 0);
}

void BringStatusForward() {
    ShowWindow(App().statusDialog, SW_SHOW);
    SetForegroundWindow(App().statusDialog);
}

}  // namespace

void ConvertReceivedVcf(WCHAR* path) {
    if (path == nullptr) return;
    App_Report(OBAPP_SERVER_REPORT, u"Got a WM_CONVERT_VCF message...");
    if (ConvertVcfFileToContact(path)) {
        DeleteFileW(path);
        LocalFree(path);
        return;
    }
    const WCHAR* name = FileNameOf(path);
    if (name[0] != 0) {
        WCHAR text[1024];
        _snwprintf(text, std::size(text), CbString(IDS_CB_NOT_IMPORTED), name);
        text[std::size(text) - 1] = 0;
        CbBox(App().receiveWindow, text, MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
    }
    LocalFree(path);
}

void SetUpInbox() {
    ReadOwnerNames();
    RootInboxPath();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The default folder too is made here: nothing else is sure to have made it yet.
        CreateInboxFolder();
        if (ChooseInboxAsRoot()) return;
        FallBackToDefaultInbox();
    }
}

void StartFileSharing() {
    if (App().statusDialog != nullptr) return BringStatusForward();
    StartServer(OBAPP_MODE_FILE_TRANSFER);
}

void StartReceive() {
    App().objectReceived = FALSE;
    if (App().statusDialog != nullptr) return BringStatusForward();
    StartServer(OBAPP_MODE_OBJECT_PUSH);
}

void RunStatusDialog(BOOL fileSharing) {
    // A second start that arrived before the first dialog opened: one dialog serves both.
    if (App().statusDialog != nullptr) return BringStatusForward();
    const UINT icon = fileSharing ? IDI_CB_SHARING_TRAY : IDI_CB_RECEIVE_TRAY;
    const UINT dialog = fileSharing ? IDD_CB_FILE_SHARING : IDD_CB_RECEIVE;
    App().trayIcon = LoadIconW(App().resources, MAKEINTRESOURCEW(icon));
    HRSRC found = FindResourceW(App().resources, MAKEINTRESOURCEW(dialog), RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(App().resources, found) : nullptr;
    const DLGTEMPLATE* tmpl = loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
    if (tmpl != nullptr) DialogBoxIndirectParamW(App().resources, tmpl, nullptr, StatusDlgProc, 0);
    if (App().trayIcon != nullptr) DestroyIcon(App().trayIcon);  // the dialog never opened
    App().trayIcon = nullptr;
    ResetNoRoleSwitch();
    App().statusDialog = nullptr;
    if (App().serverRunning) StopServer();
}

void StopServer() {
    OBAPP_DeinitServer(App().serverMode);
    App().serverRunning = FALSE;
    App().peerConnected = FALSE;
}

void NotifyRequester(WPARAM result) {
    if (App().request.notifyWindow != 0)
        PostMessageW(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(App().request.notifyWindow)),
                     App().request.notifyMessage, result, 0);
    App().request = ReceiveRequest{};
}
