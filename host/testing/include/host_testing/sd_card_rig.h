// A Bluetooth SDIO card with the Type-A transport on the host's SD bus, for
// tests of the drivers that serve it (library `handheld_testing_cards`).
// Each HCI packet crosses the bus behind a 4-byte head (u24 total length,
// u8 service id) through the function's data port, read and written with
// byte-mode CMD53. The card logs every bus operation, can be told to fail
// operations, and can be ejected.
#pragma once

#include <sdcardddk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host_testing/card_rig.h"

namespace host::cards {
class TypeACard;
}

namespace host_testing {

struct TypeACardConfig {
    uint8_t function = 1;
    uint8_t interface_code = SDIO_STANDARD_BT_TYPE_A;
    uint8_t capability = 0;  // CCCR card capability
    SD_INTERFACE_MODE bus_width = SD_INTERFACE_SD_4BIT;
    ULONG clock = 25000000;
    std::map<uint8_t, Bytes> tuples;  // the function's CIS, tuple bodies by code
    int handshake_busy_reads = 0;     // reads of register 0x12 that show bit 0 set
};

// A card with the standard tuples: 0x91 (byte 2: 0 acknowledge mode, 1 not)
// and the function extension 0x22 with the given largest block.
TypeACardConfig TypeACardDefaults(bool acknowledge_mode = true, uint16_t max_block = 512);

enum class SdStep {
    kAny,
    kRegisterClient,
    kSetFeature,
    kInfoQuery,
    kGetTuple,
    kRegisterRead,
    kRegisterWrite,
    kCmd53Read,
    kCmd53Write,
    kConnectInterrupt,
};

// One bus operation as the card saw it.
struct SdOperation {
    SdStep step = SdStep::kAny;
    uint8_t function = 0;
    uint32_t address = 0;  // register address, tuple code, info type or feature
    uint32_t count = 0;    // CMD53 bytes
    uint8_t value = 0;     // register byte written or read
    SD_API_STATUS status = SD_API_STATUS_SUCCESS;
};

class TypeACard {
public:
    // A card with `controller` behind it; the card shares the controller's
    // model, so either may be destroyed first.
    TypeACard(const TypeACardConfig& config, const CardController& controller);
    ~TypeACard();
    TypeACard(const TypeACard&) = delete;
    TypeACard& operator=(const TypeACard&) = delete;

    // Puts the card on the bus; returns the device handle value a client
    // finds as ClientInfo.
    DWORD Insert();
    // Pulls the card: the client's slot-event callback gets SDCardEjected,
    // interrupts stop and every later call fails with DEVICE_REMOVED.
    void Eject();

    // ---- Faults ----
    // Operations are numbered from 0 as the card receives them. Operations
    // first .. first + count - 1 (of `step`, or of any kind) fail with `status`.
    void FailOperations(SdStep step, uint64_t first, uint64_t count, SD_API_STATUS status);
    // The next `count` operations of `step` fail with `status`.
    void FailNext(SdStep step, SD_API_STATUS status, uint64_t count = 1);
    void ClearFailures();

    // ---- Traffic towards the host ----
    // Raw bytes that stand for one packet, with whatever head they carry.
    void QueueRaw(Bytes raw);
    // While held, the interrupt thread calls nobody (packets pile up).
    void HoldInterrupts(bool held);
    // True when every packet for the host was taken and no callback runs.
    bool HostQueueIdle() const;
    size_t HostQueueSize() const;

    // ---- What the card saw ----
    uint64_t OperationCount() const;
    std::vector<SdOperation> Operations() const;
    void ClearOperations();
    uint64_t InterruptCallbacks() const;
    bool InterruptConnected() const;
    bool ClientRegistered() const;
    std::u16string ClientName() const;
    DWORD ClientFlags() const;
    std::vector<std::pair<SD_SET_FEATURE_TYPE, Bytes>> Features() const;
    SD_CARD_INTERFACE Interface() const;
    uint8_t Register(uint8_t function, uint8_t address) const;
    uint64_t DroppedCorruptPackets() const;
    std::vector<std::string> ProtocolErrors() const;
    bool acknowledge_mode() const;

private:
    std::shared_ptr<host::cards::TypeACard> card_;
};

// Takes the card with this device handle off the bus: later calls with the
// handle fail with SD_API_STATUS_INVALID_HANDLE.
void ForgetSdCard(DWORD device_handle);

}  // namespace host_testing
