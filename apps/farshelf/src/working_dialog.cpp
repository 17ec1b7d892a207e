// The modal "Working..." dialog: one request per dialog, started when it
// opens, with its animation, progress bar and collapsible log; closed by
// the hooks when the operation has ended.
#include "working_dialog.h"

#include <commctrl.h>

#include "animation.h"
#include "browser_flows.h"
#include "obapp.h"
#include "private_messages.h"
#include "program_state.h"
#include "resource.h"

namespace {

LcAnimation g_animation;
BOOL g_expanded = FALSE;  // kept from one dialog to the next
constexpr int kLogHeight = 104;

// A disconnect has no Cancel, and a peer that stays silent would keep it
// (and the program's exit) waiting for good: after this long the link is
// dropped without the peer's answer, and after as long again the dialog
// ends whether or not the link's end was heard.
constexpr UINT_PTR kDisconnectTimer = 1;
constexpr UINT kDisconnectWaitMs = 5000;

void StartDisconnect() {
    App().linkDropped = FALSE;
    BrowserDisconnect(App().useConnectionId, App().connectionId);
    if (App().working != nullptr) SetTimer(App().working, kDisconnectTimer, kDisconnectWaitMs, nullptr);
}

struct RequestText {
    WORD code;
    UINT action;
    UINT detail;  // 0: the request name
    int kind;     // -1: unchanged
};

constexpr RequestText kRequests[] = {
    {kRequestPut, IDS_FS_WRITING_FILE, 0, kOperationListed},
    {kRequestGet, IDS_FS_READING_FILE, 0, kOperationGet},
    {kRequestConnect, IDS_FS_CONNECTING, IDS_FS_PLEASE_WAIT, kOperationConnect},
    {kRequestDisconnect, IDS_FS_DISCONNECTING, IDS_FS_PLEASE_WAIT, -1},
    {kRequestRefresh, IDS_FS_READING_DIRECTORY, IDS_FS_PLEASE_WAIT, kOperationListed},
    {kRequestDelete, IDS_FS_DELETING, 0, kOperationListed},
    {kRequestSetPathCreate, IDS_FS_READING_DIRECTORY, IDS_FS_PLEASE_WAIT, kOperationSetPath},
    {kRequestSetPath, IDS_FS_READING_DIRECTORY, IDS_FS_PLEASE_WAIT, kOperationSetPath},
};

void MarkDmPacketsOnly() {
    constexpr UINT kBox = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Norvane Labs\\Bluetooth", 0, 0, &key) != ERROR_SUCCESS) {
        FsBox(nullptr, IDS_FS_REG_OPEN_FAILED, kBox);
        return;
    }
    const DWORD one = 1;
    if (RegSetValueExW(key, u"DmPacketsOnly", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one)) !=
        ERROR_SUCCESS)
        FsBox(nullptr, IDS_FS_REG_SET_FAILED, kBox);
    RegCloseKey(key);
}

void Layout(HWND dialog) {
    HWND log = GetDlgItem(dialog, IDC_FS_LOG);
    RECT logRect, frame;
    GetWindowRect(log, &logRect);
    GetWindowRect(dialog, &frame);
    POINT top{logRect.left, logRect.top};
    ScreenToClient(dialog, &top);
    // The handheld's pixels at 96 dots per inch, k times as many above, as the template's units grow.
    const int k = FsScale();
    const int buttonsY = g_expanded ? top.y + kLogHeight * k : top.y;
    ShowWindow(log, g_expanded ? SW_SHOW : SW_HIDE);
    if (g_expanded) MoveWindow(log, top.x, top.y, logRect.right - logRect.left, (kLogHeight - 6) * k, FALSE);
    RECT client;
    GetClientRect(dialog, &client);
    MoveWindow(GetDlgItem(dialog, IDC_FS_DETAILS), top.x, buttonsY, 75 * k, 22 * k, FALSE);
    MoveWindow(GetDlgItem(dialog, IDC_FS_CANCEL), client.right - top.x - 75 * k, buttonsY, 75 * k, 22 * k, FALSE);
    const int chrome = (frame.bottom - frame.top) - client.bottom;
    const int height = buttonsY + (22 + 6) * k + chrome;
    // Centred over the parent, and kept on the screen when the parent is
    // shorter or narrower than the dialog.
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    RECT parent{0, 0, cxScreen, cyScreen};
    if (HWND owner = GetParent(dialog)) GetWindowRect(owner, &parent);
    const int width = frame.right - frame.left;
    int x = parent.left + ((parent.right - parent.left) - width) / 2;
    int y = parent.top + ((parent.bottom - parent.top) - height) / 2;
    if (x + width > cxScreen) x = cxScreen - width;
    if (y + height > cyScreen) y = cyScreen - height;
    MoveWindow(dialog, x > 0 ? x : 0, y > 0 ? y : 0, width, height, TRUE);
}

// Starts the request's operation; FALSE when the code is not one.
BOOL StartRequest(HWND dialog, const WorkingRequest& request) {
    for (const RequestText& row : kRequests) {
        if (row.code != request.code) continue;
        wcscpy(App().operationName, App().requestName);
        if (request.code != kRequestSetPath && request.code != kRequestSetPathCreate && request.code != kRequestConnect)
            App().requestName[0] = 0;  // set paths keep it for the remote path's update
        SetDlgItemTextW(dialog, IDC_FS_ACTION, FsString(row.action));
        SetDlgItemTextW(dialog, IDC_FS_DETAIL, row.detail != 0 ? FsString(row.detail) : App().operationName);
        if (row.kind >= 0) App().operationKind = row.kind;
        if (request.code == kRequestConnect || request.code == kRequestDisconnect)
            ShowWindow(GetDlgItem(dialog, IDC_FS_CANCEL), SW_HIDE);
        switch (request.code) {
            case kRequestPut:
                BrowserPut(App().connectionId, App().operationName, App().localFolder);
                break;
            case kRequestGet:
                BrowserGetFile(App().operationName, App().localFolder);
                break;
            case kRequestConnect:
                MarkDmPacketsOnly();
                BrowserConnect(&request.target);
                break;
            case kRequestDisconnect:
                StartDisconnect();
                break;
            case kRequestRefresh:
                BrowserList(App().connectionId);
                break;
            case kRequestDelete:
                BrowserPutDelete(App().connectionId, App().operationName, App().localFolder);
                break;
            default:
                BrowserSetPath(App().connectionId, App().operationName, request.code == kRequestSetPathCreate);
                break;
        }
        return TRUE;
    }
    return FALSE;
}

void EndWorking(HWND dialog) {
    KillTimer(dialog, kDisconnectTimer);
    g_animation.Stop();
    EndDialog(dialog, 0);
}

// The disconnect's time is up: first the link goes without the peer's
// answer (its end closes the dialog), then the dialog goes.
void OnDisconnectOverdue(HWND dialog) {
    if (App().linkDropped) {
        EndWorking(dialog);
        return;
    }
    App().linkDropped = TRUE;
    OBAPP_Client.state = OBCS_TP_DISCONNECTING;
    if (OBEX_ClientTpDisconnect(&OBAPP_Client.record) != OBRES_PENDING) EndWorking(dialog);
}

INT_PTR RunWorkingOwnedBy(HWND owner, WORD code, const ObexTpTarget* target) {
    auto* request = static_cast<WorkingRequest*>(LocalAlloc(LPTR, sizeof(WorkingRequest)));
    if (request == nullptr) return -1;
    request->code = code;
    if (target != nullptr) request->target = *target;
    if (code == kRequestSetPath || code == kRequestSetPathCreate) App().getState = kSelectionNone;
    // The request lives until the dialog has ended (or never started).
    const INT_PTR result = DialogBoxParamW(App().instance, MAKEINTRESOURCEW(IDD_FS_WORKING), owner, WorkingDlgProc,
                                           reinterpret_cast<LPARAM>(request));
    LocalFree(request);
    // The close that came meanwhile goes round again, now that this
    // operation is over (another dialog of a loop defers it once more).
    if (App().exitDeferred && App().main != nullptr) {
        App().exitDeferred = FALSE;
        PostMessageW(App().main, WM_CLOSE, 0, 0);
    }
    return result;
}

}  // namespace

BOOL CALLBACK WorkingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            App().cancelFlag = FALSE;
            App().working = dialog;
            App().workingLog = GetDlgItem(dialog, IDC_FS_LOG);
            App().workingProgress = GetDlgItem(dialog, IDC_FS_PROGRESS);
            Layout(dialog);
            if (!g_animation.Start(App().instance, u"IDI_FX", GetDlgItem(dialog, IDC_FS_ANIMATION)))
                MessageBeep(MB_ICONHAND);
            auto* request = reinterpret_cast<WorkingRequest*>(lParam);
            const BOOL started = request != nullptr && StartRequest(dialog, *request);
            // Nothing runs that would ever close it.
            if (!started) PostMessageW(dialog, WM_CLOSE, 0, 0);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_FS_CANCEL || LOWORD(wParam) == IDCANCEL) {
                SetDlgItemTextW(dialog, IDC_FS_ACTION, FsString(IDS_FS_CANCELING));
                SetDlgItemTextW(dialog, IDC_FS_DETAIL, FsString(IDS_FS_PLEASE_WAIT));
                UpdateWindow(dialog);
                App().cancelFlag = TRUE;
                OBAPP_ClientAbort();
            } else if (LOWORD(wParam) == IDC_FS_DETAILS) {
                g_expanded = !g_expanded;
                Layout(dialog);
            }
            return TRUE;
        case WM_TIMER:
            if (wParam == kDisconnectTimer) OnDisconnectOverdue(dialog);
            return TRUE;
        case WM_WORKING_TP_DISCONNECT:
            OBAPP_TpDisconnect();
            EndWorking(dialog);
            return TRUE;
        case WM_CLOSE:
            EndWorking(dialog);
            return TRUE;
        case WM_DESTROY:
            KillTimer(dialog, kDisconnectTimer);
            g_animation.Stop();
            if (App().working == dialog) {
                App().working = nullptr;
                App().workingLog = nullptr;
                App().workingProgress = nullptr;
            }
            return TRUE;
        default:
            return FALSE;
    }
}

INT_PTR RunWorking(WORD code, const ObexTpTarget* target) { return RunWorkingOwnedBy(App().main, code, target); }

void EndSession(HWND owner) {
    if (!App().connected || App().sessionEnding) return;
    App().sessionEnding = TRUE;
    RunWorkingOwnedBy(owner, kRequestDisconnect, nullptr);
    App().sessionEnding = FALSE;
    App().connected = FALSE;
}

BOOL SessionEnding() { return App().sessionEnding; }

void DeferExit() { App().exitDeferred = TRUE; }

INT_PTR RunWorkingFor(WORD code, const WCHAR* name) {
    wcsncpy(App().requestName, name, kPathUnits - 1);
    App().requestName[kPathUnits - 1] = 0;
    return RunWorking(code);
}
