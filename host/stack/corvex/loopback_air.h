// The loopback air: this handheld reaches itself (RFCOMM links and SDP
// queries to its own address come back to its own stack) and scripted
// devices, which tests add. Deliveries run on one air thread, in order.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "corvex_air.h"
#include "callback_thread.h"
#include "stack_control.h"

namespace corvex {

class ScriptedDevice;

class LoopbackAir final : public Air {
public:
    explicit LoopbackAir(AirHost* host);
    ~LoopbackAir() override;

    std::vector<AirDevice> Discover() override;
    bool RemoteName(const CBdAddress& address, std::u16string* name) override;
    bool Reachable(const CBdAddress& address) override;
    void QuerySdp(const CBdAddress& address, const CSdpService& request, SdpAnswer* answer) override;
    std::shared_ptr<RfcLinkEnd> OpenRfcLink(const CBdAddress& address,
                                            std::shared_ptr<RfcLinkListener> listener) override;

    // This handheld as the air knows it (kept here, so the air never asks
    // the stack while the stack may be asking the air).
    void SetLocal(const AirDevice& local);

    // ---- Scripted devices.
    void AddDevice(const stack_control::RemoteDevice& device);
    DWORD AddRecord(const CBdAddress& address, CSdpService* record);
    void RemoveDevice(const CBdAddress& address);
    void Clear();
    std::vector<BYTE> TakeReceived(const CBdAddress& address, BYTE channel);
    bool ChannelOpen(const CBdAddress& address, BYTE channel);
    DWORD RemoteSend(const CBdAddress& address, BYTE channel, const std::vector<BYTE>& data);
    DWORD RemoteSetLines(const CBdAddress& address, BYTE channel, const stack_control::ModemLines& lines);
    DWORD RemoteSendSettings(const CBdAddress& address, BYTE channel,
                             const stack_control::RemotePortSettings& settings);
    std::vector<stack_control::ModemLines> TakeLines(const CBdAddress& address, BYTE channel);
    std::vector<stack_control::RemotePortSettings> TakeSettings(const CBdAddress& address, BYTE channel);
    DWORD RemoteDisconnect(const CBdAddress& address);
    DWORD RemoteConnect(const CBdAddress& address, BYTE channel);

    // A linked pair of ends delivering through the air thread.
    std::pair<std::shared_ptr<RfcLinkEnd>, std::shared_ptr<RfcLinkEnd>> MakeLink(
        std::shared_ptr<RfcLinkListener> first, std::shared_ptr<RfcLinkListener> second);

private:
    std::shared_ptr<ScriptedDevice> Find(const CBdAddress& address);
    // The device when its link stands with the channel open, else null.
    std::shared_ptr<ScriptedDevice> FindOpen(const CBdAddress& address, BYTE channel);

    AirHost* host_;
    AirDevice local_;
    std::mutex mutex_;
    std::map<ULONGLONG, std::shared_ptr<ScriptedDevice>> devices_;
    std::shared_ptr<CallbackThread> thread_;
};

}  // namespace corvex
