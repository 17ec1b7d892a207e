// Slotwire through the transport interface conformance suite, with a Type-A
// card model and the radio model's controller on the far end.
#include "slotwire_rig.h"
#include "transport_conformance.h"

namespace {

using host_testing::HciType;
using transport_conformance::TransportConformance;
using transport_conformance::TransportTraits;
namespace btd = host_testing::btd;

TransportTraits SlotwireTraits() {
    TransportTraits t;
    t.empty_read_succeeds = false;
    t.small_read_succeeds = false;
    t.small_read_error = ERROR_INVALID_PARAMETER;
    t.gather_code = btd::kReadSarSco;
    t.empty_gather_succeeds = true;
    t.unsupported_code = btd::kGetStatistics;
    t.missing_actual_error = ERROR_INVALID_PARAMETER;
    t.reassembles_sco = true;
    // Too long: 1117; empty: 87 (so no single code for every refusal).
    t.limits = {
        {btd::kSendCommand, 1, 276, 0},
        {btd::kSendAcl, 1, 1020, 0},
        {btd::kSendSco, 1, 1020, 0},
        {btd::kSendSarSco, 4, 2044, 0},
    };
    return t;
}

HciType TypeOf(DWORD code) {
    return code == btd::kSendCommand ? HciType::kCommand : code == btd::kSendAcl ? HciType::kAcl : HciType::kSco;
}

class SlotwireHarness : public transport_conformance::TransportHarness {
public:
    const TransportTraits& traits() const override { return traits_; }
    bool Start(std::string* why) override {
        if (!rig_.Start(why)) return false;
        for (HciType type : {HciType::kCommand, HciType::kAcl, HciType::kSco}) rig_.controller()->Capture(type, true);
        return true;
    }
    void Stop() override { rig_.Stop(); }
    void InjectEvent(const host_testing::Bytes& event) override {
        rig_.controller()->SendToHost(HciType::kEvent, event);
    }
    void InjectAcl(const host_testing::Bytes& packet) override { rig_.controller()->SendToHost(HciType::kAcl, packet); }
    // A block is delivered when the next SCO packet would not fit: 34
    // payloads of 60 bytes fill one block of 2040 data bytes.
    DWORD QueueGatherItems(int count) override {
        for (int i = 0; i < 34 * count + 1; ++i) {
            host_testing::Bytes packet = {0x06, 0x00, 60};
            for (int k = 0; k < 60; ++k) packet.push_back(static_cast<uint8_t>(i * 7 + k));
            rig_.controller()->SendToHost(HciType::kSco, packet);
        }
        return 4 + 34 * 60;
    }
    std::optional<host_testing::Bytes> TakeSent(DWORD code, DWORD timeout_ms) override {
        return rig_.controller()->TakeCaptured(TypeOf(code), std::chrono::milliseconds(timeout_ms));
    }

private:
    TransportTraits traits_ = SlotwireTraits();
    cards_test::SlotwireRig rig_;
};

INSTANTIATE_TEST_SUITE_P(Slotwire, TransportConformance,
                         ::testing::Values(transport_conformance::Param{
                             "Slotwire", [] { return std::make_unique<SlotwireHarness>(); }}),
                         transport_conformance::ParamName);

}  // namespace
