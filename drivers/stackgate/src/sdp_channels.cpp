// The SDP client and SDP server channels: services pass as serialised
// message objects; the handle is the first payload word.
#include <new>

#include <sarchive.h>

#include "channels.h"
#include "hgw_protocol.h"
#include "stack_corvex.h"

namespace {

// Offsets from the frame start: the payload begins at byte 20 with the 4-byte handle, so a
// serialised service starts at 24.
constexpr DWORD kHandle = 20;
constexpr DWORD kService = 24;

// Builds the service a request carries from the rest of its input.
DWORD CreateSdpService(const FramedCall& call, CSdpService** ppService) {
    *ppService = nullptr;
    CSdpService* pService = new (std::nothrow) CSdpService;
    if (pService == nullptr) return HGW_SDP_NO_MEMORY;
    SArchive ar(const_cast<BYTE*>(call.InBytes(kService)), ARC_MODE_LOAD, call.InBytesFrom(kService));
    // Unlike a request that is merely copied, a service must load completely. A half-read one is
    // deleted here, so on failure the caller holds null and has nothing to free.
    if (pService->Serialize(ar) != HGW_OK) {
        delete pService;
        return HGW_SDP_BAD_SERVICE;
    }
    *ppService = pService;
    return HGW_OK;
}

// u16 count, then each service. Stops at the first service that cannot be
// written: the count then says how many whole services follow, and the
// status is that service's failure.
DWORD SerializeSdpServices(CSdpService** ppServices, DWORD cServices, FramedCall& call) {
    SArchive ar(call.Payload(), ARC_MODE_STORE, HGW_MAX_PAYLOAD);
    // The full count goes first, before it is known whether all services fit; it is corrected
    // below if they do not.
    DWORD dwStatus = ar << static_cast<WORD>(cServices);
    // cbWritten marks the end of the last whole service, starting just after the count. It moves
    // only once a service has been written completely.
    DWORD cWritten = 0, cbWritten = ar.GetLength();
    for (; dwStatus == HGW_OK && cWritten < cServices; ++cWritten) {
        if (ppServices == nullptr || ppServices[cWritten] == nullptr) {
            dwStatus = HGW_SDP_EMPTY_RESULT;
            break;
        }
        dwStatus = ppServices[cWritten]->Serialize(ar);
        if (dwStatus != HGW_OK) break;
        cbWritten = ar.GetLength();
    }
    // Example: with three services of which the third fails, the count 3 is overwritten with 2 and
    // the length ends after the second, so the third's partial bytes are left out of the reply.
    if (dwStatus != HGW_OK) call.Put16(0, static_cast<WORD>(cWritten));
    call.SetLength(cbWritten);
    return dwStatus;
}

// The value is sent whatever the status is, so callers choose what a failed request reports.
BOOL ReplyValue(FramedRequest& r, DWORD dwStatus, DWORD dwValue) {
    r.call.SetStatus(dwStatus);
    r.call.Put32(0, dwValue);
    r.call.SetLength(4);
    return r.Reply();
}

// ---- SDP client ----

BOOL Connect(FramedRequest& r) {
    // Starts as the handle from the request, so an open that fails before the stack stores a new
    // one gives the caller its own value back.
    DWORD dwHandle = r.call.Handle();
    BD_ADDR address = HgwAddressAt(r.call, 20);
    DWORD dwStatus = HgwOpenChannel<ISdpClient>(r, HGW_INTERFACE_SDP_CLIENT, HGW_SDP_NO_INTERFACE,
                                                [&](ISdpClient& sdp) { return sdp.Connect(&address, &dwHandle); });
    return ReplyValue(r, dwStatus, dwHandle);
}

BOOL Disconnect(FramedRequest& r) {
    return HgwCloseChannel<ISdpClient>(r, HGW_INTERFACE_SDP_CLIENT, FALSE,
                                       [&](ISdpClient& sdp) { return sdp.Disconnect(r.call.In32(kHandle)); });
}

BOOL Request(FramedRequest& r) {
    CSdpService* pService = nullptr;
    DWORD dwStatus = CreateSdpService(r.call, &pService);
    if (dwStatus == HGW_OK) {
        dwStatus = r.Interface<ISdpClient>()->Request(r.call.In32(kHandle), pService);
        // The service still belongs to this function after the call, so it is deleted whether or
        // not the stack accepted the request.
        delete pService;
    }
    r.call.SetStatus(dwStatus);
    return r.Reply();
}

BOOL Op4(FramedRequest& r) {
    r.call.SetStatus(r.Interface<ISdpClient>()->Op4(r.call.In32(kHandle), r.call.In32(24), r.call.In32(28)));
    return r.Reply();
}

BOOL GetResults(FramedRequest& r) {
    DWORD cServices = 0;
    CSdpService** ppServices = nullptr;
    DWORD dwStatus = r.Interface<ISdpClient>()->GetResults(r.call.In32(kHandle), &cServices, &ppServices);
    if (dwStatus == HGW_OK) dwStatus = SerializeSdpServices(ppServices, cServices, r.call);
    // Runs after the services have been serialised and also on failure; a null array is simply
    // ignored.
    HgwFreeSdpResults(ppServices, cServices);
    r.call.SetStatus(dwStatus);
    return r.Reply();
}

BOOL GetError(FramedRequest& r) {
    CSdpErrorFromRemoteDevice error;
    DWORD dwStatus = r.Interface<ISdpClient>()->GetError(r.call.In32(kHandle), &error);
    if (dwStatus == HGW_OK) {
        SArchive ar(r.call.Payload(), ARC_MODE_STORE, HGW_MAX_PAYLOAD);
        dwStatus = error.Serialize(ar);
        // Set even if serialising failed, so the length matches what the archive reports as
        // written.
        r.call.SetLength(ar.GetLength());
    }
    r.call.SetStatus(dwStatus);
    return r.Reply();
}

// The first number in a row covers the fixed fields its handler reads: Op4 reads words at 20, 24
// and 28, which end at 32. The second is 24 where the handler replies with a value (20 plus 4
// bytes) and 20 elsewhere. A handler that reads further needs its row raised too.
constexpr FramedRow kClientRows[] = {
    {HGW_SDPC_CONNECT, 20 + HGW_ADDRESS_BYTES, 24, ReplyPlace::Input, TRUE, 0, Connect},
    {HGW_SDPC_DISCONNECT, 24, 20, ReplyPlace::Input, TRUE, 0, Disconnect},
    {HGW_SDPC_REQUEST, kService, 20, ReplyPlace::Input, FALSE, 0, Request},
    {HGW_SDPC_OP4, 32, 20, ReplyPlace::Input, FALSE, 0, Op4},
    {HGW_SDPC_GET_RESULTS, 24, 20, ReplyPlace::Input, FALSE, 0, GetResults},
    {HGW_SDPC_GET_ERROR, 24, 20, ReplyPlace::Input, FALSE, 0, GetError},
};

// ---- SDP server ----

BOOL Register(FramedRequest& r) {
    // The register request has no payload, so this starts at zero instead of the frame's handle as
    // in Connect.
    DWORD dwHandle = 0;
    DWORD dwStatus = HgwOpenChannel<ISdpServer>(r, HGW_INTERFACE_SDP_SERVER, HGW_SDP_NO_INTERFACE,
                                                [&](ISdpServer& sdp) { return sdp.Register(&dwHandle); });
    return ReplyValue(r, dwStatus, dwHandle);
}

BOOL Unregister(FramedRequest& r) {
    return HgwCloseChannel<ISdpServer>(r, HGW_INTERFACE_SDP_SERVER, FALSE,
                                       [&](ISdpServer& sdp) { return sdp.Unregister(r.call.In32(kHandle)); });
}

BOOL AddRecord(FramedRequest& r) {
    CSdpService* pService = nullptr;
    DWORD dwValue = 0;
    DWORD dwStatus = CreateSdpService(r.call, &pService);
    if (dwStatus == HGW_OK) {
        dwStatus = r.Interface<ISdpServer>()->AddRecord(r.call.In32(kHandle), pService, &dwValue);
        delete pService;
        // Clears anything the stack may have stored before failing, so a failed add answers with
        // zero.
        if (dwStatus != HGW_OK) dwValue = 0;
    }
    return ReplyValue(r, dwStatus, dwValue);
}

BOOL RemoveRecord(FramedRequest& r) {
    DWORD dwRecord = r.call.In32(24);
    // The reply repeats the record number from the request whatever the stack's result, so it
    // alone does not show that the record was removed.
    return ReplyValue(r, r.Interface<ISdpServer>()->RemoveRecord(r.call.In32(kHandle), dwRecord), dwRecord);
}

constexpr FramedRow kServerRows[] = {
    {HGW_SDPS_REGISTER, 20, 24, ReplyPlace::Input, TRUE, 0, Register},
    {HGW_SDPS_UNREGISTER, 24, 20, ReplyPlace::Input, TRUE, 0, Unregister},
    {HGW_SDPS_ADD_RECORD, kService, 24, ReplyPlace::Input, FALSE, 0, AddRecord},
    {HGW_SDPS_REMOVE_RECORD, 28, 24, ReplyPlace::Input, FALSE, 0, RemoveRecord},
};

}  // namespace

const FramedChannel g_hgwSdpClientChannel = {HGW_INTERFACE_SDP_CLIENT, HGW_SDP_NO_INTERFACE, FALSE, kClientRows,
                                             sizeof kClientRows / sizeof kClientRows[0]};
const FramedChannel g_hgwSdpServerChannel = {HGW_INTERFACE_SDP_SERVER, HGW_SDP_NO_INTERFACE, FALSE, kServerRows,
                                             sizeof kServerRows / sizeof kServerRows[0]};
