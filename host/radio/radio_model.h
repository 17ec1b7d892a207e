// The radio model: an HCI controller on the far end of a serial line that
// speaks BCSP, as a BlueCore radio behind a UART does. It answers the
// stack's start-up commands, the BCCMD requests of the vendor channel, and
// loops ACL and SCO back (or hands them to a test). It can be made silent,
// lossy, or go away. It runs its own thread; every call is thread-safe.
//
// Channels: 5 HCI commands and events (reliable), 6 ACL (reliable), 7 SCO
// (unreliable), 2 BCCMD (reliable).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "radio/bcsp_peer.h"
#include "radio/hooks/radio_counts.h"
#include "radio/hci_controller.h"
#include "serial/far_end.h"

namespace radio {

constexpr uint8_t kChannelVendor = 2;
constexpr uint8_t kChannelHci = 5;
constexpr uint8_t kChannelAcl = 6;
constexpr uint8_t kChannelSco = 7;

struct RadioSettings {
    ControllerIdentity identity;
    BcspPeer::Config bcsp;
    bool pace = false;  // keep the radio's transmitter to the line's baud rate
};

// The packet counts and the BCSP end's own.
struct RadioStats : RadioCounts {
    BcspPeer::Stats bcsp;
};

class RadioModel {
public:
    // A hook sees one packet of its kind; returning true takes it (no
    // default answer or loop-back). Hooks run on the radio's thread.
    using PacketHook = std::function<bool(const Bytes& packet)>;

    // The radio on a line end it owns; its thread starts at once.
    explicit RadioModel(std::unique_ptr<host::serial::FarEnd> line, RadioSettings settings = {});
    // On the far end of the in-process pipe `name`; null when the pipe has
    // a far end already.
    static std::unique_ptr<RadioModel> OnPipe(const std::string& name, RadioSettings settings = {});
    // On a tty (the slave of a port's pseudo-terminal); null with `*error`.
    static std::unique_ptr<RadioModel> OnTty(const std::string& path, RadioSettings settings, std::string* error);
    ~RadioModel();
    RadioModel(const RadioModel&) = delete;
    RadioModel& operator=(const RadioModel&) = delete;

    bool LinkUp() const;
    // Waits (real time) until BCSP link establishment completed.
    bool WaitLinkUp(int timeout_ms);
    // A silent radio hears nothing and says nothing.
    void SetSilent(bool silent);
    // Loses one frame in n, on average, in each direction (0: none); the
    // losses are pseudo-random and the same on every run.
    void SetLossEvery(unsigned n);
    // The radio leaves the line (its end closes); the model stays inert.
    void GoAway();

    void SetCommandHook(PacketHook hook);
    void SetAclHook(PacketHook hook);
    void SetScoHook(PacketHook hook);
    void SetVendorHook(PacketHook hook);
    // Progress lines for a person watching (link up, each command).
    void SetLogger(std::function<void(const std::string&)> logger);

    void SendEvent(Bytes event);
    void SendAcl(Bytes packet);
    void SendSco(Bytes packet);
    void SendVendor(Bytes reply);

    RadioStats Stats() const;
    std::vector<uint16_t> CommandLog() const;
    uint8_t ScanEnable() const;

private:
    void Run();
    void Handle(uint8_t channel, const Bytes& payload);
    void Log(const std::string& line);
    void Wake();
    bool Lose(uint32_t* state);

    RadioSettings settings_;
    std::unique_ptr<host::serial::FarEnd> line_;

    mutable std::mutex lock_;
    std::condition_variable link_changed_;
    BcspPeer peer_;
    HciController controller_;
    std::vector<std::pair<uint8_t, Bytes>> arrived_;  // taken from the peer, handled outside the lock
    RadioStats stats_;
    std::vector<uint16_t> command_log_;
    PacketHook command_hook_, acl_hook_, sco_hook_, vendor_hook_;
    std::function<void(const std::string&)> logger_;
    bool silent_ = false;
    unsigned loss_every_ = 0;
    uint32_t loss_in_ = 0x2545F491, loss_out_ = 0x9E3779B9;
    bool stopping_ = false;
    bool link_was_up_ = false;
    std::thread thread_;
};

}  // namespace radio
