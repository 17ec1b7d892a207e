// The Btv channel: virtual serial port traffic between a port driver and
// the stack core's Btv interface, one Btv record each way.
#include <cstring>

#include "btv_message.h"
#include "channels.h"
#include "framed_call.h"
#include "stack_corvex.h"

namespace {

enum class BtvAction { Connect, Disconnect, Pass, Data, Receive, Wait };

// By type, from BTV_TYPE_FIRST (2) to BTV_TYPE_LAST (11).
constexpr BtvAction kActions[] = {
    BtvAction::Connect,     // 2 BTV_CONNECT
    BtvAction::Disconnect,  // 3 BTV_DISCONNECT
    BtvAction::Pass,        // 4 BTV_MODEM_LINES
    BtvAction::Pass,        // 5
    BtvAction::Data,        // 6 BTV_DATA
    BtvAction::Receive,     // 7 BTV_RECEIVE
    BtvAction::Pass,        // 8
    BtvAction::Pass,        // 9 BTV_PORT_SETTINGS
    BtvAction::Pass,        // 10
    BtvAction::Wait,        // 11 BTV_WAIT
};
static_assert(sizeof kActions / sizeof kActions[0] == BTV_TYPE_LAST - BTV_TYPE_FIRST + 1);

// The client's Btv interface and user for one call into the stack.
class BtvUse {
public:
    explicit BtvUse(HgwClient& client) : m_dwStatus(client.UseBtv(&m_pHeld, &m_dwHandle)), m_use(m_pHeld) {}
    DWORD Status() const { return m_dwStatus; }
    IBtv* Btv() const { return m_use.As<IBtv>(); }
    DWORD Handle() const { return m_dwHandle; }

private:
    HgwHeldInterface* m_pHeld = nullptr;
    DWORD m_dwHandle = 0;
    DWORD m_dwStatus;
    HgwInterfaceUse m_use;
};

// Hands the request to the stack for the client's Btv user.
DWORD Send(HgwClient& client, BtvMessage& request) {
    BtvUse use(client);
    if (use.Status() != HGW_OK) return use.Status();
    return use.Btv()->Send(use.Handle(), &request);
}

DWORD Connect(HgwClient& client, BtvMessage& request) {
    // One Btv user per handle: a second connect would orphan the first.
    if (client.BtvHandle() != 0) return HGW_CLIENT_BTV_USER_EXISTS;
    client.Acquire(HGW_INTERFACE_BTV);
    {
        HgwInterfaceUse use(client, HGW_INTERFACE_BTV);
        if (!use) return HGW_CLIENT_NO_INTERFACE;
        DWORD dwHandle = 0;
        use.As<IBtv>()->Open(&dwHandle);
        client.SetBtvHandle(dwHandle);
    }
    return Send(client, request);
}

DWORD Disconnect(HgwClient& client, BtvMessage& request) {
    {
        HgwInterfaceUse use(client, HGW_INTERFACE_BTV);
        if (!use) return HGW_OK;  // nothing held: nothing to release
        if (client.CheckBtv() == HGW_OK) use.As<IBtv>()->Send(client.BtvHandle(), &request);
        DWORD dwHandle = client.TakeBtvHandle();
        if (dwHandle != 0) use.As<IBtv>()->Close(dwHandle);
    }
    return client.Release();
}

DWORD Wait(HgwClient& client, const BtvMessage& request) {
    BtvUse use(client);
    if (use.Status() != HGW_OK) return use.Status();
    // Blocks inside the stack until a message is held for the user, the
    // caller's event is set, or the user is closed (the handle's close).
    return use.Btv()->Wait(use.Handle(), UlongToHandle(request.m_dwValue), INFINITE);
}

BOOL PutReply(BtvMessage& reply, BYTE* pOut, DWORD cbOut, DWORD* pcbReturned) {
    DWORD cbSize = 0;
    if (reply.RecordSize() > cbOut || reply.Serialize(BTV_STORE, pOut, cbOut, &cbSize) != 0) {
        return HgwFail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (pcbReturned != nullptr) *pcbReturned = cbSize;
    return TRUE;
}

// What Stackgate answers itself: a bare header, type 0 and no payload.
struct BareReply {
    DWORD dwStatus = 0;
    BYTE bFlag = 0;
    DWORD dwAux = 0;
};

// Two overlapping 64-byte clears: the compiler writes each with a few vector
// stores, where one clear of the header's odd size became a string
// instruction whose start-up cost was a fifth of the request's own time.
void ZeroHeader(BYTE* pOut) {
    static_assert(BTV_RECORD_HEADER_BYTES >= 64 && BTV_RECORD_HEADER_BYTES <= 128);
    memset(pOut, 0, 64);
    memset(pOut + BTV_RECORD_HEADER_BYTES - 64, 0, 64);
}

// Written straight into the caller's buffer, which holds a header (checked
// before the request ran).
BOOL PutBareReply(const BareReply& reply, BYTE* pOut, DWORD* pcbReturned) {
    ZeroHeader(pOut);
    pOut[offsetof(BtvRecord, flag)] = reply.bFlag;
    HgwStore32(pOut + offsetof(BtvRecord, status), reply.dwStatus);
    HgwStore32(pOut + offsetof(BtvRecord, aux), reply.dwAux);
    if (pcbReturned != nullptr) *pcbReturned = BTV_RECORD_HEADER_BYTES;
    return TRUE;
}

// BTV_RECEIVE: the reply is the stack's own message, or nothing.
BOOL Receive(HgwClient& client, BYTE* pOut, DWORD cbOut, DWORD* pcbReturned) {
    BtvMessage* pMessage = nullptr;
    DWORD dwStatus;
    {
        BtvUse use(client);
        dwStatus = use.Status();
        DWORD dwType = 0;
        if (dwStatus == HGW_OK) dwStatus = use.Btv()->Receive(use.Handle(), &dwType, &pMessage);
    }
    if (pMessage == nullptr) {
        if (dwStatus == HGW_OK) return TRUE;  // the stack held nothing
        return HgwFail(dwStatus == HGW_CLIENT_NO_INTERFACE || dwStatus == HGW_CLIENT_NO_BTV_USER ? ERROR_NOT_READY
                                                                                                 : ERROR_GEN_FAILURE);
    }
    pMessage->m_dwStatus = dwStatus;
    // A message that does not fit is dropped: the caller waits and receives
    // in a loop, and a kept message would make every wait succeed at once.
    BOOL fResult = PutReply(*pMessage, pOut, cbOut, pcbReturned);
    delete pMessage;
    return fResult;
}

// The request read in place: its payload stays in the caller's input buffer
// for the length of the request (the stack copies what it keeps).
class InPlaceRequest {
public:
    InPlaceRequest() = default;
    ~InPlaceRequest() { m_message.DropBorrowed(); }
    InPlaceRequest(const InPlaceRequest&) = delete;
    InPlaceRequest& operator=(const InPlaceRequest&) = delete;
    LONG Load(BYTE* pIn, DWORD cbIn) { return m_message.LoadBorrowing(pIn, cbIn); }
    BtvMessage& Message() { return m_message; }

private:
    BtvMessage m_message;
};

}  // namespace

BOOL HgwServeBtv(HgwClient& client, BYTE* pIn, DWORD cbIn, BYTE* pOut, DWORD cbOut, DWORD* pcbReturned) {
    InPlaceRequest inPlace;
    if (inPlace.Load(pIn, cbIn) != 0) return HgwFail(ERROR_INVALID_PARAMETER);
    BtvMessage& request = inPlace.Message();
    DWORD dwType = request.m_dwType;
    if (dwType < BTV_TYPE_FIRST || dwType > BTV_TYPE_LAST) return HgwFail(ERROR_INVALID_PARAMETER);
    // Every reply is at least a header: refuse before the stack sees anything.
    if (pOut == nullptr || cbOut < BTV_RECORD_HEADER_BYTES) return HgwFail(ERROR_INSUFFICIENT_BUFFER);

    BareReply reply;
    switch (kActions[dwType - BTV_TYPE_FIRST]) {
        case BtvAction::Connect:
            reply.dwStatus = Connect(client, request);
            reply.bFlag = request.m_bFlag;
            reply.dwAux = request.m_dwAux;
            break;
        case BtvAction::Disconnect:
            reply.dwStatus = Disconnect(client, request);
            break;
        case BtvAction::Pass:
            reply.dwStatus = Send(client, request);
            break;
        case BtvAction::Data:
            reply.dwStatus = Send(client, request);
            reply.bFlag = request.m_bFlag;
            reply.dwAux = request.m_dwAux;  // bytes the stack accepted
            break;
        case BtvAction::Receive:
            return Receive(client, pOut, cbOut, pcbReturned);
        case BtvAction::Wait:
            reply.dwStatus = Wait(client, request);
            break;
    }
    return PutBareReply(reply, pOut, pcbReturned);
}
