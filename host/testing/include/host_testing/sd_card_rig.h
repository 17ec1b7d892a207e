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
#include "type_a_card_settings.h"

namespace host::cards {
class TypeACard;
}

namespace host_testing {

// The settings and the operations logged are the card model's own
// (type_a_card_settings.h).
using host::cards::SdOperation;
using host::cards::SdStep;
using host::cards::TypeACardConfig;

// A card with the standard tuples: 0x91 (byte 2: 0 acknowledge mode, 1 not)
// and the function extension 0x22 with the given largest block.
TypeACardConfig TypeACardDefaults(bool acknowledge_mode = true, uint16_t max_block = 512);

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
