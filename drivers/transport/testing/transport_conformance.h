// The transport interface conformance suite: one table of checks that every
// transport driver (Uartlink, Slotwire, Cfwire) runs through its own
// harness. A transport links the object library `transport_conformance`,
// implements TransportHarness for its far end (radio model, card model),
// describes where it differs in TransportTraits, and instantiates the suite:
//
//   INSTANTIATE_TEST_SUITE_P(Slotwire, TransportConformance,
//       ::testing::Values(transport_conformance::Param{"Slotwire", [] {
//           return std::make_unique<SlotwireHarness>(); }}),
//       transport_conformance::ParamName);
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host_testing/transport_caller.h"

namespace transport_conformance {

using host_testing::Bytes;

// What the interface leaves to each driver (the differences table).
struct TransportTraits {
    // Single read (READ_EVENT) with nothing queued: TRUE with 0 bytes, or FALSE.
    bool empty_read_succeeds = false;
    // Single read into a buffer smaller than the oldest packet: TRUE with 0
    // bytes, or FALSE with `small_read_error` (0: no error code promised).
    bool small_read_succeeds = false;
    DWORD small_read_error = 0;
    // The gathering read this driver offers for the gathering checks, and
    // whether it answers TRUE with 0 bytes when nothing is queued or fits.
    DWORD gather_code = host_testing::btd::kReadSarSco;
    bool empty_gather_succeeds = false;
    // A code outside the driver's set (answered FALSE, error 50).
    DWORD unsupported_code = host_testing::btd::kGetStatistics;
    // IOCTL_BTD_FREE_BUFFER is in the set (and frees nothing it did not hand out).
    bool free_buffer_supported = true;
    // Error of a read without the actual-size pointer.
    DWORD missing_actual_error = ERROR_INVALID_PARAMETER;
    // Received SCO goes through reassembly: READ_SCO never finds data.
    bool reassembles_sco = true;
    // How much faster than real time the harness runs device time: the
    // suite's waits (device time) for what is on its way are stretched by it,
    // so that they stay seconds of real time under load.
    double clock_scale = 1;

    struct Limit {
        DWORD code;   // a send code
        DWORD min;    // shortest accepted input
        DWORD max;    // longest accepted input
        DWORD error;  // error of a refused length (0: no code promised)
    };
    std::vector<Limit> limits;
};

// A driver under test with its far end.
class TransportHarness {
public:
    virtual ~TransportHarness() = default;
    virtual const TransportTraits& traits() const = 0;
    // Loads the driver and its far end; false (with a reason) when it cannot.
    virtual bool Start(std::string* why) = 0;
    virtual void Stop() = 0;
    // The device the stack opens ("BTD1:").
    virtual const char16_t* device() const { return u"BTD1:"; }
    // The far end sends a packet to the driver.
    virtual void InjectEvent(const Bytes& event) = 0;
    virtual void InjectAcl(const Bytes& packet) = 0;
    // The far end sends what makes `count` items queue for the gathering
    // read; returns the size of each item.
    virtual DWORD QueueGatherItems(int count) = 0;
    // The packet the far end received for a send with `code`.
    virtual std::optional<Bytes> TakeSent(DWORD code, DWORD timeout_ms) = 0;
};

struct Param {
    const char* name;
    std::function<std::unique_ptr<TransportHarness>()> make;
};

inline std::string ParamName(const ::testing::TestParamInfo<Param>& info) { return info.param.name; }
// Named in test listings by its name, not its bytes.
inline void PrintTo(const Param& param, std::ostream* os) { *os << param.name; }

class TransportConformance : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override;
    void TearDown() override;
    const TransportTraits& traits() const { return harness_->traits(); }
    // Injects packets in order, then an ACL marker, and waits for the
    // marker: whatever came before it is queued.
    void InjectEventsAndSettle(const std::vector<Bytes>& events);
    BOOL ReadInto(DWORD code, DWORD size, Bytes* out, DWORD* returned);
    // The suite's wait (device time) for a packet or event on its way.
    DWORD Wait() const;

    std::unique_ptr<TransportHarness> harness_;
    std::unique_ptr<host_testing::TransportCaller> caller_;
};

}  // namespace transport_conformance
