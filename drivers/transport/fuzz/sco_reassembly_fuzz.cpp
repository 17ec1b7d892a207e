// SCO packets from the radio (channel 7, up to a whole receive buffer) joined
// into blocks: every block handed on must be well formed.
#include <windows.h>

#include <cstdlib>

#include "btd_interface.h"
#include "sco_sar.h"

namespace {

class CheckingPath : public ScoPath {
public:
    DWORD Deliver(const BYTE* block, DWORD length) override {
        const DWORD data = block[2] | (block[3] << 8);
        if (length < BTD_SCO_BLOCK_HEADER || length > BTD_SCO_BLOCK_MAX || data != length - BTD_SCO_BLOCK_HEADER)
            std::abort();
        return 0;
    }
    DWORD Send(const BYTE*, DWORD) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CheckingPath owner;
    static ScoSar* sar = [] {
        ScoSar* s = new ScoSar();
        if (s->Create(BTD_SCO_BLOCK_MAX, 60, &owner) != 0) std::abort();
        return s;
    }();
    // Each packet: a two-byte length (taken modulo a receive buffer), then its bytes.
    while (size >= 2) {
        size_t length = (data[0] | (data[1] << 8)) % (BTD_SCO_BLOCK_MAX + 1);
        data += 2;
        size -= 2;
        if (length > size) length = size;
        sar->Reassemble(data, static_cast<DWORD>(length));
        data += length;
        size -= length;
    }
    return 0;
}
