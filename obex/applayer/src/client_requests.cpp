// The client layer's requests: the headers of PUT, GET, SETPATH and
// put-delete built from the context's fields, and the library calls that
// start them.
#include <cstring>

#include "app_text.h"
#include "obapp.h"

using obapp::IsEmpty;
using obapp::Text;

ObexClientContext OBAPP_Client;

namespace {

constexpr BYTE kVCardType[] = "text/x-vCard";  // sent with its NUL: 13 bytes
constexpr size_t kMaxTypeBytes = 255;

ObexAppRecord* Record() { return &OBAPP_Client.record; }

const WCHAR* ObjectName() { return OBAPP_Client.objectName ? OBAPP_Client.objectName : u""; }

bool EndsWithVcf(const WCHAR* name) {
    const size_t length = wcslen(name);
    return length > 3 && _wcsicmp(name + length - 4, u".vcf") == 0;
}

BYTE BuildConnectionId() {
    return OBAPP_Client.useConnectionId ? OBEXH_Build4Byte(Record(), OBHI_CONNECTION_ID, OBAPP_Client.connectionId) : 1;
}

// Type as 8-bit text with its NUL.
BYTE BuildType(const WCHAR* type) {
    char bytes[kMaxTypeBytes + 1] = {};
    const int length =
        WideCharToMultiByte(CP_ACP, 0, type, -1, bytes, static_cast<int>(kMaxTypeBytes), nullptr, nullptr);
    if (length <= 0) return 0;
    bytes[kMaxTypeBytes] = 0;
    const WORD size = static_cast<WORD>(strlen(bytes) + 1);
    return OBEXH_BuildByteSeq(Record(), OBHI_TYPE, reinterpret_cast<const BYTE*>(bytes), size);
}

// A request that cannot be started: its headers are dropped and its entry
// goes back to the pool.
ObexStatus Abandon(ObjectStoreEntry** entry) {
    OBEXH_FlushHeaders(Record());
    OBSTORE_FinishEntry(entry);
    return OBRES_FAILED;
}

// The headers of a GET; false when one of them cannot be built.
bool BuildGetHeaders(ObjectStoreEntry* entry, const WCHAR* type, BOOL withName) {
    if (!BuildConnectionId()) return false;
    const WCHAR* name = ObjectName();
    if (name[0] != 0) {
        if (OBSTORE_ExtendName(entry, name, 0) != OBRSP_SUCCESS) return false;
        if (withName && !obapp::BuildName(Record(), name)) return false;
    } else {
        OBSTORE_NameByDefault(entry);
        if (withName && !OBEXH_BuildUnicode(Record(), OBHI_NAME, nullptr, 0)) return false;
    }
    return type == nullptr || BuildType(type);
}

// A GET received into the entry's file: made by `create`; `report` says
// whether the send's status is reported.
ObexStatus StartGet(const WCHAR* type, BOOL withName, const WCHAR* localFolder, bool report) {
    const WCHAR* name = ObjectName();
    if (name[0] != 0) {
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_STARTING_GET), name);
    } else {
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_STARTING_DEFAULT_GET));
    }
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    if (entry == nullptr) return OBRES_FAILED;
    App_TagClientObject(entry);
    if (!BuildGetHeaders(entry, type, withName)) return Abandon(&entry);
    const BYTE created = localFolder ? OBSTORE_CreateInFolder(entry, localFolder) : OBSTORE_Create(entry, FALSE);
    if (created != OBRSP_SUCCESS) {
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_CREATE_FAILED));
        return Abandon(&entry);
    }
    const ObexStatus status = OBEX_ClientSendRequest(Record(), OBOP_GET, entry, 0);
    if (report) App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_GET_RETURNED), OBAPP_StatusName(status));
    // The file was made in the entry's own folder: erasing deletes only it.
    if (status != OBRES_PENDING) OBSTORE_EraseEntry(&entry, FALSE);
    OBAPP_Client.currentEntry = entry;
    return status;
}

}  // namespace

extern "C" ObexStatus OBAPP_PutRequest(void) {
    const WCHAR* name = ObjectName();
    App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_STARTING_PUT), name);
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    if (entry == nullptr) return OBRES_FAILED;
    // A name or folder the entry cannot hold would send another file.
    bool named =
        (IsEmpty(OBAPP_Client.objectFolder) || OBSTORE_SetFolder(entry, OBAPP_Client.objectFolder) == OBRSP_SUCCESS) &&
        OBSTORE_ExtendName(entry, name, 0) == OBRSP_SUCCESS;
    if (!named || OBSTORE_Open(entry, FALSE) != OBRSP_SUCCESS) {
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_OPEN_FAILED));
        OBSTORE_FinishEntry(&entry);
        return OBRES_FAILED;
    }
    App_TagClientObject(entry);
    const bool built =
        BuildConnectionId() &&
        (!EndsWithVcf(name) || OBEXH_BuildByteSeq(Record(), OBHI_TYPE, kVCardType, sizeof(kVCardType))) &&
        obapp::BuildName(Record(), entry->name) && OBEXH_Build4Byte(Record(), OBHI_LENGTH, entry->objectLength);
    if (!built) return Abandon(&entry);
    const ObexStatus status = OBEX_ClientPut(Record(), entry);
    if (status == OBRES_PENDING || Record()->handler != nullptr) {
        // Started, or refused after the operation began: its end event
        // follows and lets go of the entry, once.
        OBAPP_Client.currentEntry = entry;
    } else {
        OBSTORE_FinishEntry(&entry);
    }
    return status;
}

extern "C" ObexStatus OBAPP_GetRequest(const WCHAR* type, BOOL withName) {
    return StartGet(type, withName, nullptr, true);
}

extern "C" ObexStatus OBAPP_GetIntoFolderRequest(const WCHAR* type, BOOL withName, const WCHAR* localFolder) {
    return StartGet(type, withName, localFolder ? localFolder : u"", false);
}

extern "C" ObexStatus OBAPP_SetPathRequest(BOOL backUp, BOOL doNotCreate) {
    const WCHAR* text = OBAPP_Client.setPathText ? OBAPP_Client.setPathText : u"";
    if (text[0] != 0) {
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_STARTING_SETPATH), text);
    } else {
        App_Report(OBAPP_CLIENT_REPORT, Text(IDS_OBAPP_STARTING_NULL_SETPATH));
    }
    // Leading "..\" and ".." steps back up (the request carries one flag).
    while (wcslen(text) >= 2 && text[0] == u'.' && text[1] == u'.') {
        if (text[2] == u'\\') {
            text += 3;
        } else if (text[2] == 0) {
            text += 2;
        } else {
            return OBRES_FAILED;
        }
        backUp = TRUE;
    }
    if (!BuildConnectionId() || (text[0] != 0 && !obapp::BuildName(Record(), text))) {
        OBEXH_FlushHeaders(Record());
        return OBRES_FAILED;
    }
    const UINT_PTR flags = (backUp ? OBSETPATH_BACKUP : 0) | (doNotCreate ? OBSETPATH_NO_CREATE : 0);
    return OBEX_ClientSendRequest(Record(), OBOP_SETPATH, reinterpret_cast<ObexObjectRef>(flags), 0);
}

extern "C" ObexStatus OBAPP_PutDeleteRequest(void) {
    const WCHAR* name = ObjectName();
    App_Report(OBAPP_CLIENT_REPORT, u"Client: Starting put-delete operation of file \"%s\".", name);
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    if (entry == nullptr) return OBRES_FAILED;
    const bool built = BuildConnectionId() && OBSTORE_ExtendName(entry, name, 0) == OBRSP_SUCCESS &&
                       obapp::BuildName(Record(), entry->name);
    OBSTORE_FinishEntry(&entry);
    if (!built) {
        OBEXH_FlushHeaders(Record());
        return OBRES_FAILED;
    }
    return OBEX_ClientPut(Record(), nullptr);
}
