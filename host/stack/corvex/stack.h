// The stand-in stack core: one per handheld (process). Holds the life cycle
// and its named events, the interface objects handed out, the services of
// each interface family, the local device and the air below.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "corvex_air.h"
#include "call_log.h"
#include "callback_thread.h"
#include "corvex.h"

namespace corvex {

class LoopbackAir;

// The interface type of host-controller-manager links (beside CORVEX_INTERFACE_*).
constexpr DWORD kInterfaceHcm = 8;

// Base of every interface object: registered with the stack while it
// lives; its destruction drops what was registered through it and ends its
// callback thread.
class InterfaceObject {
public:
    explicit InterfaceObject(DWORD type);
    virtual ~InterfaceObject();
    InterfaceObject(const InterfaceObject&) = delete;
    InterfaceObject& operator=(const InterfaceObject&) = delete;
    DWORD Type() const { return type_; }
    CallbackThread& Callbacks() { return callbacks_; }

private:
    DWORD type_;
    CallbackThread callbacks_;
};

// The state of one interface family, guarded by the stack's mutex.
class Service {
public:
    virtual void DropOwner(InterfaceObject* owner) = 0;  // its registrations
    virtual void DropAll() = 0;                          // everything (stop, reset)

protected:
    ~Service() = default;
};

// A queue of objects for one reader, with a manual-reset platform event that
// is set while the queue holds anything (or when its owner is dropped).
template <typename T>
class Inbox {
public:
    Inbox() : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Inbox() {
        if (ready_ != nullptr) CloseHandle(ready_);
    }
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    HANDLE Ready() const { return ready_; }
    bool Empty() const { return items_.empty(); }
    size_t Size() const { return items_.size(); }
    void Push(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        SetEvent(ready_);
    }
    std::unique_ptr<T> Pop() {
        if (items_.empty()) return nullptr;
        std::unique_ptr<T> item = std::move(items_.front());
        items_.pop_front();
        if (items_.empty()) ResetEvent(ready_);
        return item;
    }
    void Wake() { SetEvent(ready_); }

private:
    HANDLE ready_;
    std::deque<std::unique_ptr<T>> items_;
};

class Stack final : public AirHost {
public:
    static Stack& Get();

    std::mutex& Mutex() { return mutex_; }
    CallLog& Log() { return log_; }
    // The air the stack runs on. Replaced only while no link or query is in
    // progress (at start-up, between tests).
    Air& TheAir() { return *air_; }
    // The loopback air when that is the one in use, else null.
    LoopbackAir* Loopback();
    // Runs the stack on the air that `create` makes; 0, or
    // CORVEX_ERR_INVALID_PARAMETER when it makes none.
    DWORD InstallAir(PFN_CREATE_AIR create, void* context);
    // The air the stack starts on (see CorvexSetStartAir).
    static void SetStartAir(PFN_START_AIR start);
    // Tells the air which server channels the RFCOMM users listen on.
    void AnnounceServerChannels();

    // ---- Life cycle (each takes the lock itself).
    void Start();
    void Stop();
    void Vanish();
    void Reset();
    bool Running();
    bool RunningLocked() const { return running_; }

    // ---- Interface objects.
    void AddInterface(InterfaceObject* object);
    void RemoveInterface(InterfaceObject* object);  // drops its registrations
    // The pointer that a get call handed out, for its release call.
    void Expose(const void* handedOut, InterfaceObject* object);
    // The object behind a handed-out pointer of that type, forgotten; null
    // when the pointer is not a live interface of the type.
    InterfaceObject* TakeExposed(const void* handedOut, DWORD type);
    // Ends an interface object: drops what it registered, ends its
    // callbacks (waiting for a running one unless on its own thread), frees it.
    void Release(InterfaceObject* object);

    // A new registration handle (never 0), unique in this stack.
    DWORD NewHandleLocked() { return nextHandle_++; }

    // Waits, without the lock, for `ready`, the caller's event or the stop
    // event: 0, CORVEX_ERR_CANCELLED, CORVEX_ERR_STACK_DOWN, or
    // `timeoutResult`. Handles are duplicated for the wait, so a registration
    // dropped meanwhile cannot pull them away. Call with the lock held; it is
    // held again on return.
    DWORD WaitLocked(std::unique_lock<std::mutex>& lock, HANDLE ready, HANDLE caller, DWORD timeout,
                     DWORD timeoutResult);

    // ---- Scripted behaviour.
    bool ReadsBlockLocked() const { return readsBlock_; }
    void SetReadsBlock(bool block);
    bool HoldSdpLocked() const { return holdSdp_; }
    void SetHoldSdp(bool hold);
    bool HoldInquiriesLocked() const { return holdInquiries_; }
    void SetHoldInquiries(bool hold);

    // ---- The local device.
    AirDevice LocalDeviceLocked() const { return local_; }
    void StartOn(PFN_START_AIR start);
    void SetLocalDevice(const AirDevice& device);

    // ---- AirHost.
    AirDevice LocalDevice() override;
    void AnswerSdp(const CSdpService& request, SdpAnswer* answer) override;
    std::shared_ptr<RfcLinkListener> AcceptRfcLink(const CBdAddress& from, std::shared_ptr<RfcLinkEnd> toPeer) override;

private:
    Stack();
    void StartLocked();
    void StopLocked();
    void ResetState();  // Reset without the announcement of server channels
    void CreateEventsLocked();

    std::mutex mutex_;
    std::mutex announcing_;  // keeps announcements of server channels in order
    CallLog log_;
    std::unique_ptr<Air> air_;
    LoopbackAir* loopback_ = nullptr;  // air_ while it is the stack's own loopback air, else null
    // Runs on the stack's own loopback air again (a new one).
    void UseLoopbackAir();
    // Runs on `air` from elsewhere.
    void UseAir(std::unique_ptr<Air> air);
    std::vector<Service*> services_;
    std::set<const InterfaceObject*> live_;
    std::map<const void*, InterfaceObject*> exposed_;
    bool running_ = false;
    HANDLE stopEvent_ = nullptr;
    HANDLE goneEvent_ = nullptr;
    DWORD nextHandle_ = 1;
    bool readsBlock_ = false;
    bool holdSdp_ = false;
    bool holdInquiries_ = false;
    AirDevice local_;
};

// Adds a registration made through an interface: after the call's script,
// on a running stack, `make` builds the entry for a new handle and the entry
// joins `users`. Records the call; its result.
template <typename Users, typename Make>
DWORD AddRegistration(Call& call, DWORD* pdwHandle, Users& users, Make make) {
    if (call.Failure()) return call.Return(call.Failure());
    if (pdwHandle == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
    if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
    DWORD handle = Stack::Get().NewHandleLocked();
    auto entry = make(handle);
    if (!entry) return call.Return(CORVEX_ERR_NO_MEMORY);
    users[handle] = std::move(entry);
    *pdwHandle = handle;
    call.Arg(handle);
    return call.Return(0);
}

// ---- The services (each defined beside its interface).
Service& BtvServiceInstance();
Service& HciServiceInstance();
Service& L2cServiceInstance();
Service& ScoPcmServiceInstance();
Service& HcmServiceInstance();
Service& StatusServiceInstance();

// RFCOMM and SDP are also reached by the air and the control.
class RfcService;
RfcService& Rfc();
class SdpService;
SdpService& Sdp();

// Status callbacks: told of stop (1) and start (2, 3) with the lock held;
// the calls themselves run on the callbacks' threads.
void NotifyStatusLocked(std::initializer_list<DWORD> codes);

// The default local device of a fresh stack.
AirDevice DefaultLocalDevice();

// The loopback air.
std::unique_ptr<LoopbackAir> CreateLoopbackAir(AirHost* host);

}  // namespace corvex
