// The L2CAP interface: registrations, callbacks and scripted data; the
// loopback air carries no L2CAP channels, so requests succeed locally.
#include <algorithm>
#include <cstring>
#include <new>

#include "interfaces.h"
#include "l2c_service.h"

namespace corvex {

// Built on first use and never deleted, so a callback that runs late still finds a service to look
// in.
L2cService& L2c() {
    static L2cService* service = new L2cService;
    return *service;
}

Service& L2cServiceInstance() { return L2c(); }

// A handle counts only for the interface object that registered it; another object's handle gives
// null, just as an unknown one does. No lock is taken here. The caller holds the stack's mutex for
// as long as it uses the pointer, since Unregister erases the user.
L2cService::User* L2cService::Find(InterfaceObject* owner, DWORD handle) {
    auto it = users.find(handle);
    return it != users.end() && it->second->owner == owner ? it->second.get() : nullptr;
}

std::vector<DWORD> L2cService::HandlesLocked() const {
    std::vector<DWORD> handles;
    for (auto& [handle, user] : users) handles.push_back(handle);
    return handles;
}

// Erasing invalidates the iterator, so the loop goes on from the one that erase returns. Groups
// record no owner and are left as they are.
void L2cService::DropOwner(InterfaceObject* owner) {
    for (auto it = users.begin(); it != users.end();) it = it->second->owner == owner ? users.erase(it) : std::next(it);
}

// nextCid is not reset, so channels made after a restart go on counting from where the last run
// ended.
void L2cService::DropAll() {
    users.clear();
    groups.clear();
}

// Each call adds one packet to the back of the channel's queue, and DataRead takes packets from
// the front. The channel needs no earlier ConnectReq: the first packet for a CID creates its
// queue.
DWORD L2cService::QueueDataLocked(DWORD handle, WORD cid, std::vector<BYTE> data) {
    auto it = users.find(handle);
    if (it == users.end()) return CORVEX_ERR_INVALID_HANDLE;
    it->second->data[cid].push_back(std::move(data));
    return 0;
}

// Zero means that the callback was queued, not that it ran. The kind is checked before it is used
// as an index, because callbacks has five slots and slot 0 belongs to no kind. A kind with no
// function installed gives CORVEX_ERR_NO_LINK at once.
DWORD L2cService::FireLocked(DWORD handle, const stack_control::L2cIndication& indication) {
    auto it = users.find(handle);
    if (it == users.end()) return CORVEX_ERR_INVALID_HANDLE;
    if (indication.kind < L2C_IND_CONNECT || indication.kind > L2C_IND_QOS_VIOLATION)
        return CORVEX_ERR_INVALID_PARAMETER;
    if (it->second->callbacks[indication.kind].function == nullptr) return CORVEX_ERR_NO_LINK;
    stack_control::L2cIndication copy = indication;
    // The closure carries the handle and its own copy of the indication, not a User pointer or the
    // caller's reference, as both may be gone by the time the owner's thread runs it.
    it->second->owner->Callbacks().Post([handle, copy] {
        Callback callback;
        {
            // The callback may have been replaced or dropped since.
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            auto user = L2c().users.find(handle);
            if (user == L2c().users.end()) return;
            // Function and context are copied together under the lock and called after it is
            // released. A callback may call back into this interface, whose methods lock the same
            // mutex, so calling it with the lock held would deadlock.
            callback = user->second->callbacks[copy.kind];
        }
        if (callback.function == nullptr) return;
        BD_ADDR address = CBdAddress(copy.lap, copy.uap, copy.nap).GetAddress();
        L2C_FLOW_SPEC flow;
        // The bytes are copied for every kind, but only the configure callback gets them, and it
        // gets null when the indication has no flow specification.
        memcpy(flow.Bytes, copy.flow, sizeof(flow.Bytes));
        switch (copy.kind) {
            case L2C_IND_CONNECT:
                reinterpret_cast<PFN_L2C_CONNECT_IND>(callback.function)(callback.context, copy.cid, copy.psm,
                                                                         copy.identifier, &address);
                break;
            case L2C_IND_CONFIGURE:
                reinterpret_cast<PFN_L2C_CONFIG_IND>(callback.function)(
                    callback.context, copy.cid, copy.mtu, copy.flushTimeout, copy.hasFlow ? &flow : nullptr);
                break;
            case L2C_IND_DISCONNECT:
                reinterpret_cast<PFN_L2C_DISCONNECT_IND>(callback.function)(callback.context, copy.cid);
                break;
            case L2C_IND_QOS_VIOLATION:
                reinterpret_cast<PFN_L2C_QOS_VIOLATION_IND>(callback.function)(callback.context, &address);
                break;
        }
    });
    return 0;
}

namespace {

// Output pointers are optional throughout the interface; a null one is skipped.
void Put(WORD* p, WORD value) {
    if (p != nullptr) *p = value;
}

// One client's view of the shared service. The methods follow one pattern: log the arguments in a
// Call, stop if it reports a failure, lock the stack's mutex, check the handle, then fill the
// outputs. Every return goes through the Call, so the result is passed to it as well.
class L2cInterface final : public IL2c, public InterfaceObject {
public:
    L2cInterface() : InterfaceObject(CORVEX_INTERFACE_L2C) {}

    DWORD Register(WORD wPsm, DWORD* pdwHandle, DWORD) override {
        Call call("IL2c::Register", {wPsm});
        // The registration helper supplies the handle and this factory builds the user around it.
        // Setting owner to this object is what lets Find tell its handles from those of other
        // objects.
        return AddRegistration(call, pdwHandle, L2c().users, [this, wPsm](DWORD handle) {
            auto user = std::make_unique<L2cService::User>();
            user->handle = handle;
            user->owner = this;
            user->psm = wPsm;
            return user;
        });
    }

    DWORD Unregister(DWORD dwHandle) override {
        Call call("IL2c::Unregister", {dwHandle});
        if (call.Failure()) return call.Return(call.Failure());
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            if (!Stack::Get().RunningLocked()) return call.Return(0);  // a stop dropped every handle
            if (L2c().Find(this, dwHandle) == nullptr) return call.Return(CORVEX_ERR_INVALID_HANDLE);
            // The user goes before the fence, so a callback still waiting in the queue looks up
            // the handle, finds nothing and returns. The fence comes after the lock is released
            // because such a callback needs the mutex to finish; waiting for it with the mutex
            // held would deadlock.
            L2c().users.erase(dwHandle);
        }
        // A callback running now finishes before the caller frees its context.
        Callbacks().Fence();
        return call.Return(0);
    }

    // Replaces whatever was installed for the kind. A null function uninstalls: FireLocked then
    // refuses that kind, and an indication already queued is dropped when it runs.
    DWORD InstallCallback(DWORD dwHandle, WORD wKind, PFN_L2C_CALLBACK pfnCallback, LPVOID pvContext,
                          WORD* pwResult) override {
        Call call("IL2c::InstallCallback", {dwHandle, wKind, reinterpret_cast<ULONG_PTR>(pvContext)});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        L2cService::User* user = Checked(dwHandle);
        // Checked gives null both for a stopped stack and for a bad handle, so Check is asked for
        // the matching error code. The lock is held across both, so they see the same state.
        if (user == nullptr) return call.Return(Check(dwHandle));
        if (wKind < L2C_IND_CONNECT || wKind > L2C_IND_QOS_VIOLATION) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        user->callbacks[wKind] = L2cService::Callback{pfnCallback, pvContext};
        Put(pwResult, 0);
        return call.Return(0);
    }

    DWORD ConnectReq(DWORD dwHandle, WORD wPsm, const BD_ADDR* pAddress, WORD* pwCid, WORD* pwResult,
                     WORD* pwStatus) override {
        Call call("IL2c::ConnectReq", {dwHandle, wPsm});
        AddAddress(call, pAddress);
        if (call.Failure()) return call.Return(call.Failure());
        if (pAddress == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (DWORD result = Check(dwHandle)) return call.Return(result);
        // Connections and groups draw on one counter, so their numbers come from a single
        // sequence. It starts at 0x0040, the first CID that L2CAP leaves for dynamic channels: the
        // first request gets 0x0040 and the next 0x0041.
        WORD cid = L2c().nextCid++;
        Put(pwCid, cid);
        Put(pwResult, 0);
        Put(pwStatus, 0);
        // The CID joins the logged arguments here because it is not known when the Call is built;
        // a request that failed earlier is logged without it.
        call.Arg(cid);
        return call.Return(0);
    }

    DWORD ConnectRsp(DWORD dwHandle, const BD_ADDR* pAddress, BYTE bIdentifier, WORD wCid, WORD wResponse, WORD wStatus,
                     WORD* pwResult) override {
        Call call("IL2c::ConnectRsp", {dwHandle, bIdentifier, wCid, wResponse, wStatus});
        AddAddress(call, pAddress);
        return Simple(call, dwHandle, pwResult);
    }

    // The caller's own values come back as the agreed ones: asking for an MTU of 672 returns 672.
    // Nothing is stored, and of the flow specification only its presence is logged.
    DWORD ConfigReq(DWORD dwHandle, WORD wCid, WORD wMtu, const L2C_FLOW_SPEC* pFlow, WORD wFlushTimeout,
                    WORD wLinkTimeout, WORD* pwResult, WORD* pwMtu, WORD* pwLinkTimeout,
                    WORD* pwFlushTimeout) override {
        Call call("IL2c::ConfigReq", {dwHandle, wCid, wMtu, pFlow != nullptr, wFlushTimeout, wLinkTimeout});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (DWORD result = Check(dwHandle)) return call.Return(result);
        Put(pwResult, 0);
        Put(pwMtu, wMtu);
        Put(pwLinkTimeout, wLinkTimeout);
        Put(pwFlushTimeout, wFlushTimeout);
        return call.Return(0);
    }

    DWORD ConfigRsp(DWORD dwHandle, WORD wCid, WORD wResponse, const L2C_FLOW_SPEC* pFlow, WORD* pwResult) override {
        Call call("IL2c::ConfigRsp", {dwHandle, wCid, wResponse, pFlow != nullptr});
        return Simple(call, dwHandle, pwResult);
    }

    DWORD DisconnectReq(DWORD dwHandle, WORD wCid, WORD* pwResult) override {
        Call call("IL2c::DisconnectReq", {dwHandle, wCid});
        return Simple(call, dwHandle, pwResult);
    }

    DWORD DataWrite(DWORD dwHandle, WORD wCid, WORD wLength, const BYTE* pbData, WORD* pwCount,
                    WORD* pwResult) override {
        Call call("IL2c::DataWrite", {dwHandle, wCid, wLength});
        // The payload is logged before the failure check, so a call that is made to fail still
        // shows what the client tried to send.
        if (pbData != nullptr) call.Bytes(pbData, wLength);
        if (call.Failure()) return call.Return(call.Failure());
        if (pbData == nullptr && wLength != 0) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (DWORD result = Check(dwHandle)) return call.Return(result);
        // The whole length counts as written. The bytes go no further than the log and do not turn
        // up in a DataRead queue.
        Put(pwCount, wLength);
        Put(pwResult, 0);
        return call.Return(0);
    }

    // Reads from the oldest packet and keeps the unread rest for the next call. A 10-byte packet
    // read with a 4-byte buffer gives 4, 4 and 2 bytes, then CORVEX_ERR_NO_MESSAGE if nothing else
    // is queued. One read does not join two packets.
    DWORD DataRead(DWORD dwHandle, WORD wCid, WORD wLength, BYTE* pbBuffer, WORD* pwResult, WORD* pwCount) override {
        Call call("IL2c::DataRead", {dwHandle, wCid, wLength});
        Put(pwCount, 0);
        if (call.Failure()) return call.Return(call.Failure());
        if (pbBuffer == nullptr && wLength != 0) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        L2cService::User* user = Checked(dwHandle);
        if (user == nullptr) return call.Return(Check(dwHandle));
        // An unknown CID gets an empty queue here, so it reads as a channel without data rather
        // than as an error.
        auto& queue = user->data[wCid];
        if (queue.empty()) {
            Put(pwResult, 0);
            return call.Return(CORVEX_ERR_NO_MESSAGE);
        }
        std::vector<BYTE>& front = queue.front();
        // The minimum is taken in size_t, so a packet longer than a WORD can hold is not cut short
        // before the comparison. The result is at most wLength and fits the cast.
        WORD count = static_cast<WORD>(std::min<size_t>(front.size(), wLength));
        // With a length of zero the buffer may be null, so the copy is skipped.
        if (count != 0) memcpy(pbBuffer, front.data(), count);
        front.erase(front.begin(), front.begin() + count);
        // A packet leaves the queue once it is used up. An empty packet gives a successful read of
        // zero bytes and is removed too, so it cannot block those behind it.
        if (front.empty()) queue.pop_front();
        call.Bytes(pbBuffer, count);
        Put(pwCount, count);
        Put(pwResult, 0);
        return call.Return(0);
    }

    DWORD GroupCreate(DWORD dwHandle, WORD wPsm, WORD* pwCid) override {
        Call call("IL2c::GroupCreate", {dwHandle, wPsm});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (DWORD result = Check(dwHandle)) return call.Return(result);
        WORD cid = L2c().nextCid++;
        // Indexing the map is enough to create the group, with an empty member list.
        L2c().groups[cid];
        Put(pwCid, cid);
        call.Arg(cid);
        return call.Return(0);
    }

    // The change has nothing to do but agree; the final true makes Group erase the entry
    // afterwards.
    DWORD GroupClose(DWORD dwHandle, WORD wCid, WORD* pwResult) override {
        Call call("IL2c::GroupClose", {dwHandle, wCid});
        return Group(
            call, dwHandle, wCid, pwResult, [](std::vector<CBdAddress>*) { return true; }, true);
    }

    DWORD GroupAdd(DWORD dwHandle, WORD wCid, const BD_ADDR* pAddress, WORD* pwResult) override {
        Call call("IL2c::GroupAdd", {dwHandle, wCid});
        AddAddress(call, pAddress);
        if (pAddress == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        CBdAddress address(*pAddress);
        return Group(call, dwHandle, wCid, pwResult, [&](std::vector<CBdAddress>* members) {
            // Adding a member twice succeeds and leaves one entry, so a single GroupRemove takes
            // it out.
            if (std::find(members->begin(), members->end(), address) == members->end()) members->push_back(address);
            return true;
        });
    }

    DWORD GroupRemove(DWORD dwHandle, WORD wCid, const BD_ADDR* pAddress, WORD* pwResult) override {
        Call call("IL2c::GroupRemove", {dwHandle, wCid});
        AddAddress(call, pAddress);
        if (pAddress == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        CBdAddress address(*pAddress);
        return Group(call, dwHandle, wCid, pwResult, [&](std::vector<CBdAddress>* members) {
            auto it = std::find(members->begin(), members->end(), address);
            // Removing an address that is not a member makes Group return
            // CORVEX_ERR_INVALID_PARAMETER, the same code as for an unknown group.
            if (it == members->end()) return false;
            members->erase(it);
            return true;
        });
    }

    DWORD GroupMembership(DWORD dwHandle, WORD wCid, WORD* pwResult, WORD* pwCount, BD_ADDR* pAddresses,
                          WORD wMaxAddresses) override {
        Call call("IL2c::GroupMembership", {dwHandle, wCid, wMaxAddresses});
        Put(pwCount, 0);
        return Group(call, dwHandle, wCid, pwResult, [&](std::vector<CBdAddress>* members) {
            // The count is the size of the group, not the number of addresses copied. With five
            // members and room for three it is 5 and three addresses are written, so a caller can
            // pass a null array first to learn the size.
            Put(pwCount, static_cast<WORD>(members->size()));
            for (size_t i = 0; i < members->size() && i < wMaxAddresses && pAddresses != nullptr; ++i)
                pAddresses[i] = (*members)[i].GetAddress();
            return true;
        });
    }

    DWORD Ping(DWORD dwHandle, const BD_ADDR* pAddress, const BYTE* pbEcho, WORD wLength, WORD* pwResult, BYTE* pbReply,
               WORD* pwReplyLength) override {
        Call call("IL2c::Ping", {dwHandle, wLength});
        AddAddress(call, pAddress);
        if (pbEcho != nullptr) call.Bytes(pbEcho, wLength);
        if (call.Failure()) return call.Return(call.Failure());
        if (pAddress == nullptr || (pbEcho == nullptr && wLength != 0))
            return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        // The air is asked before the stack's mutex is taken, because it locks a mutex of its own;
        // this way the two are not held together here.
        bool fReached = Stack::Get().TheAir().Reachable(CBdAddress(*pAddress));
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (DWORD result = Check(dwHandle)) return call.Return(result);
        if (!fReached) {
            Put(pwReplyLength, 0);
            return call.Return(CORVEX_ERR_NO_LINK);
        }
        // The device echoes what it was sent, cut to the reply buffer.
        WORD cb = pwReplyLength != nullptr && pbReply != nullptr ? std::min(*pwReplyLength, wLength) : 0;
        // The reply length is read as the buffer's size and then overwritten with the bytes
        // returned: an echo of 10 bytes into a buffer of 4 returns 4. A nonzero count also implies
        // a nonzero wLength, for which a null echo was refused above.
        if (cb != 0) memcpy(pbReply, pbEcho, cb);
        Put(pwReplyLength, cb);
        Put(pwResult, 0);
        return call.Return(0);
    }

    DWORD InfoReq(DWORD dwHandle, const BD_ADDR* pAddress, WORD wInfoType, WORD* pwResult, BYTE*,
                  WORD* pwInfoLength) override {
        Call call("IL2c::InfoReq", {dwHandle, wInfoType});
        AddAddress(call, pAddress);
        // No information is supplied for any type: the length is zero, even when the call fails,
        // and the buffer is not touched.
        Put(pwInfoLength, 0);
        return Simple(call, dwHandle, pwResult);
    }

    DWORD DisableCLT(DWORD dwHandle, WORD wPsm, WORD* pwResult) override {
        Call call("IL2c::DisableCLT", {dwHandle, wPsm});
        return Simple(call, dwHandle, pwResult);
    }

    DWORD EnableCLT(DWORD dwHandle, WORD wPsm, WORD* pwResult) override {
        Call call("IL2c::EnableCLT", {dwHandle, wPsm});
        return Simple(call, dwHandle, pwResult);
    }

private:
    static void AddAddress(Call& call, const BD_ADDR* pAddress) {
        if (pAddress == nullptr) return;
        call.Arg(pAddress->LAP);
        call.Arg(pAddress->UAP);
        call.Arg(pAddress->NAP);
    }

    // For methods that need the user itself. The caller holds the stack's mutex, as it must for
    // Check.
    L2cService::User* Checked(DWORD dwHandle) {
        return Stack::Get().RunningLocked() ? L2c().Find(this, dwHandle) : nullptr;
    }

    // The stack's state is tested first, so a client whose handles were dropped by a stop hears
    // that the stack is down, not that its handle is bad.
    DWORD Check(DWORD dwHandle) {
        if (!Stack::Get().RunningLocked()) return CORVEX_ERR_STACK_DOWN;
        return L2c().Find(this, dwHandle) != nullptr ? 0 : CORVEX_ERR_INVALID_HANDLE;
    }

    // The whole body of a request that has no effect beyond the log. The result word is written
    // only if the handle is good.
    DWORD Simple(Call& call, DWORD dwHandle, WORD* pwResult) {
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        DWORD result = Check(dwHandle);
        if (result == 0) Put(pwResult, 0);
        return call.Return(result);
    }

    // Shared frame of the group calls. The change gets the member list with the lock held and
    // returns false to refuse. It runs only once the handle and the group are known to exist, and
    // any valid handle may name any group.
    template <typename Change>
    DWORD Group(Call& call, DWORD dwHandle, WORD wCid, WORD* pwResult, Change change, bool fClose = false) {
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (DWORD result = Check(dwHandle)) return call.Return(result);
        auto it = L2c().groups.find(wCid);
        if (it == L2c().groups.end() || !change(&it->second)) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        // The iterator is still good here, since the change works on the member list and not on
        // the map.
        if (fClose) L2c().groups.erase(it);
        Put(pwResult, 0);
        return call.Return(0);
    }
};

}  // namespace

// Returns null when there is no memory for the object.
IL2c* NewL2cInterface() { return new (std::nothrow) L2cInterface; }

}  // namespace corvex
