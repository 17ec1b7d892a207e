// The receive window's steps: importing a received vCard, setting up the
// shared folder, starting reception or file sharing (the OBEX server runs
// while the status dialog is open) and telling a requester the result.
#include <contact_import.h>
#include <obapp.h>

#include "catchbox.h"

namespace {

constexpr WCHAR kObexKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\OBEX";

const WCHAR* FileNameOf(const WCHAR* path) {
    const WCHAR* slash = wcsrchr(path, u'\\');
    return slash != nullptr ? slash + 1 : path;
}

// The inbox path with a leading backslash; a path that cannot take one
// becomes the default folder.
void RootInboxPath() {
    if (g_cb.inboxPath[0] == u'\\') return;
    WCHAR rooted[CB_INBOX_UNITS] = u"\\";
    if (!CbAppend(rooted, CB_INBOX_UNITS, g_cb.inboxPath)) {
        CbCopy(rooted, CB_INBOX_UNITS, g_cb.personalFolder);
        CbAppend(rooted, CB_INBOX_UNITS, CbString(IDS_CB_SHARED_FOLDER));
    }
    CbCopy(g_cb.inboxPath, CB_INBOX_UNITS, rooted);
}

void CreateInboxFolder() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(g_cb.inboxPath, &found);
    const BOOL isFolder = search != INVALID_HANDLE_VALUE && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    if (!isFolder) CreateDirectoryW(g_cb.inboxPath, nullptr);
}

BOOL ChooseInboxAsRoot() {
    OBSTORE_BackToRoot();
    return OBSTORE_ChooseRoot(g_cb.inboxPath);
}

// The folder could not become the store's root: say so, go back to the
// default folder and remember it in ObexInbox.
void FallBackToDefaultInbox() {
    WCHAR text[CB_INBOX_UNITS + 64] = {};
    CbCopy(text, std::size(text), CbString(IDS_CB_ROOT_FAILED));
    CbAppend(text, std::size(text), u"\n");
    CbAppend(text, std::size(text), g_cb.inboxPath);
    CbBox(g_cb.receiveWindow, text, MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_TOPMOST);
    CbCopy(g_cb.inboxPath, CB_INBOX_UNITS, g_cb.personalFolder);
    CbAppend(g_cb.inboxPath, CB_INBOX_UNITS, CbString(IDS_CB_SHARED_FOLDER));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegSetValueExW(key, u"ObexInbox", 0, REG_SZ, reinterpret_cast<const BYTE*>(g_cb.inboxPath),
                   static_cast<DWORD>((wcslen(g_cb.inboxPath) + 1) * sizeof(WCHAR)));
    RegFlushKey(key);
    RegCloseKey(key);
}

// Stops the server of the other mode, then starts this mode's server (once)
// and its status dialog.
void StartServer(BYTE mode) {
    if (g_cb.serverRunning && g_cb.serverMode != mode) StopServer();
    g_cb.serverMode = mode;
    if (!g_cb.serverRunning) OBAPP_InitServer(mode);
    g_cb.serverRunning = TRUE;
    PostMessageW(g_cb.receiveWindow, WM_RUN_STATUS_DIALOG, 0, mode == OBAPP_MODE_FILE_TRANSFER ? 1 : 0);
}

void BringStatusForward() {
    ShowWindow(g_cb.statusDialog, SW_SHOW);
    SetForegroundWindow(g_cb.statusDialog);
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
        CbBox(g_cb.receiveWindow, text, MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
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
    if (g_cb.statusDialog != nullptr) return BringStatusForward();
    StartServer(OBAPP_MODE_FILE_TRANSFER);
}

void StartReceive() {
    g_cb.objectReceived = FALSE;
    if (g_cb.statusDialog != nullptr) return BringStatusForward();
    StartServer(OBAPP_MODE_OBJECT_PUSH);
}

void RunStatusDialog(BOOL fileSharing) {
    // A second start that arrived before the first dialog opened: one dialog serves both.
    if (g_cb.statusDialog != nullptr) return BringStatusForward();
    const UINT icon = fileSharing ? IDI_CB_SHARING_TRAY : IDI_CB_RECEIVE_TRAY;
    const UINT dialog = fileSharing ? IDD_CB_FILE_SHARING : IDD_CB_RECEIVE;
    g_cb.trayIcon = LoadIconW(g_cb.resources, MAKEINTRESOURCEW(icon));
    HRSRC found = FindResourceW(g_cb.resources, MAKEINTRESOURCEW(dialog), RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(g_cb.resources, found) : nullptr;
    const DLGTEMPLATE* tmpl = loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
    if (tmpl != nullptr) DialogBoxIndirectParamW(g_cb.resources, tmpl, nullptr, StatusDlgProc, 0);
    if (g_cb.trayIcon != nullptr) DestroyIcon(g_cb.trayIcon);  // the dialog never opened
    g_cb.trayIcon = nullptr;
    ResetNoRoleSwitch();
    g_cb.statusDialog = nullptr;
    if (g_cb.serverRunning) StopServer();
}

void StopServer() {
    OBAPP_DeinitServer(g_cb.serverMode);
    g_cb.serverRunning = FALSE;
    g_peerConnected = FALSE;
}

void NotifyRequester(WPARAM result) {
    if (g_cb.request.notifyWindow != 0)
        PostMessageW(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(g_cb.request.notifyWindow)),
                     g_cb.request.notifyMessage, result, 0);
    g_cb.request = ReceiveRequest{};
}
