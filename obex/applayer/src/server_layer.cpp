// The server layer: Object Push and File Transfer answered from the object
// store. Every report has kind OBAPP_SERVER_REPORT.
#include "app_text.h"
#include "obapp.h"
#include "server_headers.h"

using obapp::Text;

ObexServerContext OBAPP_Server;

const BYTE FolderBrowsingUuid[16] = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                                     0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};
ObexTargetEntry OBAPP_FolderBrowsingTarget = {FolderBrowsingUuid, sizeof(FolderBrowsingUuid), 1};

namespace {

constexpr size_t kNameUnits = 254;  // a Name's field: 254 characters
constexpr size_t kTypeBytes = 252;  // a Type's field

ObexAppRecord* Record() { return &OBAPP_Server.record; }

void Report(const WCHAR* format) { App_Report(OBAPP_SERVER_REPORT, format); }

void Refuse(BYTE response) { OBEX_ServerAbort(Record(), response); }

// The header being received, gathered whole.
obapp::GatheredHeader<kNameUnits * sizeof(WCHAR)> g_name;
obapp::GatheredHeader<kTypeBytes> g_type;

bool TakesObject() { return OBAPP_Server.op == OBSOP_PUT || OBAPP_Server.op == OBSOP_GET; }

// Object Push hands a peer no more than the service offers: it takes pushed
// objects and gives the owner's business card.
bool ObjectPushOnly() { return OBAPP_Server.mode != OBAPP_MODE_FILE_TRANSFER; }

// A GET of the owner's card, as card exchange asks for it: no name (or an
// empty one), the vCard type.
bool AsksForOwnerCard(const ObjectStoreEntry* entry) {
    return entry->name[0] == 0 && _wcsicmp(entry->type, u"text/x-vCard") == 0;
}

// Lets go of the operation's entry: a receive that did not end in its final
// response leaves nothing behind (its temporary file deleted, an older file
// of its name kept); anything else is closed.
void DropEntry() {
    if (OBAPP_Server.currentEntry == nullptr) return;
    if (OBAPP_Server.currentEntry->flags & OBSTORE_RECEIVING) {
        OBSTORE_EraseEntry(&OBAPP_Server.currentEntry, TRUE);
    } else {
        OBSTORE_FinishEntry(&OBAPP_Server.currentEntry);
    }
}

void StartOperation(ObexServerOp op) {
    // An ABORT ends the operation it interrupts, which keeps its entry until then.
    if (op != OBSOP_ABORT) DropEntry();
    OBAPP_Server.op = op;
    if (TakesObject()) OBAPP_Server.currentEntry = OBSTORE_TakeEntry();
}

// A whole Name: the object's name, or one SETPATH step (empty: the root).
void NameIn(WORD total) {
    WCHAR text[kNameUnits + 1] = {};
    memcpy(text, g_name.bytes(), g_name.size() & ~1u);
    SwapUnicodeBytes(reinterpret_cast<BYTE*>(text), g_name.size() & ~1u);
    if (TakesObject()) {
        // Beyond what an entry holds: a header larger than its field.
        if (OBAPP_Server.currentEntry && OBSTORE_ExtendName(OBAPP_Server.currentEntry, text, 0) != OBRSP_SUCCESS)
            Refuse(OBRSP_BAD_REQUEST);
    } else if (OBAPP_Server.op == OBSOP_SETPATH) {
        if (total != 0) {
            const BYTE result = OBSTORE_ChangeFolder(text, static_cast<WORD>(wcslen(text)), OBAPP_Server.setPathNoName,
                                                     OBAPP_Server.setPathFlags & OBSETPATH_BACKUP);
            OBAPP_Server.setPathNoName = 0;
            if (result != OBRSP_SUCCESS) return Refuse(result);
        } else {
            OBSTORE_BackToRoot();
        }
        OBAPP_Server.setPathFlags &= static_cast<BYTE>(~OBSETPATH_BACKUP);
    }
}

// A whole Type, as 8-bit text, added to the entry's type.
void TypeIn() {
    if (!TakesObject() || OBAPP_Server.currentEntry == nullptr) return;
    WCHAR text[kTypeBytes + 1] = {};
    for (WORD i = 0; i < g_type.size() && g_type.bytes()[i] != 0; ++i) text[i] = g_type.bytes()[i];
    if (OBSTORE_ExtendType(OBAPP_Server.currentEntry, text) != OBRSP_SUCCESS) Refuse(OBRSP_BAD_REQUEST);
}

void FinalResponse() {
    if (OBAPP_Server.op == OBSOP_SETPATH) {
        if (OBAPP_Server.setPathNoName == 1 && OBAPP_Server.setPathFlags == 0) return;
        const BYTE result = OBSTORE_CommitFolder(OBAPP_Server.setPathFlags, TRUE);
        if (result != OBRSP_SUCCESS) Refuse(result);
    } else if (OBAPP_Server.op == OBSOP_PUT && OBAPP_Server.currentEntry != nullptr) {
        ObjectStoreEntry* entry = OBAPP_Server.currentEntry;
        const BYTE result = OBSTORE_FinishEntry(&OBAPP_Server.currentEntry);
        if (result == OBRSP_SUCCESS) {
            App_HandleObjectReceived(entry);
        } else {
            Refuse(result);
        }
    }
}

void OperationEnded(bool complete) {
    if (complete && OBAPP_Server.op == OBSOP_CONNECT) OBAPP_Server.transportState = OBAPP_OBEX_CONNECTED;
    if (complete && OBAPP_Server.op == OBSOP_DISCONNECT) OBAPP_Server.transportState = OBAPP_TRANSPORT_UP;
    if (!complete && OBAPP_Server.op == OBSOP_SETPATH && OBAPP_Server.setPathNoName == 0) OBSTORE_UndoChangeFolder();
    DropEntry();
    App_Report(OBAPP_SERVER_REPORT, complete ? u"Server: %s operation complete." : u"Server: %s operation aborted.",
               OBAPP_OpName(OBAPP_Server.op));
    if (complete) App_ClearServerProgress();
    OBAPP_Server.op = OBSOP_NONE;
}

void TransportDown() {
    if (OBAPP_Server.transportState != OBAPP_TRANSPORT_DOWN) {
        Report(u"Server: Transport Connection has been disconnected.");
        OBAPP_Server.transportState = OBAPP_TRANSPORT_DOWN;
    }
    DropEntry();
    OBAPP_Server.op = OBSOP_NONE;
    App_ClearServerProgress();
}

}  // namespace

extern "C" BOOL OBAPP_InitServer(BYTE mode) {
    // The record registered first chooses the channel the transport listens on.
    if (mode == OBAPP_MODE_FILE_TRANSFER) {
        OBEX_RegisterFileTransferServiceWithSDP();
    } else {
        OBEX_RegisterObjectPushServiceWithSDP();
    }
    OBAPP_Server.record = ObexAppRecord{};
    OBAPP_Server.record.objectOps = &OBSTORE_ObjectOps;
    OBAPP_Server.record.headerBuffer = OBAPP_Server.headerBuffer;
    OBAPP_Server.record.headerBufferSize = sizeof(OBAPP_Server.headerBuffer);
    OBAPP_Server.op = OBSOP_NONE;
    OBAPP_Server.mode = mode == OBAPP_MODE_FILE_TRANSFER ? OBAPP_MODE_FILE_TRANSFER : OBAPP_MODE_OBJECT_PUSH;
    OBEX_ServerInit(Record(), OBAPP_ServerCallback, OBEX_EnumTransports());
    OBAPP_Server.targetRegistered = mode == OBAPP_MODE_FILE_TRANSFER &&
                                    OBEX_ServerRegisterTarget(Record(), &OBAPP_FolderBrowsingTarget) == OBRES_SUCCESS;
    OBSTORE_SetupInbox();
    OBSTORE_RemoveStaleTempFiles();
    return TRUE;
}

extern "C" void OBAPP_DeinitServer(BYTE mode) {
    // No event ends an operation after this: a receive under way leaves nothing.
    DropEntry();
    OBAPP_Server.op = OBSOP_NONE;
    // Only a target that was registered is taken away (and its failure told).
    if (OBAPP_Server.targetRegistered &&
        OBEX_ServerDeregisterTarget(Record(), &OBAPP_FolderBrowsingTarget) != OBRES_SUCCESS)
        Report(Text(IDS_OBAPP_DEREGISTER_FAILED));
    OBAPP_Server.targetRegistered = FALSE;
    if (OBEX_ServerDeinit(Record()) != OBRES_SUCCESS) Report(Text(IDS_OBAPP_DEINIT_FAILED));
    if (mode == OBAPP_MODE_FILE_TRANSFER) {
        OBEX_UnRegisterFileTransferServiceWithSDP();
    } else {
        OBEX_UnRegisterObjectPushServiceWithSDP();
    }
}

extern "C" void OBAPP_ServerAbort(void) {
    Refuse(OBRSP_CONFLICT);
    Report(u"Server: Abort requested.");
}

extern "C" void OBAPP_ServerHeaderIn(void) {
    ObexAppRecord* record = Record();
    const BYTE id = OBEXH_GetHeaderType(record);
    const WORD chunk = OBEXH_GetHeaderAvailLen(record);
    const WORD total = OBEXH_GetTotalHeaderLen(record);
    switch (id) {
        case OBHI_NAME:
            if (chunk == 0 && !g_name.Start(total)) return Refuse(OBRSP_BAD_REQUEST);
            if ((chunk != 0 || total == 0) && g_name.Add(OBEXH_GetHeaderBuff(record), chunk)) NameIn(total);
            return;
        case OBHI_TYPE:
            if (chunk == 0 && !g_type.Start(total)) return Refuse(OBRSP_BAD_REQUEST);
            if ((chunk != 0 || total == 0) && g_type.Add(OBEXH_GetHeaderBuff(record), chunk)) TypeIn();
            return;
        case OBHI_LENGTH:
            if (TakesObject() && OBAPP_Server.currentEntry != nullptr)
                OBAPP_Server.currentEntry->objectLength = OBEXH_GetHeader4Byte(record);
            return;
        default:
            return;
    }
}

extern "C" void OBAPP_ServerProvideObject(BOOL remove) {
    ObjectStoreEntry* entry = OBAPP_Server.currentEntry;
    if (entry == nullptr) return Refuse(OBRSP_INTERNAL_ERROR);  // no free entry: nothing to serve with
    if (remove) {
        if (ObjectPushOnly()) return Refuse(OBRSP_FORBIDDEN);
        App_Report(OBAPP_SERVER_REPORT, Text(IDS_OBAPP_OBJECT_DELETE), entry->name);
        const BYTE result = OBSTORE_EraseEntry(&OBAPP_Server.currentEntry, TRUE);
        if (result != OBRSP_SUCCESS) Refuse(result);
        return;
    }
    if (OBAPP_Server.op == OBSOP_GET) {
        if (ObjectPushOnly() && !AsksForOwnerCard(entry)) return Refuse(OBRSP_FORBIDDEN);
        if (OBSTORE_Open(entry, TRUE) == OBRSP_SUCCESS) {
            OBEXH_Build4Byte(Record(), OBHI_LENGTH, entry->objectLength);
            OBEX_ServerAccept(Record(), entry);
            App_TagServerObject(entry);
        }
    } else if (OBAPP_Server.op == OBSOP_PUT) {
        if (OBSTORE_Create(entry, TRUE) == OBRSP_SUCCESS) {
            OBEX_ServerAccept(Record(), entry);
            App_TagServerObject(entry);
        }
    }
    App_Report(OBAPP_SERVER_REPORT, Text(IDS_OBAPP_OBJECT), entry->name);
}

extern "C" void OBAPP_ServerCallback(ObexAppRecord*, BYTE event) {
    switch (event) {
        case OBSE_TRANSPORT_UP:
            Report(u"Server: Transport Connection has come up.");
            OBAPP_Server.transportState = OBAPP_TRANSPORT_UP;
            OBSTORE_BackToRoot();
            break;
        case OBSE_TRANSPORT_DOWN:
            TransportDown();
            break;
        case OBSE_OP_COMPLETE:
            OperationEnded(true);
            break;
        case OBSE_OP_ABORTED:
            OperationEnded(false);
            break;
        case OBSE_HEADER_IN:
            OBAPP_ServerHeaderIn();
            break;
        case OBSE_PUT_REQUEST:
            Report(Text(IDS_OBAPP_RECEIVING_PUT));
            StartOperation(OBSOP_PUT);
            break;
        case OBSE_GET_REQUEST:
            Report(u"Server: Receiving a Get operation.");
            StartOperation(OBSOP_GET);
            break;
        case OBSE_SETPATH_REQUEST:
            Report(u"Server: Receiving a Set Path operation.");
            StartOperation(OBSOP_SETPATH);
            OBAPP_Server.setPathNoName = 1;
            OBAPP_Server.setPathFlags = OBEX_ServerGetPathFlags(Record()) & (OBSETPATH_BACKUP | OBSETPATH_NO_CREATE);
            // Refused before any Name is read: the current folder stays.
            if (ObjectPushOnly()) Refuse(OBRSP_FORBIDDEN);
            break;
        case OBSE_CONNECT_REQUEST:
            Report(u"Server: Received a Connect operation.");
            StartOperation(OBSOP_CONNECT);
            break;
        case OBSE_DISCONNECT_REQUEST:
            Report(u"Server: Received a Disconnect operation.");
            StartOperation(OBSOP_DISCONNECT);
            break;
        case OBSE_ABORT_REQUEST:
            Report(u"Server: Received an Abort operation.");
            StartOperation(OBSOP_ABORT);
            break;
        case OBSE_OBJECT_NEEDED:
            OBAPP_ServerProvideObject(FALSE);
            break;
        case OBSE_PUT_DELETE:
            OBAPP_ServerProvideObject(TRUE);
            break;
        case OBSE_FINAL_RESPONSE:
            FinalResponse();
            break;
        default:
            break;
    }
}
