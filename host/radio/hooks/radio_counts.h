// The packets the radio model has seen and sent so far: shared by the model
// (radio_model.h, whose statistics add its BCSP end's) and the test hooks
// (host_testing/radio_rig.h).
#pragma once

#include <cstdint>

namespace radio {

struct RadioCounts {
    uint64_t commands = 0, events_sent = 0;
    uint64_t acl_in = 0, acl_in_bytes = 0, acl_out = 0;
    uint64_t sco_in = 0, sco_out = 0;
    uint64_t vendor_in = 0;
};

}  // namespace radio
