// The HCI interface over a simple controller.
#include <new>

#include "fake_controller.h"
#include "hci_service.h"
#include "interfaces.h"

namespace corvex {

// Created on first use and never deleted, so it stays usable while other statics are destroyed at
// exit.
HciService& Hci() {
    static HciService* service = new HciService;
    return *service;
}

Service& HciServiceInstance() { return Hci(); }

// Needs the stack's lock, as does the pointer it returns. A handle registered through another
// interface object gives null just like an unknown one, so clients cannot use each other's
// handles.
HciService::User* HciService::Find(InterfaceObject* owner, DWORD handle) {
    auto it = users.find(handle);
    return it != users.end() && it->second->owner == owner ? it->second.get() : nullptr;
}

// Wakes readers of all three inboxes before the user goes away. Read looks the handle up again
// after its wait, so it notices that the user is gone instead of sleeping on.
void HciService::Drop(DWORD handle) {
    auto it = users.find(handle);
    if (it == users.end()) return;
    it->second->events.Wake();
    it->second->acl.Wake();
    it->second->sco.Wake();
    users.erase(it);
}

void HciService::DropOwner(InterfaceObject* owner) {
    for (auto it = users.begin(); it != users.end();) {
        // Drop erases the current entry, which invalidates its iterator, so the next one must be
        // taken first.
        auto next = std::next(it);
        if (it->second->owner == owner) Drop(it->first);
        it = next;
    }
}

void HciService::DropAll() {
    while (!users.empty()) Drop(users.begin()->first);
}

std::vector<DWORD> HciService::HandlesLocked() const {
    std::vector<DWORD> handles;
    for (auto& [handle, user] : users) handles.push_back(handle);
    return handles;
}

// Takes ownership of the packet. Handle 0 gives each user a clone; another handle must exist and
// its user gets the original. With handle 0 and no users the packet is simply discarded and the
// result is 0.
DWORD HciService::QueueLocked(DWORD handle, std::unique_ptr<CHciBase> packet) {
    if (!packet) return CORVEX_ERR_INVALID_PARAMETER;
    if (handle != 0 && users.count(handle) == 0) return CORVEX_ERR_INVALID_HANDLE;
    for (auto& [h, user] : users) {
        if (handle != 0 && h != handle) continue;
        // Releasing the original happens at most once, because a nonzero handle matches a single
        // map entry and the others are skipped above.
        std::unique_ptr<CHciBase> copy(handle != 0 ? packet.release() : packet->Clone());
        if (!copy) return CORVEX_ERR_NO_MEMORY;
        switch (copy->GetPacketKind()) {
            case HCI_PACKET_EVENT:
                // The packet kind tells the real class, which is what makes the static casts in
                // these branches valid.
                user->events.Push(std::unique_ptr<CHciEvent>(static_cast<CHciEvent*>(copy.release())));
                break;
            case HCI_PACKET_ACL:
                user->acl.Push(std::unique_ptr<CHciAcl>(static_cast<CHciAcl*>(copy.release())));
                break;
            case HCI_PACKET_SCO:
                user->sco.Push(std::unique_ptr<CHciSco>(static_cast<CHciSco*>(copy.release())));
                break;
            default:
                return CORVEX_ERR_INVALID_PARAMETER;  // commands go to the controller
        }
    }
    return 0;
}

namespace {

// Reads the next item of one of a user's inboxes (waiting when reads are
// scripted to block).
template <typename T>
DWORD Read(InterfaceObject* owner, DWORD handle, Inbox<T> HciService::User::*inbox, std::unique_ptr<T>* item) {
    std::unique_lock<std::mutex> lock(Stack::Get().Mutex());
    for (;;) {
        // Looked up afresh on each pass, since the handle may be dropped during the wait and a
        // pointer from before it would dangle.
        HciService::User* user = Hci().Find(owner, handle);
        // Tested before the handle, because a stop drops the handles too and would otherwise be
        // reported as an invalid handle.
        if (!Stack::Get().RunningLocked()) return CORVEX_ERR_STACK_DOWN;
        if (user == nullptr) return CORVEX_ERR_INVALID_HANDLE;
        if ((*item = (user->*inbox).Pop())) return 0;
        if (!Stack::Get().ReadsBlockLocked()) return CORVEX_ERR_NO_MESSAGE;
        // There is no time limit, so the wait ends by an arrival, a wake or a failure. A result of
        // 0 only means that it is worth looking again: another reader may have taken the item, so
        // the loop pops anew.
        DWORD result = Stack::Get().WaitLocked(lock, (user->*inbox).Ready(), nullptr, INFINITE, CORVEX_ERR_TIMEOUT);
        if (result != 0) return result;
    }
}

// Holds no registration data itself: users sit in the shared HciService, marked with this object
// as owner. Methods first make a Call and honour its failure, then check parameters, then look at
// shared state under the stack's lock.
class HciInterface final : public IHci, public InterfaceObject {
public:
    HciInterface() : InterfaceObject(CORVEX_INTERFACE_HCI) {}

    DWORD Register(DWORD dwParameter, DWORD* pdwHandle) override {
        Call call("IHci::Register", {dwParameter});
        // AddRegistration supplies the handle and this lambda builds the matching user, so that
        // handle, owner and map entry agree.
        return AddRegistration(call, pdwHandle, Hci().users, [this, dwParameter](DWORD handle) {
            auto user = std::make_unique<HciService::User>();
            user->handle = handle;
            user->owner = this;
            user->parameter = dwParameter;
            return user;
        });
    }

    DWORD Unregister(DWORD dwHandle) override {
        Call call("IHci::Unregister", {dwHandle});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(0);  // a stop dropped every handle
        if (Hci().Find(this, dwHandle) == nullptr) return call.Return(CORVEX_ERR_INVALID_HANDLE);
        Hci().Drop(dwHandle);
        return call.Return(0);
    }

    DWORD GetLocalAddress(DWORD dwHandle, BD_ADDR* pAddress) override {
        Call call("IHci::GetLocalAddress", {dwHandle});
        if (call.Failure()) return call.Return(call.Failure());
        if (pAddress == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        DWORD result = Check(dwHandle);
        // Written only when the check passes; on failure the caller's address is left as it was.
        if (result == 0) *pAddress = Stack::Get().LocalDeviceLocked().address.GetAddress();
        return call.Return(result);
    }

    DWORD Send(DWORD dwHandle, CHciBase* pPacket) override {
        Call call("IHci::Send", {dwHandle});
        // Added before the failure check, so that a call made to fail still carries the packet it
        // was given.
        if (pPacket != nullptr) {
            call.Arg(pPacket->GetPacketKind());
            call.Copy(*pPacket);
        }
        if (call.Failure()) return call.Return(call.Failure());
        if (pPacket == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        // The local device is copied under the lock and the lock is then let go, because
        // AnswerCommand asks the air about other devices and must run without it.
        AirDevice local;
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            if (DWORD result = Check(dwHandle)) return call.Return(result);
            local = Stack::Get().LocalDeviceLocked();
        }
        // ACL and SCO packets are accepted and go nowhere. The test also makes the cast to
        // CHciCommand below valid.
        if (pPacket->GetPacketKind() != HCI_PACKET_COMMAND) return call.Return(0);  // no links carry data
        auto events = AnswerCommand(*static_cast<CHciCommand*>(pPacket), Stack::Get().TheAir(), local);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        // Handle 0 sends the events to all registered users, not just the sender. If the stack
        // stopped meanwhile and no users are left, they are discarded and Send still returns 0.
        for (auto& event : events) Hci().QueueLocked(0, std::move(event));
        return call.Return(0);
    }

    DWORD Op5(DWORD dwHandle, DWORD dwParam1, DWORD dwParam2) override {
        return Op("IHci::Op5", dwHandle, dwParam1, dwParam2);
    }
    DWORD Op6(DWORD dwHandle, DWORD dwParam1, DWORD dwParam2) override {
        return Op("IHci::Op6", dwHandle, dwParam1, dwParam2);
    }
    DWORD Op7(DWORD dwHandle, DWORD dwParam1, DWORD dwParam2) override {
        return Op("IHci::Op7", dwHandle, dwParam1, dwParam2);
    }

    // Checks the handle and answers 0 through pdwOut, which may be null; the other parameters only
    // become call arguments.
    DWORD Op8(DWORD dwHandle, DWORD dwParam1, DWORD* pdwOut, DWORD dwParam2, DWORD dwParam3) override {
        Call call("IHci::Op8", {dwHandle, dwParam1, dwParam2, dwParam3});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        DWORD result = Check(dwHandle);
        if (result == 0 && pdwOut != nullptr) *pdwOut = 0;
        return call.Return(result);
    }

    DWORD ReadEvent(DWORD dwHandle, DWORD* pdwWord, CHciEvent** ppEvent) override {
        Call call("IHci::ReadEvent", {dwHandle});
        if (ppEvent != nullptr) *ppEvent = nullptr;
        if (call.Failure()) return call.Return(call.Failure());
        if (ppEvent == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::unique_ptr<CHciEvent> event;
        DWORD result = Read(this, dwHandle, &HciService::User::events, &event);
        // An event exists only when Read succeeded, so on failure *pdwWord keeps its old value.
        // The copy for the call is made before release hands ownership to the caller.
        if (event) {
            if (pdwWord != nullptr) *pdwWord = event->GetEventCode();
            call.Copy(*event);
            *ppEvent = event.release();
        }
        return call.Return(result);
    }

    DWORD ReadAcl(DWORD dwHandle, CHciAcl** ppAcl) override {
        return ReadData("IHci::ReadAcl", dwHandle, &HciService::User::acl, ppAcl);
    }
    DWORD ReadSco(DWORD dwHandle, CHciSco** ppSco) override {
        return ReadData("IHci::ReadSco", dwHandle, &HciService::User::sco, ppSco);
    }

    // Empties the ACL inbox in one go and, unlike ReadAcl, never waits: an empty inbox gives the
    // no-message error even when reads are set to block.
    DWORD ReadAclAll(DWORD dwHandle, CHciAcl*** pppAcl, DWORD* pdwCount) override {
        Call call("IHci::ReadAclAll", {dwHandle});
        if (pppAcl != nullptr) *pppAcl = nullptr;
        if (pdwCount != nullptr) *pdwCount = 0;
        if (call.Failure()) return call.Return(call.Failure());
        if (pppAcl == nullptr || pdwCount == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (DWORD result = Check(dwHandle)) return call.Return(result);
        // Cannot be null, since Check has just found the same handle and the lock is still held.
        HciService::User* user = Hci().Find(this, dwHandle);
        DWORD count = static_cast<DWORD>(user->acl.Size());
        if (count == 0) return call.Return(CORVEX_ERR_NO_MESSAGE);
        // Allocated before anything is popped, so running out of memory leaves the packets queued.
        // The caller gets an array to free with LocalFree and also owns each packet in it.
        auto** array = static_cast<CHciAcl**>(LocalAlloc(LPTR, count * sizeof(CHciAcl*)));
        if (array == nullptr) return call.Return(CORVEX_ERR_NO_MEMORY);
        for (DWORD i = 0; i < count; ++i) array[i] = user->acl.Pop().release();
        *pppAcl = array;
        *pdwCount = count;
        call.Arg(count);
        return call.Return(0);
    }

private:
    // The caller must hold the stack's lock, and the answer holds only until it lets go.
    DWORD Check(DWORD dwHandle) {
        if (!Stack::Get().RunningLocked()) return CORVEX_ERR_STACK_DOWN;
        return Hci().Find(this, dwHandle) != nullptr ? 0 : CORVEX_ERR_INVALID_HANDLE;
    }

    DWORD Op(const char* name, DWORD dwHandle, DWORD dwParam1, DWORD dwParam2) {
        Call call(name, {dwHandle, dwParam1, dwParam2});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return call.Return(Check(dwHandle));
    }

    // Shared by the ACL and SCO reads; the member pointer selects the inbox, and T ties it to the
    // matching packet type. On success the caller owns the packet.
    template <typename T>
    DWORD ReadData(const char* name, DWORD dwHandle, Inbox<T> HciService::User::*inbox, T** ppPacket) {
        Call call(name, {dwHandle});
        if (ppPacket != nullptr) *ppPacket = nullptr;
        if (call.Failure()) return call.Return(call.Failure());
        if (ppPacket == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::unique_ptr<T> packet;
        DWORD result = Read(this, dwHandle, inbox, &packet);
        if (packet) {
            call.Copy(*packet);
            *ppPacket = packet.release();
        }
        return call.Return(result);
    }
};

}  // namespace

// Returns null instead of throwing, which GetInterface turns into the no-memory error before an
// exception could reach a C entry.
IHci* NewHciInterface() { return new (std::nothrow) HciInterface; }

}  // namespace corvex
