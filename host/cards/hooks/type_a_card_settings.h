// A Type-A SDIO card's settings and the bus operations it logs, shared by
// the card model (type_a_card.h) and the test hooks
// (host_testing/sd_card_rig.h).
#pragma once

#include <sdcardddk.h>

#include <cstdint>
#include <map>

#include "hci_packets.h"

namespace host::cards {

struct TypeACardConfig {
    uint8_t function = 1;
    uint8_t interface_code = SDIO_STANDARD_BT_TYPE_A;
    uint8_t capability = 0;  // CCCR card capability
    SD_INTERFACE_MODE bus_width = SD_INTERFACE_SD_4BIT;
    ULONG clock = 25000000;
    std::map<uint8_t, Bytes> tuples;  // the function's CIS, tuple bodies by code
    int handshake_busy_reads = 0;     // reads of register 0x12 that show bit 0 set
};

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

}  // namespace host::cards
