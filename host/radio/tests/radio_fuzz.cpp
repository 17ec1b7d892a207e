// The radio's parsers of what comes over the line: BCSP frames (SLIP,
// header, CRC, link establishment, sequencing) and the HCI commands and
// BCCMD requests they carry.
#include <cstddef>
#include <cstdint>

#include "radio/bcsp_peer.h"
#include "radio/hci_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    radio::BcspPeer peer{radio::BcspPeer::Config{}};
    radio::HciController controller;
    peer.on_packet = [&](uint8_t, radio::Bytes payload) {
        controller.OnCommand(payload);
        controller.OnVendor(payload);
    };
    // The input as the line delivers it, in pieces, with time moving.
    uint64_t now = 0;
    for (size_t at = 0; at < size; at += 64, now += 100) {
        peer.OnBytes(data + at, size - at < 64 ? size - at : 64, now);
        peer.Poll(now);
        peer.TakeOutput();
    }
    radio::Bytes whole(data, data + size);
    controller.OnCommand(whole);
    controller.OnVendor(whole);
    return 0;
}
