// The RFCOMM channel: RFCOMM service primitives pass as serialised message
// objects; the handle is the first payload word.
#include <new>

#include <sarchive.h>

#include "channels.h"
#include "hgw_protocol.h"
#include "stack_corvex.h"

namespace {

// ---- The message table: every (service type, primitive) pair that builds
// an object, from the message-class library's own list of primitives.
struct RfcPrimitiveRow {
    DWORD dwServiceType;
    DWORD dwPrimitive;
    CRfcCommand* (*pfnCreate)();
};

#define HGW_RFC_ROW(Class, Service, Primitive, Layout, Base) \
    {Service, Primitive, []() -> CRfcCommand* { return new (std::nothrow) Class(); }},
constexpr RfcPrimitiveRow kPrimitives[] = {PARLEX_RFC_PRIMITIVES(HGW_RFC_ROW)};
#undef HGW_RFC_ROW
static_assert(sizeof kPrimitives / sizeof kPrimitives[0] == 53);

// Offsets from the frame start.
constexpr DWORD kHandle = 20;
constexpr DWORD kServiceType = 24;
constexpr DWORD kPrimitive = 28;
constexpr DWORD kObject = 32;

// Builds the primitive a request carries (null when the pair is not in the
// table or there is no memory); its fields are read from the rest of the input.
CRfcCommand* CreateRfcMessage(const FramedCall& call) {
    DWORD dwServiceType = call.In32(kServiceType);
    DWORD dwPrimitive = call.In32(kPrimitive);
    for (const RfcPrimitiveRow& row : kPrimitives) {
        if (row.dwServiceType != dwServiceType || row.dwPrimitive != dwPrimitive) continue;
        CRfcCommand* pCommand = row.pfnCreate();
        if (pCommand == nullptr) return nullptr;
        SArchive ar(const_cast<BYTE*>(call.InBytes(kObject)), ARC_MODE_LOAD, call.InBytesFrom(kObject));
        pCommand->Serialize(ar);  // a short request leaves fields at their defaults
        return pCommand;
    }
    return nullptr;
}

// Writes service type, primitive and the object's serialised form into the
// reply's payload. The status is 10201 for a service type outside the table,
// or the archive's error when the object does not fit.
DWORD SerializeRfcMessage(DWORD dwServiceType, DWORD dwPrimitive, CRfcCommand* pCommand, FramedCall& call) {
    call.Put32(0, dwServiceType);
    call.Put32(4, dwPrimitive);
    call.SetLength(8);
    DWORD dwStatus =
        dwServiceType < RFC_SERVICE_START || dwServiceType > RFC_SERVICE_LAST ? HGW_RFC_BAD_MESSAGE : HGW_OK;
    if (pCommand == nullptr) return dwStatus;
    SArchive ar(call.Payload() + 8, ARC_MODE_STORE, HGW_MAX_SERIALIZED);
    DWORD dwResult = pCommand->Serialize(ar);
    call.SetLength(8 + ar.GetLength());
    return dwStatus != HGW_OK ? dwStatus : dwResult;
}

BOOL Register(FramedRequest& r) {
    DWORD dwHandle = r.call.Handle();
    DWORD dwStatus = HgwOpenChannel<IRfc>(r, HGW_INTERFACE_RFC, HGW_RFC_NO_INTERFACE,
                                          [&](IRfc& rfc) { return rfc.Register(&dwHandle, r.call.In8(20)); });
    r.call.SetStatus(dwStatus);
    r.call.Put32(0, dwHandle);
    r.call.SetLength(4);
    return r.Reply();
}

BOOL Unregister(FramedRequest& r) {
    return HgwCloseChannel<IRfc>(r, HGW_INTERFACE_RFC, FALSE,
                                 [&](IRfc& rfc) { return rfc.Unregister(r.call.In32(kHandle)); });
}

BOOL Send(FramedRequest& r) {
    CRfcCommand* pCommand = CreateRfcMessage(r.call);
    if (pCommand == nullptr) {
        r.call.SetStatus(HGW_RFC_BAD_MESSAGE);
        return r.Reply();
    }
    r.call.SetStatus(r.Interface<IRfc>()->Send(r.call.In32(kHandle), pCommand));
    delete pCommand;
    return r.Reply();
}

BOOL Receive(FramedRequest& r) {
    DWORD dwPrimitive = 0, dwServiceType = 0;
    CRfcCommand* pCommand = nullptr;
    DWORD dwStatus = r.Interface<IRfc>()->Receive(r.call.In32(kHandle), &dwPrimitive, &dwServiceType, &pCommand);
    if (dwStatus == HGW_OK) dwStatus = SerializeRfcMessage(dwServiceType, dwPrimitive, pCommand, r.call);
    delete pCommand;
    r.call.SetStatus(dwStatus);
    return r.Reply();
}

BOOL Op5(FramedRequest& r) {
    r.call.SetStatus(r.Interface<IRfc>()->Op5(r.call.In32(kHandle), r.call.In32(24), r.call.In32(28)));
    return r.Reply();
}

constexpr FramedRow kRows[] = {
    {HGW_RFC_REGISTER, 21, 24, ReplyPlace::Input, TRUE, 0, Register},
    {HGW_RFC_UNREGISTER, 24, 20, ReplyPlace::Input, TRUE, 0, Unregister},
    {HGW_RFC_SEND, kObject, 20, ReplyPlace::Input, FALSE, 0, Send},
    {HGW_RFC_RECEIVE, 24, 20, ReplyPlace::Input, FALSE, 0, Receive},
    {HGW_RFC_OP5, 32, 20, ReplyPlace::Input, FALSE, 0, Op5},
};

}  // namespace

const FramedChannel g_hgwRfcChannel = {HGW_INTERFACE_RFC, HGW_RFC_NO_INTERFACE, FALSE, kRows,
                                       sizeof kRows / sizeof kRows[0]};
