// The L2CAP channel: the L2CA service primitives, one request each, and the
// indications collected through each handle's waiter. The handle is the
// frame's handle field; u16 values start at byte 20.
#include "channels.h"
#include "hgw_protocol.h"
#include "l2c_waiter.h"
#include "stack_corvex.h"

namespace {

constexpr DWORD kWordReply = 22;  // one u16 at 20

IL2c* L2c(FramedRequest& r) { return r.Interface<IL2c>(); }
DWORD H(FramedRequest& r) { return r.call.Handle(); }
WORD W(FramedRequest& r, DWORD off) { return r.call.In16(off); }

// The reply's status and u16 values at 20, 22, ...
BOOL ReplyWords(FramedRequest& r, DWORD dwStatus, std::initializer_list<WORD> values) {
    r.call.SetStatus(dwStatus);
    r.call.PutWords(values.begin(), static_cast<DWORD>(values.size()));
    return r.Reply();
}

// A flow specification is passed only when its first u32 is 0.
const L2C_FLOW_SPEC* FlowAt(FramedRequest& r, DWORD off, L2C_FLOW_SPEC* pFlow) {
    if (r.call.In32(off) != 0) return nullptr;
    memcpy(pFlow->Bytes, r.call.InBytes(off), sizeof pFlow->Bytes);
    return pFlow;
}

BOOL Register(FramedRequest& r) {
    L2cWaiter* pWaiter = nullptr;
    DWORD dwHandle = 0;
    DWORD dwStatus = L2cWaiter::Create(&pWaiter);
    if (dwStatus == HGW_OK) {
        dwStatus = HgwOpenChannel<IL2c>(r, HGW_INTERFACE_L2C, HGW_L2C_NO_INTERFACE, [&](IL2c& l2c) -> DWORD {
            DWORD dwResult = l2c.Register(W(r, 20), &dwHandle, 0);
            if (dwResult != HGW_OK) return dwResult;
            // The waiter joins the client keyed by the new handle.
            pWaiter->SetKey(dwHandle);
            if (!r.client.AddWaiter(pWaiter)) return HGW_L2C_NO_MEMORY;
            pWaiter->Publish();
            pWaiter = nullptr;
            return HGW_OK;
        });
    }
    if (pWaiter != nullptr) pWaiter->Dereference();  // did not join
    r.call.SetStatus(dwStatus);
    r.call.SetHandle(dwStatus == HGW_OK ? dwHandle : 0);
    return r.Reply();
}

BOOL Unregister(FramedRequest& r) {
    return HgwCloseChannel<IL2c>(r, HGW_INTERFACE_L2C, TRUE, [&](IL2c& l2c) {
        // A 340 waiting on another thread ends first; the waiter itself goes
        // (with the release) only after the stack has dropped the handle's
        // callbacks.
        HgwWaiterRef waiter(r.client.FindWaiter(H(r), HGW_INTERFACE_L2C));
        if (waiter.Get() != nullptr) waiter.Get()->Cancel();
        return l2c.Unregister(H(r));
    });
}

BOOL InstallCallback(FramedRequest& r) {
    WORD wKind = W(r, 22);
    HgwWaiterRef waiter(r.client.FindWaiter(H(r), HGW_INTERFACE_L2C));
    LPVOID pvContext = waiter.Get() != nullptr ? static_cast<L2cWaiter*>(waiter.Get())->Context() : nullptr;
    WORD wResult = 0;
    DWORD dwStatus = L2c(r)->InstallCallback(H(r), wKind, L2cWaiter::CallbackFor(wKind), pvContext, &wResult);
    return ReplyWords(r, dwStatus, {wResult});
}

BOOL ConnectReq(FramedRequest& r) {
    BD_ADDR address = HgwAddressAt(r.call, 22);
    WORD wCid = 0, wResult = 0, wStatus = 0;
    DWORD dwStatus = L2c(r)->ConnectReq(H(r), W(r, 20), &address, &wCid, &wResult, &wStatus);
    return ReplyWords(r, dwStatus, {wCid, wResult, wStatus});
}

BOOL ConnectRsp(FramedRequest& r) {
    BD_ADDR address = HgwAddressAt(r.call, 20);
    WORD wResult = 0;
    DWORD dwStatus = L2c(r)->ConnectRsp(H(r), &address, r.call.In8(26), W(r, 27), W(r, 29), W(r, 31), &wResult);
    return ReplyWords(r, dwStatus, {wResult});
}

BOOL ConfigReq(FramedRequest& r) {
    L2C_FLOW_SPEC flow;
    WORD wResult = 0, wMtu = 0, wLinkTimeout = 0, wFlushTimeout = 0;
    DWORD dwStatus = L2c(r)->ConfigReq(H(r), W(r, 20), W(r, 22), FlowAt(r, 24, &flow), W(r, 52), W(r, 54), &wResult,
                                       &wMtu, &wLinkTimeout, &wFlushTimeout);
    return ReplyWords(r, dwStatus, {wResult, wMtu, wLinkTimeout, wFlushTimeout});
}

BOOL ConfigRsp(FramedRequest& r) {
    L2C_FLOW_SPEC flow;
    WORD wResult = 0;
    DWORD dwStatus = L2c(r)->ConfigRsp(H(r), W(r, 20), W(r, 22), FlowAt(r, 24, &flow), &wResult);
    return ReplyWords(r, dwStatus, {wResult});
}

BOOL DisconnectReq(FramedRequest& r) {
    WORD wResult = 0;
    DWORD dwStatus = L2c(r)->DisconnectReq(H(r), W(r, 20), &wResult);
    return ReplyWords(r, dwStatus, {wResult});
}

BOOL DataWrite(FramedRequest& r) {
    WORD wLength = W(r, 22);
    if (r.call.InBytesFrom(24) < wLength) return HgwFail(ERROR_INVALID_PARAMETER);
    // The stack gets a copy: the caller's other threads may change its buffer.
    BYTE* pbData = wLength != 0 ? static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, wLength)) : nullptr;
    if (wLength != 0 && pbData == nullptr) return ReplyWords(r, HGW_L2C_NO_MEMORY, {0, 0});
    if (pbData != nullptr) memcpy(pbData, r.call.InBytes(24), wLength);
    WORD wCount = 0, wResult = 0;
    DWORD dwStatus = L2c(r)->DataWrite(H(r), W(r, 20), wLength, pbData, &wCount, &wResult);
    if (pbData != nullptr) LocalFree(pbData);
    return ReplyWords(r, dwStatus, {wCount, wResult});
}

// 319: the frame goes over the request; count, result and data go to the
// output buffer from byte 20.
BOOL DataRead(FramedRequest& r) {
    WORD wAsked = W(r, 24);
    if (!r.call.Fits(ReplyPlace::Output, 24 + static_cast<DWORD>(wAsked))) return HgwFail(ERROR_INSUFFICIENT_BUFFER);
    BYTE* pbData = wAsked != 0 ? static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, wAsked)) : nullptr;
    WORD wResult = 0, wCount = 0;
    DWORD dwStatus = HGW_L2C_NO_MEMORY;
    if (wAsked == 0 || pbData != nullptr)
        dwStatus = L2c(r)->DataRead(H(r), W(r, 22), wAsked, pbData, &wResult, &wCount);
    if (wCount > wAsked) wCount = wAsked;
    BYTE* pOut = r.call.OutBuffer();
    HgwStore16(pOut + 20, wCount);
    HgwStore16(pOut + 22, wResult);
    if (wCount != 0) memcpy(pOut + 24, pbData, wCount);
    if (pbData != nullptr) LocalFree(pbData);
    r.call.SetStatus(dwStatus);
    r.call.SetLength(wCount + 4u);
    return r.call.CommitFrame(ReplyPlace::Input, r.BytesReturned(), wCount + 24u);
}

BOOL GroupCreate(FramedRequest& r) {
    WORD wCid = 0;
    DWORD dwStatus = L2c(r)->GroupCreate(H(r), W(r, 20), &wCid);
    return ReplyWords(r, dwStatus, {wCid});
}

BOOL GroupClose(FramedRequest& r) {
    WORD wResult = 0;
    DWORD dwStatus = L2c(r)->GroupClose(H(r), W(r, 20), &wResult);
    return ReplyWords(r, dwStatus, {wResult});
}

template <bool Add>
BOOL GroupMember(FramedRequest& r) {
    BD_ADDR address = HgwAddressAt(r.call, 22);
    WORD wResult = 0;
    DWORD dwStatus = Add ? L2c(r)->GroupAdd(H(r), W(r, 20), &address, &wResult)
                         : L2c(r)->GroupRemove(H(r), W(r, 20), &address, &wResult);
    return ReplyWords(r, dwStatus, {wResult});
}

BOOL GroupMembership(FramedRequest& r) {
    constexpr WORD kMaxAddresses = (HGW_MAX_PAYLOAD - 4) / HGW_ADDRESS_BYTES;
    BD_ADDR aAddresses[kMaxAddresses];
    WORD wResult = 0, wCount = 0;
    DWORD dwStatus = L2c(r)->GroupMembership(H(r), W(r, 20), &wResult, &wCount, aAddresses, kMaxAddresses);
    if (wCount > kMaxAddresses) wCount = kMaxAddresses;
    r.call.SetStatus(dwStatus);
    r.call.Put16(0, wResult);
    r.call.Put16(2, wCount);
    for (WORD i = 0; i < wCount; ++i) HgwPutAddress(r.call.Payload() + 4 + HGW_ADDRESS_BYTES * i, aAddresses[i]);
    r.call.SetLength(4 + HGW_ADDRESS_BYTES * wCount);
    return r.Reply();
}

// 331 and 333: result, data length, then the data the stack answered.
BOOL ReplyData(FramedRequest& r, DWORD dwStatus, WORD wResult, WORD wLength) {
    r.call.SetStatus(dwStatus);
    r.call.Put16(0, wResult);
    r.call.Put16(2, wLength);
    r.call.SetLength(4u + wLength);
    return r.Reply();
}

constexpr WORD kDataRoom = HGW_MAX_PAYLOAD - 4;

BOOL Ping(FramedRequest& r) {
    WORD wEcho = W(r, 20);
    if (r.call.InBytesFrom(28) < wEcho) return HgwFail(ERROR_INVALID_PARAMETER);
    BD_ADDR address = HgwAddressAt(r.call, 22);
    WORD wResult = 0, wLength = kDataRoom;
    DWORD dwStatus = L2c(r)->Ping(H(r), &address, r.call.InBytes(28), wEcho, &wResult, r.call.Payload() + 4, &wLength);
    if (wLength > kDataRoom) wLength = kDataRoom;
    return ReplyData(r, dwStatus, wResult, wLength);
}

BOOL InfoReq(FramedRequest& r) {
    BD_ADDR address = HgwAddressAt(r.call, 22);
    WORD wResult = 0, wLength = kDataRoom;
    DWORD dwStatus = L2c(r)->InfoReq(H(r), &address, W(r, 20), &wResult, r.call.Payload() + 4, &wLength);
    if (wLength > kDataRoom) wLength = kDataRoom;
    return ReplyData(r, dwStatus, wResult, wLength);
}

template <bool Enable>
BOOL Clt(FramedRequest& r) {
    WORD wResult = 0;
    DWORD dwStatus =
        Enable ? L2c(r)->EnableCLT(H(r), W(r, 20), &wResult) : L2c(r)->DisableCLT(H(r), W(r, 20), &wResult);
    return ReplyWords(r, dwStatus, {wResult});
}

// 340 fails with its status in the request's own frame: the message stays
// 340 and the bytes returned are the request's size.
BOOL FailWait(FramedRequest& r, DWORD dwStatus) {
    r.call.SetReplyMessage(HGW_L2C_WAIT_EVENT);
    r.call.SetStatus(dwStatus);
    DWORD dwLength = r.call.In32(16);
    r.call.SetLength(dwLength);
    DWORD cbReported = dwLength <= r.call.InLength() - HGW_FRAME_BYTES ? dwLength + HGW_FRAME_BYTES : r.call.InLength();
    return r.call.CommitFrame(ReplyPlace::Input, r.BytesReturned(), cbReported);
}

BOOL WaitEvent(FramedRequest& r) {
    if (!r.call.Fits(ReplyPlace::Output, HGW_L2C_EVENT_RECORD_BYTES)) return HgwFail(ERROR_INSUFFICIENT_BUFFER);
    HgwWaiterRef waiter(r.client.FindWaiter(H(r), HGW_INTERFACE_L2C));
    if (waiter.Get() == nullptr) return FailWait(r, HGW_L2C_NO_WAITER);
    BYTE abRecord[HGW_L2C_EVENT_RECORD_BYTES];
    // No lock is held here: a 302 or the handle's close on another thread
    // cancels the wait, and the waiter lives until this reference goes.
    DWORD dwStatus = static_cast<L2cWaiter*>(waiter.Get())->WaitForEvent(abRecord);
    if (dwStatus != HGW_OK) return FailWait(r, dwStatus);
    memcpy(r.call.OutBuffer(), abRecord, sizeof abRecord);
    return TRUE;  // the record is in the output buffer; bytes returned stay 0
}

constexpr FramedRow kRows[] = {
    {HGW_L2C_REGISTER, 22, 20, ReplyPlace::Input, TRUE, 0, Register},
    {HGW_L2C_UNREGISTER, 20, 20, ReplyPlace::Input, TRUE, 0, Unregister},
    {HGW_L2C_INSTALL_CALLBACK, 24, kWordReply, ReplyPlace::Input, FALSE, 0, InstallCallback},
    {HGW_L2C_CONNECT_REQ, 28, 26, ReplyPlace::Input, FALSE, 0, ConnectReq},
    {HGW_L2C_CONNECT_RSP, 33, kWordReply, ReplyPlace::Input, FALSE, 0, ConnectRsp},
    {HGW_L2C_CONFIG_REQ, 56, 28, ReplyPlace::Input, FALSE, 0, ConfigReq},
    {HGW_L2C_CONFIG_RSP, 52, kWordReply, ReplyPlace::Input, FALSE, 0, ConfigRsp},
    {HGW_L2C_DISCONNECT_REQ, 22, kWordReply, ReplyPlace::Input, FALSE, 0, DisconnectReq},
    {HGW_L2C_DATA_WRITE, 24, 24, ReplyPlace::Input, FALSE, 0, DataWrite},
    {HGW_L2C_DATA_READ, 26, 20, ReplyPlace::Input, FALSE, 0, DataRead},
    {HGW_L2C_GROUP_CREATE, 22, kWordReply, ReplyPlace::Input, FALSE, 0, GroupCreate},
    {HGW_L2C_GROUP_CLOSE, 22, kWordReply, ReplyPlace::Input, FALSE, 0, GroupClose},
    {HGW_L2C_GROUP_ADD, 28, kWordReply, ReplyPlace::Input, FALSE, 0, GroupMember<true>},
    {HGW_L2C_GROUP_REMOVE, 28, kWordReply, ReplyPlace::Input, FALSE, 0, GroupMember<false>},
    {HGW_L2C_GROUP_MEMBERSHIP, 22, 24, ReplyPlace::Input, FALSE, 0, GroupMembership},
    {HGW_L2C_PING, 28, 24, ReplyPlace::Input, FALSE, 0, Ping},
    {HGW_L2C_INFO_REQ, 28, 24, ReplyPlace::Input, FALSE, 0, InfoReq},
    {HGW_L2C_DISABLE_CLT, 22, kWordReply, ReplyPlace::Input, FALSE, 0, Clt<false>},
    {HGW_L2C_ENABLE_CLT, 22, kWordReply, ReplyPlace::Input, FALSE, 0, Clt<true>},
    // The wait calls no stack operation: a client that registered nothing
    // is told it has no waiter.
    {HGW_L2C_WAIT_EVENT, 20, 20, ReplyPlace::Input, TRUE, HGW_L2C_WAIT_EVENT, WaitEvent},
};

}  // namespace

// Without an L2CAP interface every request but 300 answers 10105 with its
// reply number and fixed payload length.
const FramedChannel g_hgwL2cChannel = {HGW_INTERFACE_L2C, HGW_L2C_NO_INTERFACE, TRUE, kRows,
                                       sizeof kRows / sizeof kRows[0]};
