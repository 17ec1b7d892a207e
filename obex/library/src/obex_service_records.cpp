// Service discovery records for Object Push and File Transfer, added to the
// local SDP server so that peers find the library's OBEX services. Both
// share one SDP server handle; the last successful registration decides the
// RFCOMM channel the transport listens on when it is set up.
//
// UUIDs and attribute values are the Bluetooth assigned numbers: L2CAP
// 0x0100, RFCOMM 0x0003, OBEX 0x0008, the public browse group 0x1002, OBEX
// Object Push 0x1105 and OBEX File Transfer 0x1106.
#include <parlex.h>
#include <tandrel.h>

#include <initializer_list>

#include "obex_rfcomm_link.h"

namespace {

constexpr WORD kUuidL2cap = 0x0100;
constexpr WORD kUuidRfcomm = 0x0003;
constexpr WORD kUuidObex = 0x0008;
constexpr WORD kUuidPublicBrowseGroup = 0x1002;
constexpr WORD kProfileVersion = 0x0064;

// Object Push's supported formats: vCard 2.1, vCal 1.0, vNote, vMessage, any.
constexpr BYTE kPushFormats[] = {0x01, 0x03, 0x05, 0x06, 0xFF};

struct ServiceKind {
    WORD serviceClass;
    BYTE channel;
    LPCWSTR name;
    bool formats;  // the supported formats list (Object Push)
};
constexpr ServiceKind kFileTransfer = {0x1106, 2, u"ObexFileTransfer", false};
constexpr ServiceKind kObjectPush = {0x1105, 1, u"ObexObjectPush", true};

// What the library holds of the SDP server.
struct Registration {
    bool added = false;
    DWORD record = 0;
};
ISdpServer* g_sdp = nullptr;
bool g_sdpOpen = false;
DWORD g_sdpHandle = 0;
Registration g_fileTransfer;
Registration g_objectPush;
bool g_fileTransferChosen = false;  // the last successful registration was File Transfer

CSdpDataElementUuid Uuid16(WORD value) {
    CUuid uuid;
    uuid.SetUuid16(value);
    return CSdpDataElementUuid(uuid);
}

CSdpDataElementUnsignedInteger Unsigned8(BYTE value) {
    CSdpDataElementUnsignedInteger element;
    element.SetByte(value);
    return element;
}

CSdpDataElementUnsignedInteger Unsigned16(WORD value) {
    CSdpDataElementUnsignedInteger element;
    element.SetByte2(value);
    return element;
}

// A sequence of copies of the elements; 0 or the library's error.
DWORD FillSequence(CSdpDataElementSequence& sequence, std::initializer_list<const CSdpDataElement*> elements) {
    SListToPointer<CSdpDataElement> list;
    for (const CSdpDataElement* element : elements)
        if (!list.AddTail(const_cast<CSdpDataElement*>(element))) return PARLEX_ERR_NO_MEMORY;
    return sequence.SetSequence(list);
}

// A sequence of nested sequences.
DWORD NestSequences(CSdpDataElementSequence& outer, std::initializer_list<const CSdpDataElementSequence*> inner) {
    for (const CSdpDataElementSequence* sequence : inner)
        if (DWORD result = outer.AppendSequence(sequence)) return result;
    return 0;
}

// Builds the service record: the class ID list first, then the attributes
// in their fixed order. 0 or the library's error.
DWORD BuildService(const ServiceKind& kind, CSdpService& service) {
    const CSdpDataElementUuid classUuid = Uuid16(kind.serviceClass);
    CSdpDataElementSequence classIds;
    DWORD result = FillSequence(classIds, {&classUuid});

    const CSdpDataElementUuid l2cap = Uuid16(kUuidL2cap);
    const CSdpDataElementUuid rfcomm = Uuid16(kUuidRfcomm);
    const CSdpDataElementUnsignedInteger channel = Unsigned8(kind.channel);
    const CSdpDataElementUuid obex = Uuid16(kUuidObex);
    CSdpDataElementSequence l2capLayer, rfcommLayer, obexLayer, protocols;
    if (!result) result = FillSequence(l2capLayer, {&l2cap});
    if (!result) result = FillSequence(rfcommLayer, {&rfcomm, &channel});
    if (!result) result = FillSequence(obexLayer, {&obex});
    if (!result) result = NestSequences(protocols, {&l2capLayer, &rfcommLayer, &obexLayer});

    const CSdpDataElementUuid browseUuid = Uuid16(kUuidPublicBrowseGroup);
    CSdpDataElementSequence browse;
    if (!result) result = FillSequence(browse, {&browseUuid});

    const CSdpDataElementUnsignedInteger version = Unsigned16(kProfileVersion);
    CSdpDataElementSequence profile, profiles;
    if (!result) result = FillSequence(profile, {&classUuid, &version});
    if (!result) result = NestSequences(profiles, {&profile});

    CSdpDataElementSequence formats;
    if (kind.formats) {
        for (BYTE format : kPushFormats) {
            const CSdpDataElementUnsignedInteger element = Unsigned8(format);
            if (!result) result = formats.AppendElement(&element);
        }
    }
    if (result) return result;

    if (DWORD set = service.SetServiceClassIDList(CSdpServiceClassIDList(classIds))) return set;
    CSdpProtocolDescriptorList protocolAttribute(protocols);
    CSdpServiceName nameAttribute(kind.name);
    CSdpBrowseGroupList browseAttribute(browse);
    CSdpBTProfileDescriptorList profileAttribute(profiles);
    CSdpOPSupportedFormatsList formatsAttribute(formats);
    SListToPointer<CSdpServiceAttribute> attributes;
    for (CSdpServiceAttribute* attribute : std::initializer_list<CSdpServiceAttribute*>{
             &protocolAttribute, &nameAttribute, &browseAttribute, &profileAttribute})
        if (!attributes.AddTail(attribute)) return PARLEX_ERR_NO_MEMORY;
    if (kind.formats && !attributes.AddTail(&formatsAttribute)) return PARLEX_ERR_NO_MEMORY;
    return service.SetAttributeList(attributes);
}

DWORD Register(const ServiceKind& kind, Registration& registration) {
    if (registration.added) return 0;
    if (!g_sdp && (GetSdpServerInterface(&g_sdp, 0) != 0 || !g_sdp)) {
        g_sdp = nullptr;
        return 1;
    }
    if (!g_sdpOpen) {
        if (g_sdp->Open(&g_sdpHandle) != 0) return 1;
        g_sdpOpen = true;
    }
    CSdpService service;
    DWORD record = 0;
    if (BuildService(kind, service) != 0 || g_sdp->AddRecord(g_sdpHandle, &service, &record) != 0) return 1;
    registration = {true, record};
    g_fileTransferChosen = &kind == &kFileTransfer;
    return 0;
}

// Removes the record when it was added, and lets go of the SDP server once
// neither record is left. Only what is held is closed and released: the
// registration may never have succeeded.
DWORD Unregister(Registration& registration) {
    if (registration.added && g_sdpOpen) g_sdp->RemoveRecord(g_sdpHandle, registration.record);
    registration = {};
    if (g_fileTransfer.added || g_objectPush.added) return 0;
    if (g_sdpOpen) g_sdp->Close(g_sdpHandle);
    g_sdpOpen = false;
    g_sdpHandle = 0;
    if (g_sdp) ReleaseSdpServerInterface(g_sdp);
    g_sdp = nullptr;
    return 0;
}

}  // namespace

namespace obex {

BYTE ListeningChannel() { return g_fileTransferChosen ? kFileTransfer.channel : kObjectPush.channel; }

}  // namespace obex

PARCELINK_API DWORD OBEX_RegisterFileTransferServiceWithSDP(void) { return Register(kFileTransfer, g_fileTransfer); }

PARCELINK_API DWORD OBEX_RegisterObjectPushServiceWithSDP(void) { return Register(kObjectPush, g_objectPush); }

PARCELINK_API DWORD OBEX_UnRegisterFileTransferServiceWithSDP(void) { return Unregister(g_fileTransfer); }

PARCELINK_API DWORD OBEX_UnRegisterObjectPushServiceWithSDP(void) { return Unregister(g_objectPush); }
