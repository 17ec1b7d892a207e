/*
 * Runs the one stack object: its start and stop, the air it talks through, its interface objects
 * and the waits of their calls. Most state is guarded by mutex_, and stopping or resetting makes
 * the services drop what they hold. Swapping the air and announcing channels also take
 * announcing_, in that order before mutex_. An air is created and destroyed without these locks,
 * and after a swap the server channels are announced to the new one.
 */
#include "stack.h"

#include <algorithm>

#include "loopback_air.h"
#include "rfc_service.h"
#include "sdp_service.h"

namespace corvex {

// ---- Interface objects ---------------------------------------------------------

InterfaceObject::InterfaceObject(DWORD type) : type_(type) { Stack::Get().AddInterface(this); }

// Covers objects deleted without Release. After Release both steps have already been done, and
// RemoveInterface finds the object no longer live.
InterfaceObject::~InterfaceObject() {
    Stack::Get().RemoveInterface(this);
    callbacks_.Close();
}

// ---- The stack -----------------------------------------------------------------

AirDevice DefaultLocalDevice() {
    AirDevice device;
    device.address = CBdAddress(0xC0FFEE, 0x72, 0x0002);
    device.name = u"Handheld";
    device.classOfDevice = 0x100114;  // object transfer; computer, palm-sized
    return device;
}

namespace {

// Separate from the stack's own mutex because the start function can be set before a stack exists.
std::mutex g_startLock;
PFN_START_AIR g_startAir = nullptr;  // under g_startLock
// Lets SetStartAir see whether there is a stack to switch over without calling Get, which would
// create one.
Stack* g_built = nullptr;            // under g_startLock, once the stack exists

}  // namespace

Stack& Stack::Get() {
    // Never destroyed: stack threads may still run while the process ends.
    static Stack* stack = [] {
        // Built before g_startLock is taken, since the constructor takes that lock itself and
        // would otherwise deadlock.
        auto* made = new Stack;
        std::lock_guard<std::mutex> lock(g_startLock);
        g_built = made;
        return made;
    }();
    return *stack;
}

// Before the stack exists this only stores the function for the constructor to use; afterwards it
// also moves the existing stack onto the new air. A null function is stored but leaves the current
// air in place.
void Stack::SetStartAir(PFN_START_AIR start) {
    Stack* built;
    {
        std::lock_guard<std::mutex> lock(g_startLock);
        g_startAir = start;
        built = g_built;
    }
    if (built != nullptr && start != nullptr) built->StartOn(start);
}

// The start function gets a copy of the local device, which it may change, and runs without the
// lock. The copy becomes the local device only if an air was made; otherwise the old air and
// device stay.
void Stack::StartOn(PFN_START_AIR start) {
    AirDevice local;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        local = local_;
    }
    std::unique_ptr<Air> made(start(this, &local));
    if (!made) return;
    std::unique_ptr<Air> old;
    {
        // Waits for a channel announcement in progress, which uses air_ without mutex_, so the air
        // is not replaced under it.
        std::lock_guard<std::mutex> order(announcing_);
        std::lock_guard<std::mutex> lock(mutex_);
        old = std::move(air_);
        UseAir(std::move(made));
        local_ = local;
    }
    old.reset();  // outside the lock: an air may wait for its own thread
    AnnounceServerChannels();
}

Stack::Stack() : local_(DefaultLocalDevice()) {
    UseLoopbackAir();
    Loopback()->SetLocal(local_);
    // A handheld put on another air (by the tool or a test) starts there.
    PFN_START_AIR start;
    {
        std::lock_guard<std::mutex> lock(g_startLock);
        start = g_startAir;
    }
    // The air receives this pointer because Stack::Get cannot be entered again before the
    // constructor returns. If no air comes back, the loopback air set up above remains.
    if (start != nullptr)
        if (Air* air = start(this, &local_)) UseAir(std::unique_ptr<Air>(air));
    services_ = {&BtvServiceInstance(),
                 &HciServiceInstance(),
                 &L2cServiceInstance(),
                 &ScoPcmServiceInstance(),
                 &HcmServiceInstance(),
                 &StatusServiceInstance(),
                 &Rfc(),
                 &Sdp()};
    std::lock_guard<std::mutex> lock(mutex_);
    StartLocked();
}

void Stack::CreateEventsLocked() {
    if (stopEvent_ == nullptr) stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, CORVEX_STACK_STOP_EVENT);
    if (goneEvent_ == nullptr) goneEvent_ = CreateEventW(nullptr, TRUE, FALSE, CORVEX_STACK_GONE_EVENT);
}

void Stack::StartLocked() {
    if (running_) return;
    CreateEventsLocked();
    // The events may have existed already (created set by a waiter that
    // found no stack): running means both are clear.
    ResetEvent(stopEvent_);
    ResetEvent(goneEvent_);
    running_ = true;
}

// The flag falls before the services drop their state, all under the lock. A waiter woken by a
// dropped handle's event therefore sees running_ false and reports the stack down, not success.
void Stack::StopLocked() {
    if (!running_) return;
    running_ = false;
    SetEvent(stopEvent_);
    SetEvent(goneEvent_);
    for (Service* service : services_) service->DropAll();
}

void Stack::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return;
    StartLocked();
    NotifyStatusLocked({2, 3});
}

void Stack::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) return;
        StopLocked();
        NotifyStatusLocked({1});
    }
    // All RFCOMM users are gone by now, so this tells the air of the emptied set of server
    // channels. It comes after the block because it takes both locks itself.
    AnnounceServerChannels();
}

void Stack::Vanish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) {
            StopLocked();
            NotifyStatusLocked({1});
        }
        // Without the stack's handles the events cease to exist unless a
        // waiter still holds them.
        if (stopEvent_ != nullptr) CloseHandle(stopEvent_);
        if (goneEvent_ != nullptr) CloseHandle(goneEvent_);
        // Cleared so that the next start creates the events anew; WaitLocked also takes a null
        // stop event as the stack being down.
        stopEvent_ = goneEvent_ = nullptr;
    }
    AnnounceServerChannels();
}

void Stack::Reset() {
    std::unique_ptr<Air> old;
    if (Loopback() == nullptr) {
        // A fresh stack runs on the loopback air again.
        std::lock_guard<std::mutex> order(announcing_);
        std::lock_guard<std::mutex> lock(mutex_);
        old = std::move(air_);
        UseLoopbackAir();
    }
    old.reset();
    ResetState();
    AnnounceServerChannels();
}

// Drops the services' state whether or not the stack is running, and without setting the stop
// event or posting a status. StartLocked changes nothing if the stack was already up. The log is
// emptied last, leaving no entries from the reset itself.
void Stack::ResetState() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Service* service : services_) service->DropAll();
    readsBlock_ = false;
    holdSdp_ = false;
    holdInquiries_ = false;
    local_ = DefaultLocalDevice();
    if (LoopbackAir* loopback = Loopback()) {
        loopback->Clear();
        loopback->SetLocal(local_);
    }
    StartLocked();
    log_.ClearFailures();
    log_.Clear();
}

bool Stack::Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

void Stack::AddInterface(InterfaceObject* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_.insert(object);
}

void Stack::RemoveInterface(InterfaceObject* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Entries are removed before the live check, so no handed-out pointer can lead to this object
    // once the call returns.
    for (auto it = exposed_.begin(); it != exposed_.end();)
        it = it->second == object ? exposed_.erase(it) : std::next(it);
    if (live_.erase(object) == 0) return;
    for (Service* service : services_) service->DropOwner(object);
}

void Stack::Expose(const void* handedOut, InterfaceObject* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    exposed_[handedOut] = object;
}

// Each exposure can be taken once. A request with the wrong type returns null and leaves the entry
// for a later one.
InterfaceObject* Stack::TakeExposed(const void* handedOut, DWORD type) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = exposed_.find(handedOut);
    if (it == exposed_.end() || it->second->Type() != type) return nullptr;
    InterfaceObject* object = it->second;
    exposed_.erase(it);
    return object;
}

// Services let go of the object and its callbacks are closed while it is still whole; in the base
// destructor the derived part would already be gone. The type is read first because the object no
// longer exists when the channels are announced.
void Stack::Release(InterfaceObject* object) {
    bool fRfc = object->Type() == CORVEX_INTERFACE_RFC;
    RemoveInterface(object);
    object->Callbacks().Close();
    delete object;
    if (fRfc) AnnounceServerChannels();
}

// Called with the lock held and returns with it held, but releases it while sleeping, so callers
// must look up again whatever they found before. The event in ready must not be null, or the index
// of each result below would shift.
DWORD Stack::WaitLocked(std::unique_lock<std::mutex>& lock, HANDLE ready, HANDLE caller, DWORD timeout,
                        DWORD timeoutResult) {
    if (!running_ || stopEvent_ == nullptr) return CORVEX_ERR_STACK_DOWN;
    HANDLE handles[3] = {};
    DWORD count = 0;
    HANDLE self = GetCurrentProcess();
    for (HANDLE h : {ready, stopEvent_, caller}) {
        if (h == nullptr) continue;
        // Duplicates keep the wait valid if another thread closes the originals meanwhile, as
        // dropping a connection or Vanish does.
        if (!DuplicateHandle(self, h, self, &handles[count], 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            for (DWORD i = 0; i < count; ++i) CloseHandle(handles[i]);
            return CORVEX_ERR_INVALID_PARAMETER;  // the caller's event is not a handle
        }
        ++count;
    }
    lock.unlock();
    DWORD wait = WaitForMultipleObjects(count, handles, FALSE, timeout);
    for (DWORD i = 0; i < count; ++i) CloseHandle(handles[i]);
    lock.lock();
    switch (wait) {
        // The lowest signalled index wins, so a finished request beats a caller's cancel set at
        // the same time. A stop may have set this event too, hence the look at running_.
        case WAIT_OBJECT_0:
            return running_ ? 0 : CORVEX_ERR_STACK_DOWN;
        case WAIT_OBJECT_0 + 1:
            return CORVEX_ERR_STACK_DOWN;
        case WAIT_OBJECT_0 + 2:
            return CORVEX_ERR_CANCELLED;
        case WAIT_TIMEOUT:
            return timeoutResult;
    }
    return CORVEX_ERR_INVALID_PARAMETER;
}

void Stack::SetReadsBlock(bool block) {
    std::lock_guard<std::mutex> lock(mutex_);
    readsBlock_ = block;
}

void Stack::SetLocalDevice(const AirDevice& device) {
    std::lock_guard<std::mutex> lock(mutex_);
    local_ = device;
    if (LoopbackAir* loopback = Loopback()) loopback->SetLocal(local_);
}

LoopbackAir* Stack::Loopback() { return loopback_; }

void Stack::UseLoopbackAir() {
    std::unique_ptr<LoopbackAir> loopback = CreateLoopbackAir(this);
    loopback_ = loopback.get();
    air_ = std::move(loopback);
}

// Clears the loopback pointer before the loopback air can be replaced, so that Loopback() returns
// null and does not point to an air that is no longer in use.
void Stack::UseAir(std::unique_ptr<Air> air) {
    loopback_ = nullptr;
    air_ = std::move(air);
}

// With no function or no air made, the current air stays in place. On success the stack owns the
// new air.
DWORD Stack::InstallAir(PFN_CREATE_AIR create, void* context) {
    Air* made = create != nullptr ? create(this, context) : nullptr;
    if (made == nullptr) return CORVEX_ERR_INVALID_PARAMETER;
    std::unique_ptr<Air> old;
    {
        std::lock_guard<std::mutex> order(announcing_);
        std::lock_guard<std::mutex> lock(mutex_);
        old = std::move(air_);
        UseAir(std::unique_ptr<Air>(made));
    }
    old.reset();  // outside the lock: an air may wait for its own thread
    AnnounceServerChannels();
    return 0;
}

void Stack::AnnounceServerChannels() {
    // Held across both steps so that announcements reach the air in the order their sets were
    // read; otherwise an older set could arrive last. The air is called without mutex_, which
    // leaves it free to call back into the stack.
    std::lock_guard<std::mutex> order(announcing_);
    std::set<BYTE> channels;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        channels = Rfc().ServerChannelsLocked();
    }
    air_->SetServerChannels(channels);
}

AirDevice Stack::LocalDevice() {
    std::lock_guard<std::mutex> lock(mutex_);
    return local_;
}

}  // namespace corvex
