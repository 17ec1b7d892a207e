// The push (CONNECT, PUT, DISCONNECT) and the business-card exchange
// (CONNECT, PUT of the owner's card, GET of the peer's, DISCONNECT) on the
// client layer, each ending with the transport's disconnection.
#include "flows.h"

#include "obapp.h"
#include "program_state.h"

namespace {

constexpr WCHAR kVCardType[] = u"text/x-vCard";

ObexAppRecord* Record() { return &OBAPP_Client.record; }

void Report(const WCHAR* format) { App_Report(OBAPP_CLIENT_REPORT, format); }

void DisconnectTransport() {
    OBAPP_Client.state = OBCS_TP_DISCONNECTING;
    OBEX_ClientTpDisconnect(Record());
}

// Lets go of the running operation's entry once: a GET that did not finish
// leaves no partial file; a finished GET goes to the program.
void ReleaseEntry(bool received) {
    ObjectStoreEntry* entry = OBAPP_Client.currentEntry;
    if (entry == nullptr) return;
    if (OBAPP_Client.state == OBCS_GET && !received) {
        OBSTORE_EraseEntry(&OBAPP_Client.currentEntry, FALSE);
        return;
    }
    const BYTE result = OBSTORE_FinishEntry(&OBAPP_Client.currentEntry);
    if (result == OBRSP_SUCCESS && OBAPP_Client.state == OBCS_GET) App_HandleObjectReceived(entry);
}

void StartFlow(ObexEventCallback handler, const WCHAR* name, const WCHAR* folder, const ObexTpTarget* target,
               const WCHAR* reportFormat) {
    OBAPP_Client.operationHandler = handler;
    OBAPP_Client.objectName = name;
    OBAPP_Client.objectFolder = folder;
    OBAPP_Client.putRepeat = 0;
    OBAPP_Client.useConnectionId = 0;
    OBAPP_Client.state = OBCS_TP_CONNECTING;
    const ObexStatus status = OBEX_ClientTpConnect(Record(), target);
    if (status == OBRES_SUCCESS) handler(Record(), OBCE_TRANSPORT_UP);
    App_Report(OBAPP_CLIENT_REPORT, reportFormat, OBAPP_StatusName(status));
    // No transport event follows a connect that did not start: the peer
    // cannot be reached, and the user is told so.
    if (status != OBRES_SUCCESS && status != OBRES_PENDING && OBAPP_Client.state == OBCS_TP_CONNECTING)
        handler(Record(), OBCE_TRANSPORT_FAILED);
}

// The request of the step; when it did not start, the flow ends.
void CheckStarted(ObexStatus status) {
    if (status == OBRES_PENDING) return;
    App_Report(OBAPP_CLIENT_REPORT, u"Operation failed to start, \"%s\".", OBAPP_StatusName(status));
    if (OBAPP_Client.state == OBCS_PUT || OBAPP_Client.state == OBCS_DISCONNECT) DisconnectTransport();
}

void PushComplete() {
    App_ClearClientProgress();
    switch (OBAPP_Client.state) {
        case OBCS_CONNECT:
            Report(u"OBEX Connect complete.");
            OBAPP_Client.state = OBCS_PUT;
            CheckStarted(OBAPP_PutRequest());
            break;
        case OBCS_PUT:
            ReleaseEntry(true);
            Report(u"OBEX Put complete.");
            OBAPP_Client.state = OBCS_DISCONNECT;
            CheckStarted(OBEX_ClientSendRequest(Record(), OBOP_DISCONNECT, nullptr, 0));
            break;
        case OBCS_DISCONNECT:
            Report(u"OBEX Disconnect complete.");
            DisconnectTransport();
            break;
        default:
            break;
    }
}

void PushAborted() {
    const BYTE reason = OBEX_ClientGetAbortReason(Record());
    App_Report(OBAPP_CLIENT_REPORT, u"Client:Op aborted, \"%s\".", OBAPP_AbortReasonName());
    ReleaseEntry(false);
    if (reason == OBREASON_LINK_DISCONNECTED) {
        // The transport's end follows and closes the program: a transfer
        // cut off is a failure, never a normal end.
        DWORD& exitCode = App().exitCode;
        if (exitCode == kExitDone) exitCode = kExitDisconnected;
        return;
    }
    DisconnectTransport();
}

void TransportGone() {
    Report(OBAPP_Client.state == OBCS_TP_CONNECTING ? u"Unable to connect to OBEX server."
                                                    : u"Transport disconnected.");
    ReleaseEntry(false);
    App_ClearClientProgress();
    OBAPP_Client.state = OBCS_IDLE;
    App().connected = FALSE;
}

void ExchangeComplete() {
    Report(u"LcClExHnd gets OBCE_COMPLETE");
    App_ClearClientProgress();
    ObexStatus status = OBRES_PENDING;
    if (OBAPP_Client.state == OBCS_PUT) {
        // The owner's card went out: the peer's own card is asked for.
        Report(u"OBEX Put complete.");
        ReleaseEntry(true);
        OBAPP_Client.state = OBCS_GET;
        OBAPP_Client.objectName = u"";
        status = OBAPP_GetRequest(kVCardType, FALSE);
    } else if (OBAPP_Client.state == OBCS_GET) {
        Report(u"OBEX Get complete.");
        // A GET the user cancelled ends complete too: what came is partial.
        ReleaseEntry(OBEX_ClientGetAbortReason(Record()) != OBREASON_USER_ABORTED);
        OBAPP_Client.state = OBCS_DISCONNECT;
        status = OBEX_ClientSendRequest(Record(), OBOP_DISCONNECT, nullptr, 0);
    } else {
        LcClPushHnd(Record(), OBCE_COMPLETE);
        return;
    }
    if (status != OBRES_PENDING) {
        App_Report(OBAPP_CLIENT_REPORT, u"Operation failed to start, \"%s\".", OBAPP_StatusName(status));
        DisconnectTransport();
    }
}

}  // namespace

void LcStartPush(const WCHAR* name, const WCHAR* folder, const ObexTpTarget* target) {
    StartFlow(LcClPushHnd, name, folder, target, OBAPP_LoadString(IDS_OBAPP_TP_CONNECT_RETURNED));
}

void LcStartExchange(const WCHAR* name, const WCHAR* folder, const ObexTpTarget* target) {
    StartFlow(LcClExHnd, name, folder, target, u"Transport Connect: \"%s\".");
}

void LcClPushHnd(ObexAppRecord* record, BYTE event) {
    switch (event) {
        case OBCE_TRANSPORT_UP:
            OBAPP_Client.state = OBCS_CONNECT;
            CheckStarted(OBEX_ClientSendRequest(Record(), OBOP_CONNECT, nullptr, 0));
            break;
        case OBCE_TRANSPORT_DOWN:
        case OBCE_TRANSPORT_FAILED:
            TransportGone();
            break;
        case OBCE_COMPLETE:
            PushComplete();
            break;
        case OBCE_OP_ABORTED:
            PushAborted();
            break;
        case OBCE_HEADER_IN:
            OBAPP_ClientHandler(record, event);  // a GET's Length becomes its entry's object length
            break;
        default:
            App_Report(OBAPP_CLIENT_REPORT, u"Event %d ignored.", static_cast<int>(event));
            break;
    }
}

void LcClExHnd(ObexAppRecord* record, BYTE event) {
    if (event == OBCE_COMPLETE) {
        ExchangeComplete();
        return;
    }
    if (event == OBCE_OP_ABORTED && OBAPP_Client.state == OBCS_GET &&
        wcscmp(OBAPP_AbortReasonName(), u"Object Not Found") == 0) {
        Report(u"Client: no Biz Pull support.");
        ReleaseEntry(false);
        if (OBEX_ClientGetAbortReason(Record()) != OBREASON_LINK_DISCONNECTED) DisconnectTransport();
        return;
    }
    App_Report(OBAPP_CLIENT_REPORT, u"LcClExHnd passes on %d...", static_cast<int>(event));
    LcClPushHnd(record, event);
}
