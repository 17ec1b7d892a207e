// Uartlink through the transport interface conformance suite, with the
// radio model on the far end of its serial port.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "transport_conformance.h"
#include "uartlink_rig.h"

namespace {

using transport_conformance::TransportTraits;
namespace btd = host_testing::btd;
using Bytes = host_testing::RadioRig::Bytes;

// Describes where Uartlink differs, for the suite to choose its expectations by. Reads that find
// nothing, or whose buffer is too small, answer FALSE, and the zeros in the limits mean that no
// error code is promised for a refused length.
TransportTraits UartlinkTraits() {
    TransportTraits t;
    t.empty_read_succeeds = false;
    t.small_read_succeeds = false;
    t.small_read_error = 0;  // Uartlink keeps its reasons to itself
    t.gather_code = btd::kReadSarSco;
    t.empty_gather_succeeds = false;
    t.unsupported_code = btd::kGetStatistics;
    t.reassembles_sco = true;
    t.limits = {
        {btd::kSendCommand, 1, 4095, 0},
        {btd::kSendAcl, 1, 4095, 0},
        {btd::kSendSco, 1, 4095, 0},
        {btd::kSendSarSco, 4, 2044, 0},
    };
    return t;
}

// Captures what the radio receives, by the send code that sent it.
class UartlinkHarness : public transport_conformance::TransportHarness {
public:
    explicit UartlinkHarness(std::u16string backend) { options_.backend = std::move(backend); }
    const TransportTraits& traits() const override { return traits_; }

    bool Start(std::string* why) override {
        rig_ = std::make_unique<uartlink_test::UartlinkRig>(options_);
        if (!rig_->Start(why)) return false;
        // Makes one hook per send code, holding the code by value since the hook outlives this
        // call. The lock and the notification pair with the wait in TakeSent.
        auto capture = [this](DWORD code) {
            return [this, code](const Bytes& packet) {
                std::lock_guard<std::mutex> guard(lock_);
                sent_[code].push_back(packet);
                arrived_.notify_all();
                return true;  // the test answers, not the radio
            };
        };
        rig_->radio()->SetCommandHook(capture(btd::kSendCommand));
        rig_->radio()->SetAclHook(capture(btd::kSendAcl));
        // What the radio receives as SCO is filed under kSendSco, whichever code sent it; nothing
        // is ever filed under kSendSarSco.
        rig_->radio()->SetScoHook(capture(btd::kSendSco));
        return true;
    }
    // The hooks point back at this harness, so the rig has to go while the lock, the condition
    // variable and the queues still exist.
    void Stop() override { rig_.reset(); }

    void InjectEvent(const Bytes& event) override { rig_->radio()->SendEvent(event); }
    void InjectAcl(const Bytes& packet) override { rig_->radio()->SendAcl(packet); }

    // Blocks are delivered when the next SCO packet would not fit: 34
    // payloads of 60 bytes fill one block of 2040 data bytes.
    DWORD QueueGatherItems(int count) override {
        // The extra packet pushes out the last full block: for two items, packet 69 delivers the
        // second block and stays behind as the start of a third.
        for (int i = 0; i < 34 * count + 1; ++i) {
            Bytes packet = {0x06, 0x00, 60};
            for (int k = 0; k < 60; ++k) packet.push_back(static_cast<uint8_t>(i * 7 + k));
            rig_->radio()->SendSco(packet);
        }
        return 4 + 34 * 60;
    }

    std::optional<Bytes> TakeSent(DWORD code, DWORD timeout_ms) override {
        std::unique_lock<std::mutex> guard(lock_);
        // The wait gives up the lock so that a hook can file its packet. Indexing the map creates
        // an empty queue for a code not seen yet, so such a code times out instead of failing.
        // Packets then leave oldest first.
        if (!arrived_.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return !sent_[code].empty(); }))
            return std::nullopt;
        Bytes packet = sent_[code].front();
        sent_[code].pop_front();
        return packet;
    }

private:
    TransportTraits traits_ = UartlinkTraits();
    uartlink_test::RigOptions options_;
    std::unique_ptr<uartlink_test::UartlinkRig> rig_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::map<DWORD, std::deque<Bytes>> sent_;
};

using transport_conformance::Param;
using transport_conformance::TransportConformance;
// Runs the whole suite twice, over a pipe and over a pty. The harness is the same in both; just
// the backend name handed to the rig differs.
INSTANTIATE_TEST_SUITE_P(Uartlink, TransportConformance,
                         ::testing::Values(Param{"Pipe", [] { return std::make_unique<UartlinkHarness>(u"pipe"); }},
                                           Param{"Pty", [] { return std::make_unique<UartlinkHarness>(u"pty"); }}),
                         transport_conformance::ParamName);

}  // namespace
