// The test control of the stack (HostStackControl).
#include "control_hooks.h"
#include "hci_service.h"
#include "l2c_service.h"
#include "loopback_air.h"
#include "rfc_service.h"
#include "sdp_service.h"

namespace corvex {

// Takes the stack mutex once for whichever service is asked, since the Locked functions expect it
// held. Callers must not hold it already, as std::mutex is not recursive. An interface type
// outside the cases below gives an empty list rather than an error.
std::vector<DWORD> HandlesOf(DWORD interfaceType) {
    std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
    switch (interfaceType) {
        case CORVEX_INTERFACE_BTV:
            return BtvHandlesLocked();
        case CORVEX_INTERFACE_RFC:
            return Rfc().HandlesLocked();
        case CORVEX_INTERFACE_HCI:
            return Hci().HandlesLocked();
        case CORVEX_INTERFACE_L2C:
            return L2c().HandlesLocked();
        case CORVEX_INTERFACE_SDP_CLIENT:
            return Sdp().ClientHandlesLocked();
        case CORVEX_INTERFACE_SDP_SERVER:
            return Sdp().ServerHandlesLocked();
    }
    return {};
}

namespace {

CBdAddress Address(DWORD lap, BYTE uap, WORD nap) { return CBdAddress(lap, uap, nap); }

// Scripted devices live in the loopback air; with another air in use there
// are none.
LoopbackAir* Loopback() { return Stack::Get().Loopback(); }

// Holds no state of its own: the methods forward to the one Stack, its services or the loopback
// air. Where a callee expects the stack mutex, it is taken around that call; calls on the Stack
// itself, the call log and the air are made without it.
class Control final : public stack_control::IStackControl {
public:
    void Reset() override {
        ClearStatusCallbacks();
        Stack::Get().Reset();
    }
    void Stop() override { Stack::Get().Stop(); }
    void Start() override { Stack::Get().Start(); }
    void Vanish() override { Stack::Get().Vanish(); }
    bool IsRunning() override { return Stack::Get().Running(); }

    // op must match the name the stack passes to Call character for character. A second script for
    // the same op replaces the first, count included: 3 times followed by 1 time leaves one
    // failure, not four. A result of 0 reads as no failure.
    void FailCall(const std::string& op, DWORD result, DWORD times) override {
        Stack::Get().Log().Fail(op, result, times);
    }
    void ClearFailures() override { Stack::Get().Log().ClearFailures(); }
    void SetReadsBlock(bool block) override { Stack::Get().SetReadsBlock(block); }
    void HoldSdpAnswers(bool hold) override { Stack::Get().SetHoldSdp(hold); }
    void HoldInquiries(bool hold) override { Stack::Get().SetHoldInquiries(hold); }

    void RecordCalls(bool record) override { Stack::Get().Log().SetRecording(record); }
    std::vector<stack_control::CallRecord> Calls() override { return Stack::Get().Log().Calls(); }
    void ClearCalls() override { Stack::Get().Log().Clear(); }
    // Needs RecordCalls(true), as a call made without recording is not counted. The count covers
    // the whole log, earlier records included: with two matching records present, a count of 2
    // returns true at once, so clear first or ask for 3 to await another. False means the time ran
    // out.
    bool WaitForCalls(const std::string& op, size_t count, DWORD timeoutMs) override {
        return Stack::Get().Log().WaitFor(op, count, timeoutMs);
    }

    // No lock here, because HandlesOf takes the stack mutex itself and a second lock on the same
    // thread is undefined behaviour.
    std::vector<DWORD> Handles(DWORD interfaceType) override { return HandlesOf(interfaceType); }
    DWORD RfcHandleForChannel(BYTE channel) override {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return Rfc().HandleForChannelLocked(channel);
    }

    DWORD QueueRfc(DWORD handle, CRfcCommand* message) override {
        // Ownership is taken before anything else, so the caller must not delete the message,
        // whatever the result. Being declared ahead of the lock, owned is destroyed after it, so a
        // message still left in it is deleted with the mutex already released.
        std::unique_ptr<CRfcCommand> owned(message);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return Rfc().QueueLocked(handle, std::move(owned));
    }
    DWORD QueueHci(DWORD handle, CHciBase* packet) override {
        std::unique_ptr<CHciBase> owned(packet);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return Hci().QueueLocked(handle, std::move(owned));
    }
    // The bound on lines is not enforced: the parameter is a plain pointer, so the caller must
    // make sure that six bytes are there.
    DWORD QueueBtv(DWORD handle, DWORD type, const std::vector<BYTE>& payload, const BYTE lines[6]) override {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return QueueBtvLocked(handle, type, payload, lines);
    }
    DWORD QueueL2cData(DWORD handle, WORD cid, const std::vector<BYTE>& data) override {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return L2c().QueueDataLocked(handle, cid, data);
    }
    DWORD FireL2c(DWORD handle, const stack_control::L2cIndication& indication) override {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return L2c().FireLocked(handle, indication);
    }
    DWORD FireScoPcm(DWORD operation) override {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return FireScoPcmLocked(operation);
    }
    DWORD FireHcmCompletion(DWORD slot, DWORD status) override {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return FireHcmCompletionLocked(slot, status);
    }

    void SetLocalDevice(DWORD lap, BYTE uap, WORD nap, const std::u16string& name, DWORD classOfDevice) override {
        // Starts from the defaults, not from the current local device, so fields other than the
        // address, name and class go back to their default values on each call.
        AirDevice local = DefaultLocalDevice();
        local.address = Address(lap, uap, nap);
        local.name = name;
        local.classOfDevice = classOfDevice;
        Stack::Get().SetLocalDevice(local);
    }
    void GetLocalAddress(DWORD* lap, BYTE* uap, WORD* nap) override {
        // The three parts are read from one copy of the address. A null pointer just skips its
        // part.
        CBdAddress address = Stack::Get().LocalDevice().address;
        if (lap != nullptr) *lap = address.GetLap();
        if (uap != nullptr) *uap = address.GetUap();
        if (nap != nullptr) *nap = address.GetNap();
    }
    void AddRemoteDevice(const stack_control::RemoteDevice& device) override {
        if (LoopbackAir* air = Loopback()) air->AddDevice(device);
    }
    DWORD AddRemoteRecord(DWORD lap, BYTE uap, WORD nap, CSdpService* record) override {
        if (LoopbackAir* air = Loopback()) return air->AddRecord(Address(lap, uap, nap), record);
        // Without a loopback air nothing takes over the record, so it is deleted here; the caller
        // must not use or delete it after this result.
        delete record;
        return CORVEX_ERR_UNSUPPORTED;
    }
    void RemoveRemoteDevice(DWORD lap, BYTE uap, WORD nap) override {
        if (LoopbackAir* air = Loopback()) air->RemoveDevice(Address(lap, uap, nap));
    }
    std::vector<BYTE> TakeRemoteReceived(DWORD lap, BYTE uap, WORD nap, BYTE channel) override {
        LoopbackAir* air = Loopback();
        // Also empty when no loopback air is in use, so the result alone does not tell a device
        // that sent nothing from an absent air.
        return air != nullptr ? air->TakeReceived(Address(lap, uap, nap), channel) : std::vector<BYTE>();
    }
    bool RemoteChannelOpen(DWORD lap, BYTE uap, WORD nap, BYTE channel) override {
        LoopbackAir* air = Loopback();
        return air != nullptr && air->ChannelOpen(Address(lap, uap, nap), channel);
    }
    DWORD RemoteSend(DWORD lap, BYTE uap, WORD nap, BYTE channel, const std::vector<BYTE>& data) override {
        LoopbackAir* air = Loopback();
        return air != nullptr ? air->RemoteSend(Address(lap, uap, nap), channel, data) : CORVEX_ERR_UNSUPPORTED;
    }
    DWORD RemoteDisconnect(DWORD lap, BYTE uap, WORD nap) override {
        LoopbackAir* air = Loopback();
        return air != nullptr ? air->RemoteDisconnect(Address(lap, uap, nap)) : CORVEX_ERR_UNSUPPORTED;
    }
    DWORD RemoteConnect(DWORD lap, BYTE uap, WORD nap, BYTE channel) override {
        LoopbackAir* air = Loopback();
        return air != nullptr ? air->RemoteConnect(Address(lap, uap, nap), channel) : CORVEX_ERR_UNSUPPORTED;
    }
    std::vector<std::shared_ptr<CSdpService>> LocalRecords() override {
        // The copies are made under the mutex, and the shared pointers keep them alive for the
        // caller after it is released. No loopback air is needed, unlike for the remote methods.
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return Sdp().local.Copies();
    }

    DWORD RemoteSetLines(DWORD lap, BYTE uap, WORD nap, BYTE channel, const stack_control::ModemLines& lines) override {
        LoopbackAir* air = Loopback();
        return air != nullptr ? air->RemoteSetLines(Address(lap, uap, nap), channel, lines) : CORVEX_ERR_UNSUPPORTED;
    }
    DWORD RemoteSendSettings(DWORD lap, BYTE uap, WORD nap, BYTE channel,
                             const stack_control::RemotePortSettings& settings) override {
        LoopbackAir* air = Loopback();
        return air != nullptr ? air->RemoteSendSettings(Address(lap, uap, nap), channel, settings)
                              : CORVEX_ERR_UNSUPPORTED;
    }
    std::vector<stack_control::ModemLines> TakeRemoteLines(DWORD lap, BYTE uap, WORD nap, BYTE channel) override {
        LoopbackAir* air = Loopback();
        return air != nullptr ? air->TakeLines(Address(lap, uap, nap), channel)
                              : std::vector<stack_control::ModemLines>();
    }
    std::vector<stack_control::RemotePortSettings> TakeRemoteSettings(DWORD lap, BYTE uap, WORD nap,
                                                                      BYTE channel) override {
        LoopbackAir* air = Loopback();
        return air != nullptr ? air->TakeSettings(Address(lap, uap, nap), channel)
                              : std::vector<stack_control::RemotePortSettings>();
    }
    DWORD QueueBtvSettings(DWORD handle, const DCB& settings) override {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return QueueBtvSettingsLocked(handle, settings);
    }
};

}  // namespace
}  // namespace corvex

extern "C" __declspec(dllexport) stack_control::IStackControl* HostStackControl() {
    // Created on the first call, with initialisation that C++ makes thread-safe, and not deleted,
    // so no destructor runs at exit while a caller still holds the pointer. Each call returns the
    // same object, which callers must not delete.
    static corvex::Control* control = new corvex::Control;
    return control;
}
