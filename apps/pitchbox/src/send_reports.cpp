// The client layer's reports drive the send flow: each is logged in the
// dialog, and the texts below move the flow on or end it.
#include <obapp.h>
#include <stdarg.h>

#include <iterator>

#include "pitchbox_ids.h"
#include "send_flow.h"
#include "send_state.h"

namespace pitchbox {
namespace {

constexpr size_t kReportUnits = 512;

struct Refusal {
    const WCHAR* report;
    UINT caption;
    UINT text;
};

constexpr Refusal kRefusals[] = {
    {TEXT("OBSTORE_Open Failed!"), IDS_OPEN_FAILED_CAPTION, IDS_OPEN_FAILED},
    {TEXT("Client:Op aborted, \"Conflict\"."), IDS_CONFLICT_CAPTION, IDS_CONFLICT},
    {TEXT("Client:Op aborted, \"Unauthorized Operation\"."), IDS_UNAUTHORIZED_CAPTION, IDS_UNAUTHORIZED},
    {TEXT("Client:Op aborted, \"Not Acceptable\"."), IDS_NOT_ACCEPTABLE_CAPTION, IDS_NOT_ACCEPTABLE},
    {TEXT("Client:Op aborted, \"Operation Forbidden\"."), IDS_FORBIDDEN_CAPTION, IDS_FORBIDDEN},
    {TEXT("Client:Op aborted, \"Service Unavailable\"."), IDS_UNAVAILABLE_CAPTION, IDS_UNAVAILABLE},
    {TEXT("OBEX Connect returned \"Other\"."), IDS_CONNECT_REFUSED_CAPTION, IDS_CONNECT_REFUSED},
    {TEXT("OBEX Connect returned \"Status Busy\"."), IDS_BUSY_CAPTION, IDS_BUSY},
    {TEXT("Client:Op aborted, \"Object Not Found\"."), IDS_NOT_FOUND_CAPTION, IDS_NOT_FOUND},
    {TEXT("Client:Op aborted, \"Other\"."), IDS_REFUSED_CAPTION, IDS_REFUSED},
};

constexpr WCHAR kEstablished[] = TEXT("Transport connection established.");
constexpr WCHAR kComplete[] = TEXT("Current operation complete.");
constexpr WCHAR kDisconnected[] = TEXT("Transport Layer connection disconnected.");
constexpr WCHAR kUnableToConnect[] = TEXT("Unable to connect to OBEX server.");
// Every abort report begins so; those not in the table end the operation too.
constexpr WCHAR kAbortedPrefix[] = TEXT("Client:Op aborted, ");
constexpr WCHAR kUserAborted[] = TEXT("Client:Op aborted, \"User Aborted\".");
constexpr WCHAR kLinkLost[] = TEXT("Client:Op aborted, \"Transport Link Disconnected\".");

void LogReport(const WCHAR* text) {
    HWND dialog = State().dialog;
    HWND log = GetDlgItem(dialog, IDC_SEND_LOG);
    if (log != nullptr) {
        const LRESULT index = SendMessageW(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageW(log, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    }
    SetDlgItemTextW(dialog, IDC_SEND_STATUS, text);
}

const Refusal* FindRefusal(const WCHAR* text) {
    for (const Refusal& refusal : kRefusals)
        if (wcscmp(text, refusal.report) == 0) return &refusal;
    return nullptr;
}

// The flow's answer to one report.
void Answer(const WCHAR* text) {
    SendState& state = State();
    if (wcscmp(text, kEstablished) == 0) {
        state.busy = FALSE;
        state.flow = kConnectSent;
        // Cancelled while the transport came up: it goes down again.
        PostStep(state.error ? WM_SEND_TP_DISCONNECT : WM_SEND_OBEX_CONNECT);
    } else if (wcscmp(text, kComplete) == 0) {
        state.busy = FALSE;
        CompletionStep();
    } else if (wcscmp(text, kDisconnected) == 0) {
        state.transportSession = 0;  // the link is gone: the close ends the dialog
        SendMessageW(state.dialog, WM_CLOSE, 0, 0);
    } else if (wcscmp(text, kUnableToConnect) == 0) {
        state.busy = FALSE;
        ShowAlert(0, IDS_NO_PEER);
        PostStep(WM_SEND_OBEX_DISCONNECT);
        state.error = TRUE;
    } else if (const Refusal* refusal = FindRefusal(text)) {
        state.busy = FALSE;
        ErrorStep(refusal->caption, refusal->text);
    } else if (wcsncmp(text, kAbortedPrefix, std::size(kAbortedPrefix) - 1) == 0) {
        // Aborted for another reason (the user, the link, a local error):
        // the flow cannot go on. A user's abort needs no box; a lost link
        // ends the dialog by itself once it is told.
        state.busy = FALSE;
        state.error = TRUE;
        if (wcscmp(text, kUserAborted) == 0) {
            DropCard();
            PostStep(WM_SEND_TP_DISCONNECT);
        } else if (wcscmp(text, kLinkLost) == 0) {
            ShowAlert(0, IDS_NO_PEER);
        } else {
            ErrorStep(IDS_REFUSED_CAPTION, IDS_REFUSED);
        }
    }
}

}  // namespace

const WCHAR kBoxCaption[] = TEXT("Norvane OBEX");

void ShowAlert(UINT captionId, UINT textId) {
    HINSTANCE instance = State().instance;
    WCHAR caption[260] = {}, text[260] = {};
    if (captionId == 0 || LoadStringW(instance, captionId, caption, 260) == 0) wcscpy(caption, kBoxCaption);
    LoadStringW(instance, textId, text, 260);
    MessageBoxW(nullptr, text, caption, kAlertFlags);
}

void CannotReachPeer() {
    State().busy = FALSE;
    ShowAlert(0, IDS_NO_PEER);
    EndSend();
}

void DropCard() {
    WCHAR* path = State().cardPath;
    if (path[0] == 0) return;
    // The layer closes the file only after it has reported the operation's
    // end: a card still open stays named here for the next step to delete.
    if (DeleteFileW(path) || GetLastError() == ERROR_FILE_NOT_FOUND) path[0] = 0;
}

void CompletionStep() {
    SendState& state = State();
    if (state.error) {
        DropCard();
        PostStep(WM_SEND_TP_DISCONNECT);
        return;
    }
    switch (state.flow) {
        case kConnectSent:
            state.flow = kPutRunning;
            PostStep(WM_SEND_NEXT_CONTACT);
            break;
        case kPutRunning:
            DropCard();
            if (state.next < state.count) {
                PostStep(WM_SEND_NEXT_CONTACT);
            } else {
                state.flow = kDisconnectSent;
                PostStep(WM_SEND_OBEX_DISCONNECT);
            }
            break;
        case kDisconnectSent:
            DropCard();
            state.flow = kDone;
            PostStep(WM_SEND_TP_DISCONNECT);
            break;
        case kDone:
            break;
    }
}

void ErrorStep(UINT captionId, UINT textId) {
    SendState& state = State();
    ShowAlert(captionId, textId);
    if (state.flow == kPutRunning) {
        // The refused contact's card does not stay behind in \Windows.
        DropCard();
        state.flow = kDisconnectSent;
        PostStep(WM_SEND_OBEX_DISCONNECT);
        state.error = TRUE;
        return;
    }
    WCHAR text[64];
    wsprintfW(text, TEXT("Got an error on transfer state %d"), static_cast<int>(state.flow));
    MessageBoxW(nullptr, text, kBoxCaption, kAlertFlags);
    // Nothing else would end the run: the transport goes down.
    state.error = TRUE;
    PostStep(WM_SEND_TP_DISCONNECT);
}

}  // namespace pitchbox

extern "C" void App_Report(BYTE kind, const WCHAR* format, ...) {
    if (kind == OBAPP_SERVER_REPORT) {
        MessageBoxW(nullptr, TEXT("AppReport() received server message"), nullptr, 0);
        return;
    }
    WCHAR text[pitchbox::kReportUnits];
    va_list arguments;
    va_start(arguments, format);
    _vsnwprintf(text, pitchbox::kReportUnits - 1, format, arguments);
    va_end(arguments);
    text[pitchbox::kReportUnits - 1] = 0;
    // Reports outside a send (the layer's set-up and close) have no dialog
    // to go to; those of an earlier run's link are not this run's.
    if (!pitchbox::OwnsTransport()) return;
    pitchbox::LogReport(text);
    pitchbox::Answer(text);
}
