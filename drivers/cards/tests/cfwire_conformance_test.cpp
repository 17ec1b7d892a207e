// Cfwire through the transport interface conformance suite, with a CF card
// model and the radio model's controller on the far end.
#include "cfwire_rig.h"
#include "transport_conformance.h"

namespace {

using host_testing::HciType;
using transport_conformance::TransportConformance;
using transport_conformance::TransportTraits;
namespace btd = host_testing::btd;

// Tells the shared suite which of the permitted behaviours to expect from this driver.
TransportTraits CfwireTraits() {
    TransportTraits t;
    t.empty_read_succeeds = true;
    // A read into too small a buffer counts as a success here, so the error beside it is 0.
    t.small_read_succeeds = true;
    t.small_read_error = 0;
    t.gather_code = btd::kReadEvents;
    t.empty_gather_succeeds = true;
    t.unsupported_code = btd::kSendSco;
    t.free_buffer_supported = false;
    t.missing_actual_error = ERROR_INVALID_PARAMETER;
    t.reassembles_sco = false;
    t.clock_scale = cards_test::kRigClockScale;
    // Commands and ACL packets share the same bounds and the same error.
    t.limits = {
        {btd::kSendCommand, 2, 344, ERROR_INVALID_PARAMETER},
        {btd::kSendAcl, 2, 344, ERROR_INVALID_PARAMETER},
    };
    return t;
}

// Joins the suite to the rig from the far end: what the suite injects, the controller sends to the
// host, and what the driver sends is taken from the controller's captures.
class CfwireHarness : public transport_conformance::TransportHarness {
public:
    const TransportTraits& traits() const override { return traits_; }
    bool Start(std::string* why) override {
        // When the rig does not start, its reason is left in `why` and the controller is not
        // touched.
        if (!rig_.Start(why)) return false;
        // Capturing has to be on before the suite's first send, because TakeSent looks for packets
        // among the captured ones.
        rig_.controller()->Capture(HciType::kCommand, true);
        rig_.controller()->Capture(HciType::kAcl, true);
        return true;
    }
    void Stop() override { rig_.Stop(); }
    void InjectEvent(const host_testing::Bytes& event) override {
        rig_.controller()->SendToHost(HciType::kEvent, event);
    }
    void InjectAcl(const host_testing::Bytes& packet) override { rig_.controller()->SendToHost(HciType::kAcl, packet); }
    // Events of 20 bytes (payloads, as gathering reads return them).
    DWORD QueueGatherItems(int count) override {
        for (int i = 0; i < count; ++i) {
            host_testing::Bytes event = {0x0F, 18};
            // The payload is shifted by one per event: the first holds 0 to 17, the second 1 to
            // 18. Neighbours therefore differ, and a swapped or repeated one shows.
            for (int k = 0; k < 18; ++k) event.push_back(static_cast<uint8_t>(i + k));
            rig_.controller()->SendToHost(HciType::kEvent, event);
        }
        // Two header bytes and 18 of payload.
        return 20;
    }
    std::optional<host_testing::Bytes> TakeSent(DWORD code, DWORD timeout_ms) override {
        // Every code other than the command's is treated as ACL, which suffices for the two codes
        // listed in the limits.
        HciType type = code == btd::kSendCommand ? HciType::kCommand : HciType::kAcl;
        return rig_.controller()->TakeCaptured(type, std::chrono::milliseconds(timeout_ms));
    }

private:
    // Kept as a member because traits() returns a reference to it.
    TransportTraits traits_ = CfwireTraits();
    cards_test::CfwireRig rig_;
};

// The suite gets a factory rather than an object, and each call of it builds a harness with a rig
// of its own.
INSTANTIATE_TEST_SUITE_P(Cfwire, TransportConformance,
                         ::testing::Values(transport_conformance::Param{
                             "Cfwire", [] { return std::make_unique<CfwireHarness>(); }}),
                         transport_conformance::ParamName);

}  // namespace
