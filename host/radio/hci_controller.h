// The HCI side of the radio model: answers the commands a stack sends at
// start-up (Bluetooth Core, Vol 2 Part E, section 7) and the BCCMD requests of
// the vendor channel, as a BlueCore-style controller does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "radio/bcsp_peer.h"

namespace radio {

// HCI opcodes (OGF << 10 | OCF).
constexpr uint16_t kOpSetEventMask = 0x0C01;
constexpr uint16_t kOpReset = 0x0C03;
constexpr uint16_t kOpSetEventFilter = 0x0C05;
constexpr uint16_t kOpWriteLocalName = 0x0C13;
constexpr uint16_t kOpReadLocalName = 0x0C14;
constexpr uint16_t kOpReadScanEnable = 0x0C19;
constexpr uint16_t kOpWriteScanEnable = 0x0C1A;
constexpr uint16_t kOpReadLocalVersion = 0x1001;
constexpr uint16_t kOpReadLocalFeatures = 0x1003;
constexpr uint16_t kOpReadBufferSize = 0x1005;
constexpr uint16_t kOpReadBdAddr = 0x1009;

// HCI events and status codes.
constexpr uint8_t kEventCommandComplete = 0x0E;
constexpr uint8_t kStatusSuccess = 0x00;
constexpr uint8_t kStatusUnknownCommand = 0x01;
constexpr uint8_t kStatusInvalidParameters = 0x12;

// BCCMD (the vendor command channel): type, length in words, sequence
// number, variable id and status, then the value.
constexpr uint16_t kBccmdGetReq = 0x0000;
constexpr uint16_t kBccmdGetResp = 0x0001;
constexpr uint16_t kBccmdSetReq = 0x0002;
constexpr size_t kBccmdHeader = 10;

struct ControllerIdentity {
    std::array<uint8_t, 6> address = {0x56, 0x34, 0x12, 0x5B, 0x02, 0x00};  // 00:02:5B:12:34:56, little-endian
    uint8_t hci_version = 0x01;                                             // 1.1
    uint16_t hci_revision = 0x0C5C;
    uint8_t lmp_version = 0x01;
    uint16_t manufacturer = 10;  // Cambridge Silicon Radio
    uint16_t lmp_subversion = 0x0C5C;
    std::array<uint8_t, 8> features = {0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00};
    uint16_t acl_mtu = 310;
    uint8_t sco_mtu = 64;
    uint16_t acl_packets = 10;
    uint16_t sco_packets = 8;
};

class HciController {
public:
    explicit HciController(ControllerIdentity identity = {});

    // Answers one command packet (opcode, parameter length, parameters):
    // its Command Complete event, or nothing for a packet that is not a
    // command at all.
    std::vector<Bytes> OnCommand(const Bytes& command);
    // Answers a BCCMD request with its GETRESP.
    Bytes OnVendor(const Bytes& request) const;

    uint8_t scan_enable() const { return scan_enable_; }
    const ControllerIdentity& identity() const { return identity_; }

private:
    struct Handler;
    static const Handler kHandlers[];

    Bytes Reset(const Bytes&);
    Bytes Accept(const Bytes&);
    Bytes ReadLocalName(const Bytes&);
    Bytes WriteLocalName(const Bytes&);
    Bytes ReadScanEnable(const Bytes&);
    Bytes WriteScanEnable(const Bytes&);
    Bytes ReadLocalVersion(const Bytes&);
    Bytes ReadLocalFeatures(const Bytes&);
    Bytes ReadBufferSize(const Bytes&);
    Bytes ReadBdAddr(const Bytes&);

    ControllerIdentity identity_;
    uint8_t scan_enable_ = 0;
    std::array<uint8_t, 248> name_{};
};

// Builds a Command Complete event for `opcode` with its return parameters.
Bytes CommandComplete(uint16_t opcode, const Bytes& parameters);

}  // namespace radio
