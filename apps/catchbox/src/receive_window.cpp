// The receive window "CATCHBOX": one per device, hidden (minimised), the
// program's hub. It holds the log list, the progress bar, the Close button,
// the header picture and the menu bar, and drives the program's steps.
#include "receive_window.h"

#include <commctrl.h>
#include <nrvnapp.h>
#include <obapp.h>
#include <objbase.h>
#include <shlobj.h>

#include "bizcard_dialog.h"
#include "catchbox_text.h"
#include "copy_data.h"
#include "inbox_steps.h"
#include "private_messages.h"
#include "program_state.h"
#include "resource.h"
#include "shell_parts.h"

namespace {

constexpr int kMenuBarShrink = 26;

BOOL RegisterReceiveClass(HINSTANCE instance, const WCHAR* className) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ReceiveWndProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = className;
    return RegisterClassW(&wc) != 0;
}

// The header picture at the screen's resolution, as the window's other
// parts are: a picture stored for another resolution is stretched once here
// (doubled at 192 for one stored for 96), so painting copies it as it is.
void LoadHeader(HINSTANCE instance) {
    App().header = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_CB_HEADER));
    BITMAP info{};
    if (App().header == nullptr || GetObjectW(App().header, sizeof(info), &info) == 0) return;
    App().headerWidth = info.bmWidth;
    App().headerHeight = info.bmHeight;
    int storedX = 0, storedY = 0;
    const int screen = CbScreenDpi();
    if (!GetBitmapResourceDpi(instance, MAKEINTRESOURCEW(IDB_CB_HEADER), &storedX, &storedY) ||
        (storedX == screen && storedY == screen))
        return;
    const int width = (info.bmWidth * screen + storedX / 2) / storedX;
    const int height = (info.bmHeight * screen + storedY / 2) / storedY;
    HBITMAP scaled = nullptr;
    if (width <= 0 || height <= 0 || !StretchBitmapTiles(App().header, &scaled, width, height, 1, 1) ||
        scaled == nullptr)
        return;  // the picture as stored beats none
    DeleteObject(App().header);
    App().header = scaled;
    App().headerWidth = width;
    App().headerHeight = height;
}

// The personal folder with a backslash, and the default inbox beneath it.
// A folder that does not fit its buffer falls back to "\My Documents\".
void DefaultInbox() {
    WCHAR personal[MAX_PATH] = {};
    if (!SHGetSpecialFolderPath(nullptr, personal, CSIDL_PERSONAL, TRUE) ||
        !CbCopy(App().personalFolder, kPersonalUnits, personal) ||
        !CbAppend(App().personalFolder, kPersonalUnits, u"\\"))
        CbCopy(App().personalFolder, kPersonalUnits, u"\\My Documents\\");
    CbCopy(App().inboxPath, kInboxUnits, App().personalFolder);
    CbAppend(App().inboxPath, kInboxUnits, CbString(IDS_CB_SHARED_FOLDER));
}

// The children's places are those of a 96 dots-per-inch screen, scaled to
// the screen's resolution as their fonts are.
void CreateChildren(HWND window) {
    HINSTANCE instance = App().module;
    const auto px = CbScaled;
    App().menuBar = CreateReceiveMenuBar(window);
    App().closeButton =
        CreateWindowExW(0, u"BUTTON", CbString(IDS_CB_CLOSE), WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, px(10), px(10),
                        px(70), px(20), window, reinterpret_cast<HMENU>(IDM_CB_CLOSE), instance, nullptr);
    App().logList = CreateWindowExW(
        WS_EX_STATICEDGE, u"LISTBOX", u"",
        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL | LBS_NOSEL | LBS_NOINTEGRALHEIGHT, px(10), px(50),
        px(200), px(100), window, reinterpret_cast<HMENU>(IDC_CB_LOG), instance, nullptr);
    App().progressBar =
        CreateWindowExW(WS_EX_STATICEDGE, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, px(10), px(200),
                        px(200), px(16), window, reinterpret_cast<HMENU>(IDC_CB_PROGRESS), instance, nullptr);
}

void PaintHeader(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (App().header != nullptr) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, App().header);
        BitBlt(dc, 0, 0, App().headerWidth, App().headerHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(window, &ps);
}

// Closing: an open status dialog is closed, a running server aborted and
// stopped (and marked stopped, so that the status dialog's end does not
// stop it a second time), then the windows go.
void CloseReceiveWindow(HWND window) {
    if (App().statusDialog != nullptr) {
        SendMessageW(App().statusDialog, WM_CLOSE, 0, 0);
        App().statusDialog = nullptr;
    }
    if (App().serverRunning) {
        OBAPP_ServerAbort();
        StopServer();
    }
    if (App().menuBar != nullptr) DestroyWindow(App().menuBar);
    App().menuBar = nullptr;
    App().progressBar = nullptr;
    App().logList = nullptr;
    DestroyWindow(window);
}

void OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDM_CB_QUIT:
        case IDM_CB_CLOSE:
            SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
            SendMessageW(window, WM_CLOSE, 0, 0);
            return;
        case IDM_CB_ABOUT:
            DialogBoxParamW(App().resources, MAKEINTRESOURCEW(IDD_CB_ABOUT), window, AboutDlgProc, 0);
            return;
        case IDM_CB_SHARED_FOLDER:
            return;  // accepted; the folder is chosen by the ObexInbox value
        case IDM_CB_BIZCARD:
            SendMessageW(window, WM_ASSIGN_BIZCARD, 0, 0);
            return;
        default:
            DefWindowProcW(window, WM_COMMAND, wParam, lParam);
    }
}

}  // namespace

BOOL InitReceiveWindow(HINSTANCE instance) {
    WCHAR className[100];
    WCHAR title[100];
    LoadStringW(instance, IDS_CB_CLASS, className, 100);
    LoadStringW(instance, IDS_CB_TITLE, title, 100);
    if (HWND running = FindWindowW(className, title)) {
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(running) | 1));
        return FALSE;
    }
    CoInitializeEx(nullptr, 0);
    DefaultInbox();
    if (!RegisterReceiveClass(App().module, className)) {
        WCHAR text[160];
        wsprintfW(text, u"Unable to Register OBEX Window class:%d, your OBEX services would not be activated",
                  GetLastError());
        MessageBoxW(nullptr, text, u"Error", MB_ICONSTOP);
        return FALSE;
    }
    LoadHeader(instance);
    HWND window = CreateWindowExW(WS_EX_NOANIMATION, className, title, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, App().module, nullptr);
    if (window == nullptr) return FALSE;
    if (App().menuBar != nullptr) {
        RECT rc;
        GetWindowRect(window, &rc);
        // 26 pixels at 96 dots per inch: the window's top lies that far down, so
        // the height is the work area's at every resolution.
        MoveWindow(window, rc.left, rc.top, rc.right, rc.bottom - (kMenuBarShrink * CbScreenDpi() + 48) / 96, FALSE);
    }
    ShowWindow(window, SW_MINIMIZE);
    UpdateWindow(window);
    return TRUE;
}

void LayoutReceiveWindow(int width, int height) {
    int menu = 0;
    RECT rc;
    if (App().menuBar != nullptr && GetClientRect(App().menuBar, &rc)) menu = rc.bottom - rc.top;
    const auto px = CbScaled;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(App().closeButton, nullptr, width - px(100), height - menu - px(40), 0, 0, flags | SWP_NOSIZE);
    SetWindowPos(App().logList, nullptr, px(10), App().headerHeight + px(10), width - px(20),
                 height - App().headerHeight - menu - px(90), flags);
    SetWindowPos(App().progressBar, nullptr, px(10), height - menu - px(70), width - px(20), px(16), flags);
}

LRESULT CALLBACK ReceiveWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            App().receiveWindow = window;
            App().activateInfo.cbSize = sizeof(App().activateInfo);
            CreateChildren(window);
            PostMessageW(window, WM_SETUP_INBOX, 0, 0);
            return 0;
        case WM_SIZE:
            LayoutReceiveWindow(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_PAINT:
            PaintHeader(window);
            return 0;
        case WM_SETTINGCHANGE:
            SHHandleWMSettingChange(window, wParam, lParam, &App().activateInfo);
            return 0;
        case WM_COMMAND:
            OnCommand(window, wParam, lParam);
            return 0;
        case WM_COPYDATA:
            return OnCopyData(window, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        case WM_CLOSE:
            CloseReceiveWindow(window);
            return 0;
        case WM_DESTROY:
            App().receiveWindow = nullptr;
            PostQuitMessage(0);
            return 0;
        case WM_CONVERT_VCF:
            ConvertReceivedVcf(reinterpret_cast<WCHAR*>(lParam));
            return 0;
        case WM_SETUP_INBOX:
            SetUpInbox();
            return 0;
        case WM_ASSIGN_BIZCARD:
            NrvnDialogBox(App().resources, u"IDD_BIZCARD", GetActiveWindow(), BizCardDlgProc);
            return 0;
        case WM_START_FILE_SHARING:
            StartFileSharing();
            return 0;
        case WM_START_RECEIVE:
            StartReceive();
            return 0;
        case WM_RUN_STATUS_DIALOG:
            RunStatusDialog(lParam == 1);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}
