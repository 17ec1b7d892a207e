// The client layer's set-up, starters and common event handler.
#include "app_text.h"
#include "client_entry.h"
#include "obapp.h"

using obapp::Text;

namespace {

ObexAppRecord* Record() { return &OBAPP_Client.record; }

// Taken as a transport loss like the library's two (a code of the set the
// library does not raise itself).
constexpr BYTE kTransportEventSix = 6;

void Report(const WCHAR* format, ObexStatus status) {
    App_Report(OBAPP_CLIENT_REPORT, format, OBAPP_StatusName(status));
}

// Routes the events of what follows to the common handler. Each starter calls it before its
// library call, since OBAPP_ClientCallback drops events while no handler is set.
void BeginStarter() { OBAPP_Client.operationHandler = OBAPP_ClientHandler; }

// A put or get request started: its progress begins from nothing.
ObexStatus ClearWhenPending(ObexStatus status) {
    if (status == OBRES_PENDING) App_ClearClientProgress();
    return status;
}

// The order matters: the connecting state is read before it is overwritten, and the entry is
// released while the state still says OBCS_GET. With OBCS_IDLE set first, ReleaseClientEntry would
// finish a partial GET file as a received object instead of erasing it.
void TransportGone() {
    const bool wasConnecting = OBAPP_Client.state == OBCS_TP_CONNECTING;
    App_Report(OBAPP_CLIENT_REPORT, Text(wasConnecting ? IDS_OBAPP_UNABLE_TO_CONNECT : IDS_OBAPP_TP_LOST));
    // An operation cut off by the loss has ended with it.
    obapp::ReleaseClientEntry(false);
    OBAPP_Client.state = OBCS_IDLE;
    App_ClearClientProgress();
    App_TransportLost(wasConnecting ? FALSE : TRUE);
}

// The next put of a repeated push, after the last one completed.
void RepeatPut() {
    // The sign selects the mode. A negative count repeats without an end of its own and counts
    // down, so its negation numbers the puts: started with -1, the second put makes it -2 and is
    // reported as number 2. A positive count is the number of puts still to come: 3 gives four
    // puts in all, counting the first. Zero stops.
    LONG& count = OBAPP_Client.putRepeat;
    if (count < 0) {
        OBAPP_Client.state = OBCS_PUT;
        const ObexStatus status = ClearWhenPending(OBAPP_PutRequest());
        --count;
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_PUT_NUMBER), static_cast<int>(-count), OBAPP_StatusName(status));
    } else if (count > 0) {
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_BOTTLES_ON_WALL), static_cast<int>(count));
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_BOTTLES), static_cast<int>(count));
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_BOTTLE_FALLS));
        --count;
        OBAPP_Client.state = OBCS_PUT;
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_BOTTLES_ON_WALL), static_cast<int>(count));
        const ObexStatus status = ClearWhenPending(OBAPP_PutRequest());
        Report(Text(IDS_OBAPP_PUT_RETURNED), status);
    }
}

void Complete() {
    App_Report(OBAPP_CLIENT_REPORT, u"Current operation complete.");
    App_ClearClientProgress();
    // A GET the user aborted ends with the peer's Success to the ABORT: what
    // arrived is partial.
    const bool userAborted = OBEX_ClientGetAbortReason(Record()) == OBREASON_USER_ABORTED;
    // Released before the repeat, because the next OBAPP_PutRequest takes an entry of its own and
    // stores it in currentEntry.
    obapp::ReleaseClientEntry(!userAborted);
    // Repeated puts go on until one fails or is aborted.
    if (OBAPP_Client.state == OBCS_PUT && !userAborted) RepeatPut();
}

}  // namespace

namespace obapp {

BYTE ReleaseClientEntry(bool received) {
    // Kept aside because finishing nulls currentEntry while App_HandleObjectReceived still needs
    // the entry; its name and folder stay readable until the entry is taken again.
    ObjectStoreEntry* entry = OBAPP_Client.currentEntry;
    // The store nulls currentEntry on both paths below, so a second end event for the same
    // operation stops here.
    if (entry == nullptr) return 0;
    if (OBAPP_Client.state == OBCS_GET && !received) {
        // The file was made in the entry's own folder: erasing deletes only it.
        return OBSTORE_EraseEntry(&OBAPP_Client.currentEntry, FALSE);
    }
    const BYTE result = OBSTORE_FinishEntry(&OBAPP_Client.currentEntry);
    // A failed move answers 0x41, so the program hears only of objects that stand under their real
    // name.
    if (result == OBRSP_SUCCESS && OBAPP_Client.state == OBCS_GET) App_HandleObjectReceived(entry);
    return result;
}

}  // namespace obapp

extern "C" BOOL OBAPP_InitClient(void) {
    // Clearing comes first, since it would wipe the operations table and header buffer that are
    // set here ahead of OBEX_ClientInit.
    OBAPP_Client.record = ObexAppRecord{};
    OBAPP_Client.record.objectOps = &OBSTORE_ObjectOps;
    OBAPP_Client.record.headerBuffer = OBAPP_Client.headerBuffer;
    OBAPP_Client.record.headerBufferSize = sizeof(OBAPP_Client.headerBuffer);
    OBEX_ClientInit(Record(), OBAPP_ClientCallback, OBEX_EnumTransports());
    OBSTORE_SetupInbox();
    return TRUE;
}

extern "C" void OBAPP_DeinitClient(void) {
    if (OBEX_ClientDeinit(Record()) != OBRES_SUCCESS) App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_DEINIT_FAILED));
}

extern "C" ObexStatus OBAPP_TpConnect(const ObexTpTarget* target) {
    BeginStarter();
    // Set before the library call so that a loss event counts as a failure to connect, with FALSE
    // passed to App_TransportLost, until OBCE_TRANSPORT_UP changes the state.
    OBAPP_Client.state = OBCS_TP_CONNECTING;
    OBAPP_Client.useConnectionId = 0;
    const ObexStatus status = OBEX_ClientTpConnect(Record(), target);
    Report(u"Transport Connect: \"%s\".", status);
    return status;
}

extern "C" ObexStatus OBAPP_TpDisconnect(void) {
    BeginStarter();
    OBAPP_Client.state = OBCS_IDLE;
    const ObexStatus status = OBEX_ClientTpDisconnect(Record());
    Report(u"Transport Disconnect: \"%s\".", status);
    return status;
}

extern "C" ObexStatus OBAPP_Connect(void) {
    BeginStarter();
    OBAPP_Client.useConnectionId = 0;
    const ObexStatus status = OBEX_ClientSendRequest(Record(), OBOP_CONNECT, nullptr, 0);
    Report(u"OBEX Connect: \"%s\".", status);
    return status;
}

extern "C" ObexStatus OBAPP_Disconnect(void) {
    BeginStarter();
    const ObexStatus status = OBEX_ClientSendRequest(Record(), OBOP_DISCONNECT, nullptr, 0);
    Report(u"OBEX Disconnect: \"%s\".", status);
    return status;
}

extern "C" ObexStatus OBAPP_StartPut(DWORD useConnectionId, DWORD connectionId, const WCHAR* objectName,
                                     const WCHAR* objectFolder, LONG repeatCount) {
    BeginStarter();
    OBAPP_Client.useConnectionId = useConnectionId;
    OBAPP_Client.connectionId = connectionId;
    // Only the pointers are kept, and every repeated put reads them again, so both texts must stay
    // valid until the last put has been started.
    OBAPP_Client.objectName = objectName;
    OBAPP_Client.objectFolder = objectFolder;
    OBAPP_Client.putRepeat = repeatCount;
    OBAPP_Client.state = OBCS_PUT;
    const ObexStatus status = ClearWhenPending(OBAPP_PutRequest());
    Report(u"OBEX Put: \"%s\".", status);
    return status;
}

extern "C" ObexStatus OBAPP_StartGet(const WCHAR* objectName) {
    BeginStarter();
    OBAPP_Client.objectName = objectName;
    OBAPP_Client.state = OBCS_GET;
    const ObexStatus status = ClearWhenPending(OBAPP_GetRequest(nullptr, TRUE));
    Report(Text(IDS_OBAPP_GET_RETURNED), status);
    return status;
}

extern "C" ObexStatus OBAPP_StartSetPath(const WCHAR* path, BOOL backUp, BOOL doNotCreate) {
    BeginStarter();
    OBAPP_Client.setPathText = path;
    OBAPP_Client.state = OBCS_SETPATH;
    // Asks for a Connection Id header; its value is whatever connectionId already holds, as this
    // starter takes none.
    OBAPP_Client.useConnectionId = 1;
    const ObexStatus status = OBAPP_SetPathRequest(backUp, doNotCreate);
    Report(Text(IDS_OBAPP_SETPATH_RETURNED), status);
    return status;
}

// Only asks for the abort. The entry stays with the operation until an end event arrives; Complete
// then checks the abort reason so that a partial GET is erased.
extern "C" void OBAPP_ClientAbort(void) {
    OBEX_ClientAbort(Record());
    App_Report(OBAPP_CLIENT_REPORT, u"Abort requested.");
}

extern "C" void OBAPP_ClientCallback(ObexAppRecord* record, BYTE event) {
    if (OBAPP_Client.operationHandler != nullptr) OBAPP_Client.operationHandler(record, event);
}

extern "C" void OBAPP_ClientHandler(ObexAppRecord* record, BYTE event) {
    switch (event) {
        case OBCE_TRANSPORT_UP:
            App_Report(OBAPP_CLIENT_REPORT, u"Transport connection established.");
            OBAPP_Client.state = OBCS_TP_UP;
            break;
        case OBCE_TRANSPORT_DOWN:
        case kTransportEventSix:
        case OBCE_TRANSPORT_FAILED:
            TransportGone();
            break;
        case OBCE_COMPLETE:
            Complete();
            break;
        case OBCE_OP_ABORTED:
            App_Report(OBAPP_CLIENT_REPORT, u"Client:Op aborted, \"%s\".", OBAPP_AbortReasonName());
            obapp::ReleaseClientEntry(false);
            break;
        case OBCE_HEADER_IN:
            // Only a GET takes its length from the peer; a put's objectLength was measured from
            // its own file when that was opened. The type is checked before the value is read as
            // four bytes.
            if (OBAPP_Client.state == OBCS_GET && OBAPP_Client.currentEntry != nullptr &&
                OBEXH_GetHeaderType(record) == OBHI_LENGTH)
                OBAPP_Client.currentEntry->objectLength = OBEXH_GetHeader4Byte(record);
            break;
        default:
            App_Report(OBAPP_CLIENT_REPORT, u"Event %d ignored.", static_cast<int>(event));
            break;
    }
}
