// The radio model on the far end of a host COM port, for tests of the
// drivers that talk to it: an HCI controller behind BCSP that answers the
// stack's start-up commands and the vendor channel and loops ACL and SCO
// back, unless a test takes those packets (hooks) or sends its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "radio_counts.h"

namespace radio {
class RadioModel;
}

namespace host_testing {

struct RadioOptions {
    bool pace = false;  // the radio's transmitter keeps to the line's baud rate
};

// What the radio has seen and sent so far is the model's own record
// (radio_counts.h).
using radio::RadioCounts;

class RadioRig {
public:
    using Bytes = std::vector<uint8_t>;
    // Sees one packet from the host; true takes it (the radio neither
    // answers nor loops it back).
    using PacketHook = std::function<bool(const Bytes& packet)>;

    // On the far end of the in-process pipe `pipe` ("pipe" COM ports); null
    // when the pipe has a far end already.
    static std::unique_ptr<RadioRig> OnPipe(const std::string& pipe, RadioOptions options = {});
    // On a tty (the slave of a "pty" COM port); null with `error` set.
    static std::unique_ptr<RadioRig> OnTty(const std::string& path, RadioOptions options, std::string* error);
    ~RadioRig();
    RadioRig(const RadioRig&) = delete;
    RadioRig& operator=(const RadioRig&) = delete;

    // Waits up to timeout_ms for the BCSP link with the host to come up.
    bool WaitLinkUp(int timeout_ms);
    // A silent radio takes everything and answers nothing.
    void SetSilent(bool silent);

    void SetCommandHook(PacketHook hook);
    void SetAclHook(PacketHook hook);
    void SetScoHook(PacketHook hook);
    void SetVendorHook(PacketHook hook);

    void SendEvent(Bytes event);
    void SendAcl(Bytes packet);
    void SendSco(Bytes packet);
    void SendVendor(Bytes reply);

    RadioCounts Counts() const;
    // The opcodes of the HCI commands it received, in order.
    std::vector<uint16_t> CommandLog() const;

private:
    explicit RadioRig(std::unique_ptr<radio::RadioModel> model);
    std::unique_ptr<radio::RadioModel> model_;
};

}  // namespace host_testing
