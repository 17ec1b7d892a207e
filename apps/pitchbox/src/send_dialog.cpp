// The send dialog: each step of the flow runs from the dialog's own message
// loop, which also serves the OBEX library's window.
#include <obapp.h>

#include "card_animation.h"
#include "contact_card.h"
#include "pitchbox_ids.h"
#include "send_flow.h"
#include "send_state.h"

namespace pitchbox {
namespace {

// Whether a starter began its operation; its end is then reported.
bool Started(ObexStatus status) {
    const bool started = status == OBRES_PENDING || status == OBRES_SUCCESS;
    State().busy = started;
    return started;
}

// The contact behind the next object identifier; null when the store no
// longer holds it (deleted since it was selected).
IContact* ContactAt(UINT index) {
    SendState& state = State();
    const LONG oid = static_cast<LONG>(reinterpret_cast<ULONG_PTR>(state.items[index]));
    IDispatch* item = nullptr;
    if (state.app == nullptr || FAILED(state.app->GetItemFromOid(oid, &item)) || item == nullptr) return nullptr;
    IContact* contact = nullptr;
    if (FAILED(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)))) contact = nullptr;
    item->Release();
    return contact;
}

void LogSkippedContact() {
    HWND log = GetDlgItem(State().dialog, IDC_SEND_LOG);
    WCHAR text[260];
    if (log == nullptr || LoadStringW(State().instance, IDS_CONTACT_SKIPPED, text, 260) == 0) return;
    const LRESULT index = SendMessageW(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(log, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
}

// Writes and pushes the next contact that can be read. A contact that
// cannot be read is skipped (the log says so); when none is left the flow
// disconnects.
void SendNextContact() {
    SendState& state = State();
    if (state.error) {  // cancelled since the last PUT ended
        PostStep(WM_SEND_TP_DISCONNECT);
        return;
    }
    while (state.next < state.count) {
        IContact* contact = ContactAt(state.next++);
        if (contact == nullptr) {
            LogSkippedContact();
            continue;
        }
        PutContactInVcfFile(contact, state.cardPath);
        contact->Release();
        const BOOL errorBefore = state.error;
        const ObexStatus status = OBAPP_StartPut(0, 0, CardFileName(state.cardPath), TEXT("Windows"), 0);
        if (Started(status)) return;
        // A refusal the reports already answered (the card could not be
        // opened) has shown its box and begun the disconnect.
        if (!errorBefore && state.error) return;
        DropCard();
        ShowAlert(0, IDS_NO_PEER);
        state.error = TRUE;
        state.flow = kDisconnectSent;
        PostStep(WM_SEND_OBEX_DISCONNECT);
        return;
    }
    state.flow = kDisconnectSent;
    PostStep(WM_SEND_OBEX_DISCONNECT);
}

void StartTransport(HWND dialog, const ObexTpTarget* target) {
    StartCardAnimation(dialog);
    // Set before the connect, which reports at once.
    State().transportSession = State().session;
    if (Started(OBAPP_TpConnect(target))) return;
    // A connect that cannot start reports nothing more: without this the
    // dialog would wait for ever.
    State().transportSession = 0;
    if (!State().ended) CannotReachPeer();
}

void Connect() {
    if (Started(OBAPP_Connect())) return;
    ShowAlert(0, IDS_NO_PEER);
    State().error = TRUE;
    PostStep(WM_SEND_TP_DISCONNECT);
}

void Disconnect() {
    if (!Started(OBAPP_Disconnect())) PostStep(WM_SEND_TP_DISCONNECT);
}

void DisconnectTransport() {
    if (Started(OBAPP_TpDisconnect())) return;
    // Nothing more will be reported when the transport is gone already.
    State().transportSession = 0;
    EndSend();
}

// Cancel aborts the running operation and the flow then ends the transport
// instead of going on; with nothing running it ends the transport at once.
void Cancel() {
    State().error = TRUE;
    OBAPP_ClientAbort();
    if (!State().busy) PostStep(WM_SEND_TP_DISCONNECT);
}

}  // namespace

BOOL CALLBACK SendDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_SEND_OBEX_CONNECT && message <= WM_SEND_TP_DISCONNECT) {
        // A step an earlier run posted is not this run's to take.
        if (wParam != State().session) return TRUE;
        // The step runs after the report that posted it has returned, when
        // the layer has let go of the card it sent.
        DropCard();
    }
    switch (message) {
        case WM_INITDIALOG:
            State().dialog = dialog;
            PostMessageW(dialog, WM_SEND_START, State().session, lParam);
            return TRUE;
        case WM_SEND_START:
            StartTransport(dialog, reinterpret_cast<const ObexTpTarget*>(lParam));
            return TRUE;
        case WM_SEND_OBEX_CONNECT:
            Connect();
            return TRUE;
        case WM_SEND_NEXT_CONTACT:
            SendNextContact();
            return TRUE;
        case WM_SEND_OBEX_DISCONNECT:
            Disconnect();
            return TRUE;
        case WM_SEND_TP_DISCONNECT:
            DisconnectTransport();
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) != IDC_SEND_CANCEL) return FALSE;
            Cancel();
            return TRUE;
        case WM_CLOSE:
            // Closed while the transport is up or coming up: the run ends
            // it as a cancel does, and the dialog ends once the layer says
            // the link is gone. Ending at once would leave the link to
            // report into the next run.
            if (OwnsTransport()) {
                Cancel();
            } else {
                EndSend();
            }
            return TRUE;
        case WM_DESTROY:
            StopCardAnimation();
            State().dialog = nullptr;
            return TRUE;
        default:
            return FALSE;
    }
}

void PostStep(UINT step) {
    if (State().dialog != nullptr) PostMessageW(State().dialog, step, State().session, 0);
}

void EndSend() {
    SendState& state = State();
    if (state.dialog == nullptr || state.ended) return;
    state.ended = TRUE;
    EndDialog(state.dialog, 0);
}

}  // namespace pitchbox
