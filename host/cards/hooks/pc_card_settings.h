// A CF card's settings, the builds of card services, a socket's state and
// what stands behind a card I/O window: shared by the card models
// (cf_card.h, card_services.h, io_window.h) and the test hooks
// (host_testing/pc_card_rig.h).
#pragma once

#include <cardserv.h>

#include <cstddef>
#include <cstdint>

#include "hci_packets.h"

namespace host::cards {

struct CfCardConfig {
    uint16_t manufacturer = 0x0104;
    uint16_t card_id = 0x0001;
    uint8_t config_index = 0x21;
    uint32_t io_base = 0x0000;
    uint32_t io_length = 0x80;
    size_t transmit_fifo = 1024;
    size_t receive_fifo = 16;
    bool ready_indications = true;
};

enum class PcmciaBuild {
    kCe4,   // 26 entry points
    kCe30,  // 24: CardSystemPower in place of the power and modify calls
};

struct SocketState {
    size_t clients = 0;  // registered clients (all sockets)
    size_t windows = 0;  // windows requested on the socket
    size_t mapped_windows = 0;
    bool irq = false;
    bool configured = false;
    CARD_REGISTER_PARMS last_registration{};
    CARD_WINDOW_PARMS last_window{};
    uint32_t mapped_address = 0;  // card address of the last mapping
    uint32_t mapped_size = 0;
    Bytes configuration;  // the CARD_CONFIG_INFO bytes requested
};

// What stands behind a card I/O window.
class IoWindowHandler {
public:
    virtual ~IoWindowHandler() = default;
    // One byte at `offset` from the window's start; false reports a fault,
    // as a pulled card does.
    virtual bool Read(uint32_t offset, uint8_t* value) = 0;
    virtual bool Write(uint32_t offset, uint8_t value) = 0;
};

}  // namespace host::cards
