// Modal dialogs and EndDialog.
#include "dialogs/modal_loop.h"

#include "dialogs/dialog_state.h"
#include "window/window_service.h"

namespace host::dialogs {
namespace {

// The top-level window a dialog owned by `parent` belongs to.
HWND TopLevelOf(HWND parent) {
    // A child control is climbed to the first window without WS_CHILD. The style is tested before
    // each step because GetParent on a popup returns its owner, which would carry the search past
    // the window that holds the control.
    HWND top = parent;
    while (top != nullptr && (GetWindowLongW(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
    return top;
}

// A dialog without a record counts as ended, so one destroyed by its own procedure stops the loop
// instead of keeping it waiting.
bool Ended(HWND dialog) {
    DialogRecord record;
    return !ReadDialog(dialog, &record) || record.ended;
}

// The owner is taken out of the record as it is read, so a second call finds null and does
// nothing. Both EndDialog and RunModalDialog call this.
void EnableOwnerAgain(HWND dialog) {
    HWND owner = nullptr;
    WithDialog(dialog, [&owner](DialogRecord& r) {
        owner = r.disabled_owner;
        r.disabled_owner = nullptr;
    });
    if (owner != nullptr) EnableWindow(owner, TRUE);
}

struct LoopEnd {
    bool quit = false;
    int quit_code = 0;
};

// Serves the thread (the dialog's keys through IsDialogMessageW, every
// other window, sent messages, timers and painting) until the dialog ends.
// Going idle is reported once per idle spell; the owner hears of it by
// WM_ENTERIDLE unless the dialog has DS_NOIDLEMSG.
LoopEnd Serve(HWND dialog) {
    LoopEnd end;
    const bool idle_message = !(GetWindowLongW(dialog, GWL_STYLE) & DS_NOIDLEMSG);
    bool idle = false;
    // The dialog is tested again before each message, since the message just dispatched may have
    // ended or destroyed it.
    while (!Ended(dialog) && IsWindow(dialog)) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                end.quit = true;
                end.quit_code = static_cast<int>(msg.wParam);
                break;
            }
            // A true answer means the message has been processed already; dispatching it as well
            // would deliver it twice.
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            idle = false;
            continue;
        }
        // The flag is set before the notices go out, and the loop then looks at the queue again:
        // the owner's handler may have posted messages or ended the dialog. WaitMessage is reached
        // on a second empty pass.
        if (!idle) {
            idle = true;
            HWND owner = GetWindow(dialog, GW_OWNER);
            if (idle_message && owner != nullptr)
                SendMessageW(owner, WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, reinterpret_cast<LPARAM>(dialog));
            ReportDialog(dialog, DialogEvent::kIdle);
            continue;
        }
        WaitMessage();
    }
    return end;
}

}  // namespace

INT_PTR RunModalDialog(const DialogTemplate& tmpl, DialogRequest request) {
    request.modal = true;
    const HWND owner = TopLevelOf(request.parent);
    Result<HWND> created = CreateDialogFromTemplate(tmpl, request);
    if (!created.Ok()) {
        // An error code of zero leaves the thread's last error as it stands.
        if (created.ErrorCode() != ERROR_SUCCESS) SetLastError(created.ErrorCode());
        return -1;
    }
    const HWND dialog = *created;
    // The procedure may call EndDialog during WM_INITDIALOG. The owner is then not disabled, the
    // dialog is not shown here, Serve leaves before its first message, and the result given there
    // is returned.
    if (!Ended(dialog)) {
        // An owner that was disabled beforehand is not recorded, so it stays disabled when this
        // dialog ends.
        if (owner != nullptr && IsWindowEnabled(owner)) {
            EnableWindow(owner, FALSE);
            WithDialog(dialog, [owner](DialogRecord& r) { r.disabled_owner = owner; });
        }
        if (!IsWindowVisible(dialog)) (void)window::ShowWindowService(dialog, SW_SHOWNORMAL);
    }
    const LoopEnd end = Serve(dialog);
    INT_PTR result = 0;
    DialogRecord record;
    // The result is copied out while the dialog still exists, before the window is destroyed.
    if (ReadDialog(dialog, &record)) result = record.result;
    // The owner is enabled before the dialog goes, so activation returns to it.
    EnableOwnerAgain(dialog);
    if (IsWindow(dialog)) (void)window::DestroyWindowService(dialog);
    if (end.quit) {
        PostQuitMessage(end.quit_code);
        return 0;
    }
    return result;
}

}  // namespace host::dialogs

using namespace host::dialogs;

// Marks the record and hides the window; RunModalDialog destroys a modal dialog once its loop sees
// the mark. A second call replaces the result but does not report kEnded again.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    bool modal = false;
    bool was_ended = false;
    if (!WithDialog(hDlg, [&](DialogRecord& r) {
            modal = r.modal;
            was_ended = r.ended;
            r.ended = true;
            r.result = nResult;
        }))
        return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (modal) EnableOwnerAgain(hDlg);
    ShowWindow(hDlg, SW_HIDE);
    if (!was_ended) ReportDialog(hDlg, host::DialogEvent::kEnded);
    // Wakes the modal loop should EndDialog come from another thread.
    if (modal) PostMessageW(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM lParamInit) {
    auto tmpl = ReadProgramTemplate(lpTemplate);
    if (!tmpl.Ok()) return host::Fail(tmpl.ErrorCode(), HWND{nullptr});
    return host::Deliver(
        CreateDialogFromTemplate(*tmpl, DialogRequest{hInstance, hWndParent, lpDialogFunc, lParamInit}), nullptr);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    auto tmpl = ReadProgramTemplate(hDialogTemplate);
    // Failure is -1 here, as in RunModalDialog, because 0 can be an ordinary EndDialog result.
    if (!tmpl.Ok()) return host::Fail(tmpl.ErrorCode(), INT_PTR{-1});
    return RunModalDialog(*tmpl, DialogRequest{hInstance, hWndParent, lpDialogFunc, dwInitParam});
}
