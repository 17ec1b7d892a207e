// The HCI channel: HCI packets pass as a packet kind and the packet's
// serialised form; the handle is the frame's handle field.
#include <new>

#include <sarchive.h>

#include "channels.h"
#include "hgw_protocol.h"
#include "stack_corvex.h"

namespace {

// Offsets from the frame start: the kind is the first payload word and the packet's bytes follow
// it directly.
constexpr DWORD kKind = 20;
constexpr DWORD kPacket = 24;

// Builds the packet that a 206 request carries; status and packet (null
// unless the status is 0).
DWORD CreateHciPacket(const FramedCall& call, CHciBase** ppPacket) {
    *ppPacket = nullptr;
    // The row only demands 24 bytes, so the packet may be empty: a 24-byte request leaves 0 bytes
    // for the archive, a 30-byte one leaves 6.
    DWORD cbPacket = call.InBytesFrom(kPacket);
    if (cbPacket > HGW_MAX_SERIALIZED) cbPacket = HGW_MAX_SERIALIZED;
    SArchive ar(const_cast<BYTE*>(call.InBytes(kPacket)), ARC_MODE_LOAD, cbPacket);
    DWORD dwStatus = HGW_OK;
    CHciBase* pPacket = nullptr;
    switch (call.In32(kKind)) {
        case HGW_HCI_KIND_COMMAND: {
            CHciCommand* pCommand = nullptr;
            dwStatus = CHciCommand::CreateCommandFromArchive(ar, &pCommand);
            pPacket = pCommand;
            break;
        }
        case HGW_HCI_KIND_EVENT: {
            CHciEvent* pEvent = nullptr;
            dwStatus = CHciEvent::CreateEventFromArchive(ar, &pEvent);
            // An event that is missing despite a status of 0 gets its own status; a command in the
            // same state falls through to the check after the switch and becomes
            // HGW_HCI_BAD_PACKET.
            if (dwStatus == HGW_OK && pEvent == nullptr) dwStatus = HGW_HCI_BUILD_FAILED;
            pPacket = pEvent;
            break;
        }
        case HGW_HCI_KIND_ACL:
            pPacket = new (std::nothrow) CHciAcl;
            dwStatus = pPacket != nullptr ? pPacket->Serialize(ar) : HGW_HCI_BUILD_FAILED;
            break;
        case HGW_HCI_KIND_SCO:
            pPacket = new (std::nothrow) CHciSco;
            dwStatus = pPacket != nullptr ? pPacket->Serialize(ar) : HGW_HCI_BUILD_FAILED;
            break;
        default:
            return HGW_HCI_BAD_PACKET;
    }
    if (dwStatus == HGW_OK && pPacket == nullptr) dwStatus = HGW_HCI_BAD_PACKET;
    // A packet object can exist although reading it failed, as when Serialize rejects an ACL
    // packet. It is deleted here, so the caller has something to free only when the status is 0.
    if (dwStatus != HGW_OK) {
        delete pPacket;
        return dwStatus;
    }
    *ppPacket = pPacket;
    return HGW_OK;
}

// u32 kind, then the packet; 15003 when it does not fit the payload.
DWORD SerializeHciPacket(DWORD dwKind, CHciBase* pPacket, FramedCall& call) {
    call.Put32(0, dwKind);
    SArchive ar(call.Payload() + 4, ARC_MODE_STORE, HGW_MAX_SERIALIZED);
    DWORD dwResult = pPacket != nullptr ? pPacket->Serialize(ar) : HGW_HCI_BAD_PACKET;
    // The length is set before the result is looked at, so a failed serialisation also reports
    // what the archive holds. Ten archive bytes make a payload of 4 + 10 = 14 and a reply of 34
    // bytes.
    call.SetLength(4 + ar.GetLength());
    return dwResult == ARC_ERR_END_OF_BUFFER ? HGW_HCI_TOO_BIG : dwResult;
}

// Acquires the interface and registers on it in one step; when Register fails, HgwOpenChannel
// gives the acquire back.
BOOL Register(FramedRequest& r) {
    DWORD dwHandle = 0;
    DWORD dwStatus = HgwOpenChannel<IHci>(r, HGW_INTERFACE_HCI, HGW_CLIENT_NO_INTERFACE,
                                          [&](IHci& hci) { return hci.Register(r.call.In32(20), &dwHandle); });
    r.call.SetStatus(dwStatus);
    // The reply starts as a copy of the request's frame, so a failure must store 0 or the caller
    // would read back its own handle field.
    r.call.SetHandle(dwStatus == HGW_OK ? dwHandle : 0);
    return r.Reply();
}

// FALSE means that just the interface is released: no waiter is looked up by the frame's handle.
// The release happens even when the stack's Unregister returns an error, and that error wins in
// the reply's status.
BOOL Unregister(FramedRequest& r) {
    return HgwCloseChannel<IHci>(r, HGW_INTERFACE_HCI, FALSE,
                                 [&](IHci& hci) { return hci.Unregister(r.call.Handle()); });
}

BOOL Send(FramedRequest& r) {
    CHciBase* pPacket = nullptr;
    DWORD dwStatus = CreateHciPacket(r.call, &pPacket);
    if (dwStatus == HGW_OK) {
        dwStatus = r.Interface<IHci>()->Send(r.call.Handle(), pPacket);
        // The packet stays owned here whatever Send returned, so it is deleted on success and on
        // failure alike.
        delete pPacket;
    }
    r.call.SetStatus(dwStatus);
    return r.Reply();
}

// One body for three messages; the row's template argument picks the stack call. The two words at
// 20 and 24 are why these rows demand 28 input bytes.
template <int Op>
BOOL TwoWordOp(FramedRequest& r) {
    IHci* pHci = r.Interface<IHci>();
    DWORD h = r.call.Handle(), a = r.call.In32(20), b = r.call.In32(24);
    DWORD dwStatus = Op == 5 ? pHci->Op5(h, a, b) : Op == 6 ? pHci->Op6(h, a, b) : pHci->Op7(h, a, b);
    r.call.SetStatus(dwStatus);
    return r.Reply();
}

// The request's three words sit at 20, 24 and 28, and the stack's output pointer goes between the
// first and the second. The value is sent back even with a failing status, as 0 if the stack left
// it alone, which keeps the reply at the row's fixed 24 bytes.
BOOL Op8(FramedRequest& r) {
    DWORD dwValue = 0;
    DWORD dwStatus =
        r.Interface<IHci>()->Op8(r.call.Handle(), r.call.In32(20), &dwValue, r.call.In32(24), r.call.In32(28));
    r.call.SetStatus(dwStatus);
    r.call.Put32(0, dwValue);
    r.call.SetLength(4);
    return r.Reply();
}

// A read's packet goes into the reply; a failed read answers with its
// status and no payload.
BOOL ReplyWithPacket(FramedRequest& r, DWORD dwStatus, DWORD dwKind, CHciBase* pPacket) {
    // Takes over the packet and deletes it on both paths. The row guaranteed room for the bare
    // frame only, so Reply can still fail with ERROR_INSUFFICIENT_BUFFER once the packet's length
    // is known.
    if (dwStatus == HGW_OK) dwStatus = SerializeHciPacket(dwKind, pPacket, r.call);
    delete pPacket;
    r.call.SetStatus(dwStatus);
    return r.Reply();
}

BOOL ReadEvent(FramedRequest& r) {
    DWORD dwWord = 0;
    CHciEvent* pEvent = nullptr;
    DWORD dwStatus = r.Interface<IHci>()->ReadEvent(r.call.Handle(), &dwWord, &pEvent);
    return ReplyWithPacket(r, dwStatus, HGW_HCI_KIND_EVENT, pEvent);
}

BOOL ReadAcl(FramedRequest& r) {
    CHciAcl* pAcl = nullptr;
    DWORD dwStatus = r.Interface<IHci>()->ReadAcl(r.call.Handle(), &pAcl);
    return ReplyWithPacket(r, dwStatus, HGW_HCI_KIND_ACL, pAcl);
}

BOOL ReadSco(FramedRequest& r) {
    CHciSco* pSco = nullptr;
    DWORD dwStatus = r.Interface<IHci>()->ReadSco(r.call.Handle(), &pSco);
    return ReplyWithPacket(r, dwStatus, HGW_HCI_KIND_SCO, pSco);
}

// u32 kind 2, u32 count, then every packet back to back.
DWORD SerializeAclPackets(CHciAcl** ppPackets, DWORD cPackets, FramedCall& call) {
    // Two packets of 12 and 20 bytes give a payload of 8 + 32 = 40 and a reply of 60 bytes. With
    // no packets the result is HGW_OK and a payload of 8.
    call.Put32(0, HGW_HCI_KIND_ACL);
    call.Put32(4, cPackets);
    SArchive ar(call.Payload() + 8, ARC_MODE_STORE, HGW_MAX_SERIALIZED);
    DWORD dwResult = HGW_OK;
    // The first failure ends the loop. The count written above is still the full number then, so
    // the packets are complete only if the status is 0.
    for (DWORD i = 0; i < cPackets && dwResult == HGW_OK; ++i) {
        dwResult = ppPackets != nullptr && ppPackets[i] != nullptr ? ppPackets[i]->Serialize(ar) : HGW_HCI_BAD_PACKET;
    }
    call.SetLength(8 + ar.GetLength());
    return dwResult == ARC_ERR_END_OF_BUFFER ? HGW_HCI_TOO_BIG : dwResult;
}

BOOL ReadAclAll(FramedRequest& r) {
    CHciAcl** ppPackets = nullptr;
    DWORD cPackets = 0;
    DWORD dwStatus = r.Interface<IHci>()->ReadAclAll(r.call.Handle(), &ppPackets, &cPackets);
    if (dwStatus == HGW_OK) dwStatus = SerializeAclPackets(ppPackets, cPackets, r.call);
    // Runs on the failure paths too, and after serialising, which reads the packets from this
    // array.
    HgwFreeAclArray(ppPackets, cPackets);
    r.call.SetStatus(dwStatus);
    return r.Reply();
}

// The minimum input lengths must cover the fixed offsets the handlers read, since In32 checks
// nothing itself: Op8 reads the word at 28 and so needs 32. Rows with ReplyPlace::Input write the
// reply over the request, so the caller's input buffer must have room for it. The read rows list
// 20 because their packet's size is known only after the stack has answered. Register and
// Unregister set fOwnsUse because they acquire and release the interface themselves.
constexpr FramedRow kRows[] = {
    {HGW_HCI_REGISTER, 24, 20, ReplyPlace::Output, TRUE, 0, Register},
    {HGW_HCI_UNREGISTER, 20, 20, ReplyPlace::Output, TRUE, 0, Unregister},
    {HGW_HCI_SEND, kPacket, 20, ReplyPlace::Output, FALSE, 0, Send},
    {HGW_HCI_OP5, 28, 20, ReplyPlace::Input, FALSE, 0, TwoWordOp<5>},
    {HGW_HCI_OP6, 28, 20, ReplyPlace::Input, FALSE, 0, TwoWordOp<6>},
    {HGW_HCI_OP7, 28, 20, ReplyPlace::Input, FALSE, 0, TwoWordOp<7>},
    {HGW_HCI_OP8, 32, 24, ReplyPlace::Input, FALSE, 0, Op8},
    {HGW_HCI_READ_EVENT, 20, 20, ReplyPlace::Input, FALSE, 0, ReadEvent},
    {HGW_HCI_READ_ACL, 20, 20, ReplyPlace::Input, FALSE, 0, ReadAcl},
    {HGW_HCI_READ_SCO, 20, 20, ReplyPlace::Input, FALSE, 0, ReadSco},
    {HGW_HCI_READ_ACL_ALL, 20, 20, ReplyPlace::Input, FALSE, 0, ReadAclAll},
};

}  // namespace

// Without an HCI interface every request but 200 answers 10502 ("no
// interface is held") with its reply number and fixed payload length.
const FramedChannel g_hgwHciChannel = {HGW_INTERFACE_HCI, HGW_CLIENT_NO_INTERFACE, TRUE, kRows,
                                       sizeof kRows / sizeof kRows[0]};
