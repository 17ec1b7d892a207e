// The status dialog shown while the server waits for a peer: the device
// accessible, a countdown on a thread of its own, the connection state the
// hooks report, an icon in the notification area, and the requester told
// how the reception ended.
#include "status_dialog.h"

#include <obapp.h>
#include <quorl.h>
#include <shellapi.h>

#include <iterator>

#include "catchbox_text.h"
#include "inbox_steps.h"
#include "private_messages.h"
#include "program_state.h"
#include "resource.h"
#include "shell_parts.h"

namespace {

// Together with the dialog's handle this names the icon to the shell, and it comes back as wParam
// of WM_TRAY_NOTIFY.
constexpr UINT kTrayIconId = 5000;

HANDLE g_countdown = nullptr;  // the countdown thread, joined before another starts or the dialog ends

void ShowControl(HWND dialog, int id, BOOL show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }

// Which of Hide Status, Cancel, Disconnect and Wait Again are shown.
void ShowButtons(HWND dialog, BOOL hide, BOOL cancel, BOOL disconnect, BOOL waitAgain) {
    ShowControl(dialog, IDOK, hide);
    ShowControl(dialog, IDCANCEL, cancel);
    ShowControl(dialog, IDC_CB_DISCONNECT, disconnect);
    ShowControl(dialog, IDC_CB_WAIT_AGAIN, waitAgain);
}

// `id`'s text becomes the format of later ticks.
void LoadStateFormat(UINT id) { CbCopy(App().stateFormat, kFormatUnits, CbString(id)); }

// The state control shows `id`'s text, kept as the format of later ticks.
void ShowState(HWND dialog, UINT id) {
    LoadStateFormat(id);
    SetDlgItemTextW(dialog, IDC_CB_STATE, App().stateFormat);
}

// Splits the time for the stored format: 125 seconds are passed as 2 and 5. The format must be
// loaded first and must take two numbers.
void ShowTime(HWND dialog, LONG seconds) {
    WCHAR text[kFormatUnits + 24];
    _snwprintf(text, std::size(text), App().stateFormat, seconds / 60, seconds % 60);
    // _snwprintf leaves out the terminator when the text fills the buffer.
    text[std::size(text) - 1] = 0;
    SetDlgItemTextW(dialog, IDC_CB_STATE, text);
}

void ShowMode(HWND dialog, UINT sharingText, UINT receiveText) {
    SetDlgItemTextW(dialog, IDC_CB_MODE,
                    CbString(App().serverMode == OBAPP_MODE_FILE_TRANSFER ? sharingText : receiveText));
}

// Setting the event wakes the thread from its one-second wait, so the join does not last until the
// next tick. The thread posts its messages and does not send them, so it cannot be stuck on the
// dialog thread that blocks here. With the handle back at null a second call returns at once;
// Cancel relies on that, as it joins here and again in EndStatus.
void JoinCountdown() {
    if (g_countdown == nullptr) return;
    SetEvent(g_hAbort);
    WaitForSingleObject(g_countdown, INFINITE);
    CloseHandle(g_countdown);
    g_countdown = nullptr;
}

void StartCountdown(HWND dialog) {
    JoinCountdown();
    // The event may still be set from the join; the new thread would then end at its first wait,
    // without a tick.
    ResetEvent(g_hAbort);
    g_countdown = CreateThread(nullptr, 0, CountdownProc, dialog, 0, nullptr);
    // The dialog stays open without a thread: no time-out comes, and the user has to end the wait.
    if (g_countdown == nullptr)
        CbBox(App().receiveWindow, CbString(IDS_CB_NO_COUNTDOWN), MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_TOPMOST);
}

// Adding and deleting use the same record, so that window and id match and the shell finds the
// icon again.
NOTIFYICONDATA TrayRecord(HWND dialog) {
    NOTIFYICONDATA data{};
    data.cbSize = sizeof(data);
    data.hWnd = dialog;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    data.hIcon = App().trayIcon;
    return data;
}

// The null check lets this run again after the icon is gone. The shell's entry is deleted before
// the icon it shows is destroyed.
void RemoveTrayIcon(HWND dialog) {
    if (App().trayIcon == nullptr) return;
    NOTIFYICONDATA data = TrayRecord(dialog);
    Shell_NotifyIcon(NIM_DELETE, &data);
    DestroyIcon(App().trayIcon);
    App().trayIcon = nullptr;
}

// The dialog's end by any way: the countdown joined, the icon gone, the
// waiting time back to its default.
void EndStatus(HWND dialog, WPARAM result) {
    // Joined first: the thread posts to this dialog, which must still exist while it runs.
    JoinCountdown();
    RemoveTrayIcon(dialog);
    NotifyRequester(result);
    App().waitSeconds = kDefaultWaitSeconds;
    EndDialog(dialog, 1);
}

// The fonts made for the open dialog's controls, deleted at its end.
constexpr int kRestyled[] = {IDC_CB_MODE, IDC_CB_DISCONNECT, IDC_CB_WAIT_AGAIN, IDOK, IDCANCEL, IDC_CB_STATE};
// Slot n belongs to the control kRestyled[n]; null means that the control kept its own font.
HFONT g_fonts[std::size(kRestyled)] = {};

// A font of the control's own face, bold or at another height.
void RestyleFont(HWND dialog, size_t slot, LONG weight, LONG height) {
    HWND control = GetDlgItem(dialog, kRestyled[slot]);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW face{};
    if (control == nullptr || font == nullptr || GetObjectW(font, sizeof(face), &face) == 0) return;
    // Zero means "keep": the buttons change weight alone, the state text height alone.
    if (weight != 0) face.lfWeight = weight;
    if (height != 0) face.lfHeight = height;
    g_fonts[slot] = CreateFontIndirectW(&face);
    // The control does not take over the font; g_fonts keeps the handle for FreeFonts.
    if (g_fonts[slot] != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[slot]), FALSE);
}

void FreeFonts() {
    for (HFONT& font : g_fonts) {
        if (font != nullptr) DeleteObject(font);
        font = nullptr;
    }
}

void OnInit(HWND dialog) {
    App().statusDialog = dialog;
    // Stops one short of the end: of the six controls, slots 0 to 4 become bold and slot 5, the
    // state text, gets its height below. That control must stay last in kRestyled.
    for (size_t slot = 0; slot + 1 < std::size(kRestyled); ++slot) RestyleFont(dialog, slot, FW_BOLD, 0);
    RestyleFont(dialog, std::size(kRestyled) - 1, 0, CbScaled(16));  // the state text
    NOTIFYICONDATA data = TrayRecord(dialog);
    Shell_NotifyIcon(NIM_ADD, &data);
    SetForegroundWindow(dialog);
    // Posted, so that WM_INITDIALOG is finished before the waiting starts. Wait Again posts the
    // same message.
    PostMessageW(dialog, WM_START_WAITING, 0, 0);
}

void OnStartWaiting(HWND dialog) {
    // A request from another program brings its own waiting time; without one waitSeconds stays as
    // it is, which after an earlier dialog is the default EndStatus put back.
    if (App().request.notifyWindow != 0) {
        App().waitSeconds = App().request.waitSeconds;
        if (App().request.showStatus == 0) ShowWindow(dialog, SW_HIDE);
    }
    // A new wait counts as a first connection again, so the next peer is greeted with the sound.
    App().peerLeft = FALSE;
    SetNoRoleSwitch();
    QrSetAccessibleMode();
    // The buttons first: whoever sees the new text sees the state whole.
    ShowButtons(dialog, TRUE, TRUE, FALSE, FALSE);
    ShowMode(dialog, IDS_CB_SHARING_ON, IDS_CB_READY_TO_RECEIVE);
    LoadStateFormat(IDS_CB_WAITING);
    ShowTime(dialog, App().waitSeconds);
    StartCountdown(dialog);
}

// Takes back what OnStartWaiting switched on, then offers Wait Again. A hidden dialog is shown
// once more. With a requester nobody has to choose: the posted Cancel ends the dialog and reports
// the reception as cancelled.
void OnExpired(HWND dialog) {
    QrResetAccessibleMode();
    ResetNoRoleSwitch();
    MessageBeep(MB_ICONQUESTION);
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetForegroundWindow(dialog);
    ShowButtons(dialog, FALSE, TRUE, FALSE, TRUE);
    ShowMode(dialog, IDS_CB_ENABLE_SHARING, IDS_CB_RECEIVE_CONTACT);
    ShowState(dialog, IDS_CB_NO_CONNECTION);
    if (App().request.notifyWindow != 0) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

void OnPeerConnected(HWND dialog) {
    // File sharing skips this and stays accessible while a peer is connected.
    if (App().serverMode != OBAPP_MODE_FILE_TRANSFER) {
        ResetNoRoleSwitch();  // one peer is served
        QrResetAccessibleMode();
    }
    // OnPeerLeft sets peerLeft, so a peer that follows another in the same wait connects silently.
    if (!App().peerLeft) sndPlaySoundW(u"\\windows\\infbeg.wav", SND_ASYNC);
    ShowButtons(dialog, TRUE, FALSE, TRUE, FALSE);
    ShowState(dialog, IDS_CB_CONNECTED);
}

// Starts no countdown: the dialog stays at this text until another peer connects or the user ends
// it.
void OnPeerLeft(HWND dialog) {
    App().peerLeft = TRUE;
    QrSetAccessibleMode();
    ShowButtons(dialog, TRUE, TRUE, FALSE, FALSE);
    ShowMode(dialog, IDS_CB_SHARING_ON, IDS_CB_READY_TO_RECEIVE);
    ShowState(dialog, IDS_CB_READY);
}

void OnCommand(HWND dialog, int id) {
    switch (id) {
        // Hides the dialog without ending it; countdown and server go on, and a tap on the tray
        // icon brings it back.
        case IDOK:
            ShowWindow(dialog, SW_HIDE);
            return;
        case IDC_CB_WAIT_AGAIN:
            PostMessageW(dialog, WM_START_WAITING, 0, 0);
            return;
        case IDCANCEL:
            // The countdown stops before the settings go back, so no new tick is posted during the
            // clean-up.
            JoinCountdown();
            ResetNoRoleSwitch();
            QrResetAccessibleMode();
            EndStatus(dialog, RECEIVE_RESULT_CANCELLED);
            return;
        case IDC_CB_DISCONNECT:
            // The server is stopped before the requester hears of the end.
            if (App().serverRunning) StopServer();
            EndStatus(dialog, RECEIVE_RESULT_CANCELLED);
            return;
        default:
            return;
    }
}

}  // namespace

// Reads waitSeconds once, so a later change does not touch a running countdown. A start value of 3
// posts 2, 1 and 0, a second apart, and the thread ends after the 0.
DWORD WINAPI CountdownProc(LPVOID parameter) {
    HWND dialog = static_cast<HWND>(parameter);
    LONG seconds = App().waitSeconds;
    if (seconds < 1) return 0;  // no time-out: the dialog waits for the user
    // The wait is clock and stop signal in one: a time-out is a tick, the event ends the loop.
    while (WaitForSingleObject(g_hAbort, 1000) != WAIT_OBJECT_0) {
        // Ends without a tick, so the connected text is not overwritten by a time.
        if (App().peerConnected) return 0;
        --seconds;
        PostMessageW(dialog, WM_COUNTDOWN_TICK, 0, seconds);
        // Keeps the device from suspending for idleness while it counts.
        SystemIdleTimerReset();
        if (seconds <= 0) return 0;
    }
    return 0;
}

BOOL CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInit(dialog);
            return TRUE;
        case WM_START_WAITING:
            OnStartWaiting(dialog);
            return TRUE;
        case WM_COUNTDOWN_TICK:
            // The 0 is not shown as a time; it becomes the expiry.
            if (static_cast<LONG>(lParam) < 1) {
                PostMessageW(dialog, WM_COUNTDOWN_EXPIRED, 0, 0);
            } else {
                ShowTime(dialog, static_cast<LONG>(lParam));
            }
            return TRUE;
        case WM_COUNTDOWN_EXPIRED:
            OnExpired(dialog);
            return TRUE;
        case WM_PEER_CONNECTED:
            OnPeerConnected(dialog);
            return TRUE;
        case WM_FTP_PEER_LEFT:
            OnPeerLeft(dialog);
            return TRUE;
        case WM_TRAY_NOTIFY:
            // The shell passes the icon's id in wParam and the mouse message in lParam.
            if (wParam == kTrayIconId && lParam == WM_LBUTTONDOWN) {
                ShowWindow(dialog, SW_SHOW);
                SetForegroundWindow(dialog);
            }
            return TRUE;
        case WM_COMMAND:
            OnCommand(dialog, LOWORD(wParam));
            return TRUE;
        case WM_CLOSE:
            // Unlike Cancel, a close reports what the reception brought: an object or nothing.
            EndStatus(dialog, App().objectReceived ? RECEIVE_RESULT_OBJECT : RECEIVE_RESULT_NOTHING);
            return TRUE;
        case WM_DESTROY:
            FreeFonts();
            return FALSE;
        default:
            return FALSE;
    }
}
