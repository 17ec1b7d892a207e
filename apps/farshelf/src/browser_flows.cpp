// The browser's flows on the client layer: connect with the folder-browsing
// target and list the root; set path, put and remote delete each followed by
// a new listing; get into the current local folder; disconnect. A request
// that does not start ends its Working dialog at once, with the cancel flag
// set so that multi-item loops stop.
#include "browser_flows.h"

#include "hooks.h"
#include "obapp.h"
#include "program_state.h"
#include "resource.h"

namespace {

// Each entry function fills the shared OBAPP_Client with a handler, a state and the request's
// data, starts one request and returns. The rest runs in the handler, which compares the event
// with the state to see which step has ended. Connect, set path, put and delete then go through
// ListingStep, which moves the state to OBCS_GET but keeps the handler. The listing's own
// completion therefore no longer matches and falls through to OBAPP_ClientHandler. Since all flows
// share this one client record, a new one must not be started while another is running.
constexpr WCHAR kListingType[] = u"x-obex/folder-listing";

ObexAppRecord* Record() { return &OBAPP_Client.record; }

void Report(UINT id, ObexStatus status) {
    App_Report(OBAPP_CLIENT_REPORT, OBAPP_LoadString(id), OBAPP_StatusName(status));
}

// Nothing runs that would end the open dialog: end it here.
void StartFailed() {
    // The close is posted, not sent, so the dialog handles it from its message loop after the
    // current call has returned. Without a Working dialog only the flag is set.
    App().cancelFlag = TRUE;
    if (App().working != nullptr) PostMessageW(App().working, WM_CLOSE, 0, 0);
}

// Only OBRES_PENDING counts as started. Any other status, even OBRES_SUCCESS, means no later event
// is expected to end the dialog, so it is ended here.
void CheckStarted(ObexStatus status, UINT reportId) {
    Report(reportId, status);
    if (status != OBRES_PENDING) StartFailed();
}

// The state changes before the call, so that an event of the disconnect is not taken for one of
// the earlier step.
void DisconnectTransport() {
    OBAPP_Client.state = OBCS_TP_DISCONNECTING;
    OBEX_ClientTpDisconnect(Record());
}

void UseConnectionId(DWORD connectionId) {
    OBAPP_Client.useConnectionId = 1;
    OBAPP_Client.connectionId = connectionId;
}

// The listing that follows every completed step.
void ListingStep() {
    // After a put, for example, the state goes from OBCS_PUT to OBCS_GET, so the next
    // OBCE_COMPLETE fails the put handler's test and does not start a second listing.
    OBAPP_Client.state = OBCS_GET;
    // Replaces the name that a put or delete left in the shared record.
    OBAPP_Client.objectName = u"";
    const ObexStatus status = OBAPP_GetRequest(kListingType, FALSE);
    if (status == OBRES_PENDING) return;
    Report(IDS_OBAPP_START_FAILED, status);
    StartFailed();
    // A listing that cannot start within a flow also drops the transport, whereas BrowserList
    // leaves it up.
    DisconnectTransport();
}

void BrowserConnectHandler(ObexAppRecord* record, BYTE event) {
    App_Report(OBAPP_CLIENT_REPORT, u"Handler processing %d...", static_cast<int>(event));
    switch (event) {
        case OBCE_TRANSPORT_UP: {
            OBAPP_Client.state = OBCS_CONNECT;
            // The Target header has to be in the record before the connect request is sent, since
            // it tells the peer which service is wanted.
            if (OBEXH_BuildByteSeq(Record(), OBHI_TARGET, FolderBrowsingUuid, sizeof(FolderBrowsingUuid)) == 0)
                MessageBoxW(nullptr, u"Could not build Target Header", nullptr, MB_ICONHAND);
            const ObexStatus status = OBEX_ClientSendRequest(Record(), OBOP_CONNECT, nullptr, 0);
            Report(IDS_OBAPP_CONNECT_RETURNED, status);
            ShowConnectedState();
            if (status != OBRES_PENDING) {
                Report(IDS_OBAPP_START_FAILED, status);
                DisconnectTransport();
            }
            return;
        }
        case OBCE_HEADER_IN:
            if (OBEXH_GetHeaderType(record) == OBHI_CONNECTION_ID) {
                // The id is kept twice: in the client record for the requests of this flow, the
                // first listing included, and through StoreConnectionId for later calls, which are
                // handed an id as a parameter.
                const DWORD value = OBEXH_GetHeader4Byte(record);
                UseConnectionId(value);
                StoreConnectionId(value);
            }
            return;
        case OBCE_COMPLETE:
            // Only the completion of the connect request starts the listing. That of the listing
            // itself arrives in state OBCS_GET and goes on to OBAPP_ClientHandler.
            if (OBAPP_Client.state != OBCS_CONNECT) break;
            App_ClearClientProgress();
            App_Report(OBAPP_CLIENT_REPORT, OBAPP_LoadString(IDS_OBAPP_CONNECT_COMPLETE));
            // The first listing carries the Connection Id only when the peer gave one.
            ListingStep();
            return;
        default:
            break;
    }
    OBAPP_ClientHandler(record, event);
}

void BrowserSetPathHandler(ObexAppRecord* record, BYTE event) {
    if (event == OBCE_COMPLETE && OBAPP_Client.state == OBCS_SETPATH) {
        App_ClearClientProgress();
        App_Report(OBAPP_CLIENT_REPORT, OBAPP_LoadString(IDS_OBAPP_SETPATH_COMPLETE));
        App().setPathFailed = FALSE;
        ListingStep();
        return;
    }
    OBAPP_ClientHandler(record, event);
}

void BrowserPutHandler(ObexAppRecord* record, BYTE event) {
    if (event == OBCE_COMPLETE && OBAPP_Client.state == OBCS_PUT) {
        App_ClearClientProgress();
        App_Report(OBAPP_CLIENT_REPORT, OBAPP_LoadString(IDS_OBAPP_PUT_COMPLETE));
        // The entry of the put is finished before the new listing starts, and only if there is
        // one.
        if (OBAPP_Client.currentEntry != nullptr) OBSTORE_FinishEntry(&OBAPP_Client.currentEntry);
        ListingStep();
        return;
    }
    OBAPP_ClientHandler(record, event);
}

// Differs from the put handler in its state and in having no local entry to finish.
void BrowserPutDeleteHandler(ObexAppRecord* record, BYTE event) {
    if (event == OBCE_COMPLETE && OBAPP_Client.state == OBCS_PUT_DELETE) {
        App_ClearClientProgress();
        App_Report(OBAPP_CLIENT_REPORT, OBAPP_LoadString(IDS_OBAPP_PUT_COMPLETE));
        ListingStep();
        return;
    }
    OBAPP_ClientHandler(record, event);
}

// Disconnecting takes two steps, first the OBEX session and then the transport. An aborted session
// disconnect still goes on to the transport, and events after that belong to OBAPP_ClientHandler
// because the state has changed.
void BrowserDisconnectHandler(ObexAppRecord* record, BYTE event) {
    if (OBAPP_Client.state == OBCS_DISCONNECT && event == OBCE_COMPLETE) {
        App_Report(OBAPP_CLIENT_REPORT, OBAPP_LoadString(IDS_OBAPP_DISCONNECT_COMPLETE));
        DisconnectTransport();
        return;
    }
    if (OBAPP_Client.state == OBCS_DISCONNECT && event == OBCE_OP_ABORTED) {
        App_Report(OBAPP_CLIENT_REPORT, OBAPP_LoadString(IDS_OBAPP_DISCONNECT_ABORTED), OBAPP_AbortReasonName());
        OBAPP_Client.state = OBCS_TP_DISCONNECTING;
        const ObexStatus status = OBEX_ClientTpDisconnect(Record());
        Report(IDS_OBAPP_TP_DISCONNECT_RETURNED, status);
        if (status != OBRES_PENDING) {
            Report(IDS_OBAPP_START_FAILED, status);
            OBEX_ClientTpDisconnect(Record());
            StartFailed();
        }
        return;
    }
    OBAPP_ClientHandler(record, event);
}

}  // namespace

void BrowserConnect(const ObexTpTarget* target) {
    OBAPP_Client.operationHandler = BrowserConnectHandler;
    OBAPP_Client.state = OBCS_TP_CONNECTING;
    // An id from an earlier session must not go into this one; the handler sets a new one if the
    // peer sends it.
    OBAPP_Client.useConnectionId = 0;
    OBAPP_Client.connectionId = 0;
    const ObexStatus status = OBEX_ClientTpConnect(Record(), target);
    // When the transport connects at once, the handler is called directly with the event that
    // would otherwise come later. With OBRES_PENDING the flow waits for that event, and any other
    // status ends it.
    if (status == OBRES_SUCCESS) BrowserConnectHandler(Record(), OBCE_TRANSPORT_UP);
    Report(IDS_OBAPP_TP_CONNECT_RETURNED, status);
    if (status != OBRES_SUCCESS && status != OBRES_PENDING) StartFailed();
}

void BrowserList(DWORD connectionId) {
    // No step follows a plain listing, so the general handler is enough.
    OBAPP_Client.operationHandler = OBAPP_ClientHandler;
    OBAPP_Client.state = OBCS_GET;
    OBAPP_Client.objectName = u"";
    UseConnectionId(connectionId);
    const ObexStatus status = OBAPP_GetRequest(kListingType, FALSE);
    if (status == OBRES_PENDING) App_ClearClientProgress();
    CheckStarted(status, IDS_OBAPP_GET_RETURNED);
}

void BrowserSetPath(DWORD connectionId, const WCHAR* name, BOOL create) {
    OBAPP_Client.operationHandler = BrowserSetPathHandler;
    OBAPP_Client.setPathText = name;
    OBAPP_Client.state = OBCS_SETPATH;
    UseConnectionId(connectionId);
    App().setPathFailed = TRUE;  // until the peer completes it
    // Going up never asks for a folder to be created. The second argument below is FALSE only for
    // a name other than ".." with create set: "Docs" with TRUE gives FALSE, ".." with TRUE gives
    // TRUE.
    const BOOL up = wcscmp(name, u"..") == 0;
    CheckStarted(OBAPP_SetPathRequest(FALSE, up || !create), IDS_OBAPP_SETPATH_RETURNED);
}

void BrowserPut(DWORD connectionId, const WCHAR* name, const WCHAR* folder) {
    OBAPP_Client.operationHandler = BrowserPutHandler;
    OBAPP_Client.objectName = name;
    // An empty folder stands for the root. The pointer itself must not be null, as its first
    // character is read.
    OBAPP_Client.objectFolder = folder[0] != 0 ? folder : u"\\";
    OBAPP_Client.state = OBCS_PUT;
    UseConnectionId(connectionId);
    OBAPP_Client.putRepeat = 0;
    const ObexStatus status = OBAPP_PutRequest();
    if (status == OBRES_PENDING) App_ClearClientProgress();
    CheckStarted(status, IDS_OBAPP_PUT_RETURNED);
}

void BrowserPutDelete(DWORD connectionId, const WCHAR* name, const WCHAR* folder) {
    OBAPP_Client.operationHandler = BrowserPutDeleteHandler;
    OBAPP_Client.objectName = name;
    OBAPP_Client.objectFolder = folder[0] != 0 ? folder : u"\\";
    OBAPP_Client.state = OBCS_PUT_DELETE;
    UseConnectionId(connectionId);
    OBAPP_Client.putRepeat = 0;
    const ObexStatus status = OBAPP_PutDeleteRequest();
    if (status == OBRES_PENDING) App_ClearClientProgress();
    CheckStarted(status, IDS_OBAPP_PUT_RETURNED);
}

// Takes no connection id, so the request runs with whatever the last flow left in the client
// record. The file goes into the given local folder, and no new listing follows.
void BrowserGetFile(const WCHAR* name, const WCHAR* folder) {
    OBAPP_Client.operationHandler = OBAPP_ClientHandler;
    OBAPP_Client.objectName = name;
    OBAPP_Client.state = OBCS_GET;
    const ObexStatus status = OBAPP_GetIntoFolderRequest(nullptr, TRUE, folder[0] != 0 ? folder : u"\\");
    if (status == OBRES_PENDING) App_ClearClientProgress();
    CheckStarted(status, IDS_OBAPP_GET_RETURNED);
}

void BrowserDisconnect(DWORD use, DWORD connectionId) {
    OBAPP_Client.operationHandler = BrowserDisconnectHandler;
    OBAPP_Client.state = OBCS_DISCONNECT;
    OBAPP_Client.useConnectionId = use;
    OBAPP_Client.connectionId = connectionId;
    // The header is built before the request so that it goes out with it, and is left out when use
    // is zero.
    if (use) OBEXH_Build4Byte(Record(), OBHI_CONNECTION_ID, connectionId);
    const ObexStatus status = OBEX_ClientSendRequest(Record(), OBOP_DISCONNECT, nullptr, 0);
    Report(IDS_OBAPP_DISCONNECT_RETURNED, status);
    if (status != OBRES_PENDING) {
        // With no request running, BrowserDisconnectHandler will not be called to take the
        // transport down, so that is done here.
        StartFailed();
        DisconnectTransport();
    }
}
