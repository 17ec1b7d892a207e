// The main window "BT FileXfer": its creation with the command bar, views,
// labels and fonts, the menu and command-bar commands, the private messages
// and the stack's events, and the menu and command-bar helpers the other
// pieces use.
#include "main_window.h"

#include <commctrl.h>
#include <quorl.h>
#include <stdio.h>

#include "about_box.h"
#include "hooks.h"
#include "item_actions.h"
#include "list_views.h"
#include "listing_view.h"
#include "nrvnapp.h"
#include "obapp.h"
#include "obapp_pick.h"
#include "private_messages.h"
#include "program_state.h"
#include "resource.h"
#include "transfers.h"
#include "view_notify.h"
#include "working_dialog.h"

namespace {

constexpr int kToolTipUnits = 39;
WCHAR g_toolTips[4][kToolTipUnits];
LPWSTR g_toolTipList[4];

void CreateCommandBar(HWND window) {
    App().commandBar = CommandBar_Create(App().instance, window, 1);
    const BOOL wide = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
    CommandBar_AddBitmap(App().commandBar, App().instance, wide ? IDB_FS_BUTTONS_WIDE : IDB_FS_BUTTONS_TALL, 4, 16, 16);
    const TBBUTTON buttons[] = {
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0, 0}, 0, 0},
        {0, IDM_FS_CONNECT_BUTTON, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0, 0}, 0, 0},
        {2, IDM_FS_SEND, 0, TBSTYLE_BUTTON, {0, 0}, 0, 0},
        {3, IDM_FS_GET, 0, TBSTYLE_BUTTON, {0, 0}, 0, 0},
    };
    CommandBar_AddButtons(App().commandBar, 5, buttons);
    for (int i = 0; i < 4; ++i) {
        LoadStringW(App().instance, IDS_FS_TIP_CONNECT + i, g_toolTips[i], kToolTipUnits);
        g_toolTipList[i] = g_toolTips[i];
    }
    if (!CommandBar_AddToolTips(App().commandBar, 4, g_toolTipList))
        MessageBoxW(window, u"Unable to add Tool Tips!", u"Status", MB_TOPMOST);
    CommandBar_InsertMenubar(App().commandBar, App().instance, IDM_FS_MENU, 0);
    CommandBar_AddAdornments(App().commandBar, 0, 0);
    SendMessageW(App().commandBar, TB_ENABLEBUTTON, IDM_FS_SEND, FALSE);
    SendMessageW(App().commandBar, TB_ENABLEBUTTON, IDM_FS_GET, FALSE);
}

HFONT CreateLabelFont(HWND window, LONG weight) {
    HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    LOGFONTW font{};
    font.lfHeight = -static_cast<LONG>(dpi * (1.0 / 9.0) + 0.5);
    font.lfWeight = weight;
    font.lfPitchAndFamily = 0x20;
    return CreateFontIndirectW(&font);
}

HWND CreateLabel(HWND window, UINT textId, int x, int y, int width, DWORD extra, HFONT font) {
    HWND label = CreateWindowExW(0, u"STATIC", FsString(textId), WS_CHILD | WS_VISIBLE | SS_NOPREFIX | extra, x, y,
                                 width, 14, window, nullptr, App().instance, nullptr);
    if (font != nullptr) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return label;
}

void OnCreate(HWND window) {
    App().main = window;
    CreateCommandBar(window);
    App().boldFont = CreateLabelFont(window, 700);
    App().normalFont = CreateLabelFont(window, 400);
    App().localView = CreateFileListView(App().instance, window, IDC_FS_LOCAL_VIEW);
    App().remoteView = CreateFileListView(App().instance, window, IDC_FS_REMOTE_VIEW);
    SetViewColumns(App().localView);
    SetViewColumns(App().remoteView);
    FillLocalView(App().localView, u"");
    App().remoteLabel = CreateLabel(window, IDS_FS_REMOTE_LABEL, 1, 0, 58, 0, App().boldFont);
    App().localLabel = CreateLabel(window, IDS_FS_LOCAL_LABEL, 1, 126, 58, 0, App().boldFont);
    App().remotePathText =
        CreateLabel(window, IDS_FS_NOT_CONNECTED_PATH, 59, 0, 400, SS_LEFTNOWORDWRAP, App().normalFont);
    App().localPathText = CreateLabel(window, IDS_FS_ROOT, 59, 126, 400, SS_LEFTNOWORDWRAP, App().normalFont);
    App().statusLine = CreateLabel(window, IDS_FS_NOT_CONNECTED, 0, 0, 10, 0, nullptr);
    OBAPP_InitClient();
    const DWORD result = QrRequestStackEvents(window, WM_STACK_EVENT);
    if (result != 0) {
        WCHAR text[64];
        _snwprintf(text, 64, u"QrRequestStackEvents() failed with %d.", static_cast<int>(result));
        MessageBoxW(window, text, u"Status", MB_SETFOREGROUND | MB_TOPMOST | MB_ICONINFORMATION);
    }
    PostMessageW(window, WM_CONNECT_AT_START, 0, 0);
}

// Picks a file-transfer peer and connects; FALSE when nothing was picked.
BOOL PickAndConnect(BOOL atStart) {
    auto* request = static_cast<WorkingRequest*>(LocalAlloc(LPTR, sizeof(WorkingRequest)));
    if (request == nullptr) return FALSE;
    request->code = kRequestConnect;
    wcscpy(App().requestName, u"\\");
    if (atStart && App().startCursor != nullptr) SetCursor(App().startCursor);
    WCHAR device[kPathUnits - 16] = {};
    const BYTE picked = OBAPP_PickDevice(App().main, TRUE, device, kPathUnits - 16, &request->target);
    if (picked != OBAPP_PICK_DONE) {
        LocalFree(request);
        return FALSE;
    }
    _snwprintf(App().statusText, kPathUnits, u"%s%s", FsString(IDS_FS_CONNECTED_TO), device);
    App().statusText[kPathUnits - 1] = 0;
    DialogBoxParamW(App().instance, MAKEINTRESOURCEW(IDD_FS_WORKING), App().main, WorkingDlgProc,
                    reinterpret_cast<LPARAM>(request));
    LocalFree(request);  // the request lives until the dialog has ended
    return TRUE;
}

void Disconnect() { RunWorking(kRequestDisconnect); }

// Exit and a closed window alike: the session ends while the window still
// stands to own its Working dialog, then the window goes.
// A second close while the goodbye runs changes nothing: it would start a
// disconnect of its own, which the running one refuses, and drop the link
// before the peer answered. A close while another operation runs (its
// Working dialog is modal, so the close came from outside) waits for the
// operation's end, for the same reason.
void EndProgram(HWND window) {
    if (SessionEnding()) return;
    if (App().working != nullptr) {
        DeferExit();
        return;
    }
    EndSession(window);
    DestroyWindow(window);
}

void OnCommand(HWND window, UINT id) {
    switch (id) {
        case IDM_FS_SEND:
            SendCommand();
            break;
        case IDM_FS_GET:
            GetCommand();
            break;
        case IDM_FS_DELETE_REMOTE:
            PostMessageW(window, WM_DELETE_REMOTE_ITEMS, 0, 0);
            break;
        case IDM_FS_RENAME_REMOTE:
            break;  // no remote rename: the command stays greyed
        case IDM_FS_CREATE_REMOTE:
            PostMessageW(window, WM_CREATE_REMOTE_FOLDER, 0, 0);
            break;
        case IDM_FS_DELETE_LOCAL:
            PostMessageW(window, WM_DELETE_LOCAL_ITEMS, 0, 0);
            break;
        case IDM_FS_RENAME_LOCAL:
            App().renameFlag = TRUE;
            PostMessageW(window, WM_RENAME_LOCAL_ITEM, 0, 0);
            break;
        case IDM_FS_CREATE_LOCAL:
            PostMessageW(window, WM_CREATE_LOCAL_FOLDER, 0, 0);
            break;
        case IDM_FS_EXIT:
            EndProgram(window);
            break;
        case IDM_FS_CONNECT:
            PickAndConnect(FALSE);
            break;
        case IDM_FS_DISCONNECT:
            Disconnect();
            break;
        case IDM_FS_REFRESH:
            RunWorking(kRequestRefresh);
            break;
        case IDM_FS_ABOUT:
            NrvnDialogBox(App().instance, u"IDD_ABOUTBOX", window, BrowserAboutDlgProc);
            break;
        case IDM_FS_CONNECT_BUTTON:
            SendMessageW(window, WM_COMMAND, App().connected ? IDM_FS_DISCONNECT : IDM_FS_CONNECT, 0);
            break;
        default:
            break;
    }
}

// The stack became usable: the not-connected look. The event may come after
// a connection at start is already up; that connection's look is kept.
void OnStackReady() {
    if (App().connected) return;
    HMENU menu = ShowNotConnectedCommands();
    SendMessageW(App().commandBar, TB_ENABLEBUTTON, IDM_FS_CONNECT_BUTTON, TRUE);
    ApplySelectionMenuRule();
    ActivateSelection(App().localView);
    if (menu != nullptr) EnableMenuItem(GetSubMenu(menu, 0), 3, MF_BYPOSITION | MF_GRAYED);
}

void OnStackEvent(LPARAM event) {
    if (event == 3) {
        PostMessageW(App().main, WM_STACK_READY, 0, 0);
        return;
    }
    // The link goes with the stack: no operation may run on, its file still
    // open, once the window says it is not connected.
    App().cancelFlag = TRUE;
    if (App().working != nullptr)
        PostMessageW(App().working, WM_WORKING_TP_DISCONNECT, 0, 0);
    else if (App().connected)
        OBAPP_TpDisconnect();
    ShowDisconnectedUi();
    PostMessageW(App().main, WM_STACK_GONE, 0, 0);
}

void OnDestroy() {
    // Destroyed some other way while connected: the window can own no
    // dialog any more, so the session ends in one of its own.
    EndSession(nullptr);
    ClearViewItems(App().localView);
    ClearViewItems(App().remoteView);
    DeleteObject(App().boldFont);
    DeleteObject(App().normalFont);
    OBAPP_DeinitClient();
    App().main = nullptr;
    PostQuitMessage(0);
}

}  // namespace

HMENU FsMenu() { return App().commandBar != nullptr ? CommandBar_GetMenu(App().commandBar, 0) : nullptr; }

void FsEnableCommand(UINT id, BOOL enable) {
    if (HMENU menu = FsMenu()) EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
    if (id == IDM_FS_SEND || id == IDM_FS_GET) SendMessageW(App().commandBar, TB_ENABLEBUTTON, id, enable);
}

void FsSetStatus(const WCHAR* text) { SetWindowTextW(App().statusLine, text); }

BOOL RegisterFileXferClass(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FileXferWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_FS_APP));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = u"BT FileXfer";
    return RegisterClassW(&wc) != 0;
}

LRESULT CALLBACK FileXferWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate(window);
            break;
        case WM_COMMAND:
            OnCommand(window, LOWORD(wParam));
            break;
        case WM_CLOSE:
            EndProgram(window);
            return 0;
        case WM_DESTROY:
            OnDestroy();
            break;
        case WM_SIZE:
            LayoutLocalPane(App().localView, window);
            LayoutRemotePane(App().remoteView, window);
            break;
        case WM_NOTIFY:
            return FileXferOnNotify(window, reinterpret_cast<NMHDR*>(lParam));
        case WM_DELETE_LOCAL_ITEMS:
            DeleteLocalItems();
            break;
        case WM_DELETE_REMOTE_ITEMS:
            DeleteRemoteItems();
            break;
        case WM_RENAME_LOCAL_ITEM:
            RenameLocalItem();
            break;
        case WM_RENAME_REMOTE_ITEM:
            if (NextSelectedItem(-1, App().remoteView, nullptr) < 0) FsBox(nullptr, IDS_FS_NO_SELECTION, MB_TOPMOST);
            break;
        case WM_CREATE_LOCAL_FOLDER:
            CreateLocalFolder();
            break;
        case WM_CREATE_REMOTE_FOLDER:
            CreateRemoteFolder();
            break;
        case WM_STACK_EVENT:
            OnStackEvent(lParam);
            break;
        case WM_STACK_READY:
            OnStackReady();
            break;
        case WM_STACK_GONE:
            if (HMENU menu = FsMenu()) EnableMenuItem(menu, IDM_FS_CONNECT, MF_BYCOMMAND | MF_GRAYED);
            break;
        case WM_PARSE_FOLDER_BROSWE_FILE: {
            WCHAR* path = reinterpret_cast<WCHAR*>(lParam);
            if (path == nullptr) break;
            App_Report(OBAPP_CLIENT_REPORT, u"%s", path);
            App_Report(OBAPP_CLIENT_REPORT, u"Calling ParseFolderBrowseFile...");
            ParseFolderBrowseFile(path);
            LocalFree(path);
            break;
        }
        case WM_CONNECT_AT_START:
            if (!PickAndConnect(TRUE)) DestroyWindow(window);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
