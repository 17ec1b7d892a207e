// This process's stand-in stack for one test on the air between handhelds.
// A process holds one stack for all its tests; this gives each test a fresh
// one (no services, links, channels or air left by an earlier test), moved
// onto the air its device settings say, and leaves it fresh again, back on
// its loopback air, when the test ends.
//
//   host_testing::TempDeviceRoot root;               // first: the settings go there
//   host_testing::AirStack stack;                    // fresh, on the loopback air
//   host_testing::WriteAirSetting(u"Enabled", 1);    // and any other air settings
//   ASSERT_TRUE(stack.GoOnAir());                    // on the air its settings say
#pragma once

#include "host_testing/stack_script.h"

namespace host_testing {

class AirStack {
public:
    AirStack() = default;  // the script resets the stack
    AirStack(const AirStack&) = delete;
    AirStack& operator=(const AirStack&) = delete;

    // Puts the stack on the air as the device settings now say (the air
    // ports, exposed channels and peers of this test); false when it stays
    // alone (the air is off or cannot start).
    bool GoOnAir();

private:
    StackScript stack_;
};

}  // namespace host_testing
