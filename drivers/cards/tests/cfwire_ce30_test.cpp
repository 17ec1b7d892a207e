// Cfwire's Windows CE 3.0 build (the driver compiled with
// CFWIRE_CE30_BUILD): it needs the 24 entry points of that platform's card
// services, CardSystemPower among them, and then serves as the other build.
#include <gtest/gtest.h>

#include "cfwire_rig.h"

extern "C" {
// Declared by hand because the test calls the driver's entry points directly, without the device
// manager.
DWORD_PTR BTD_Init(LPCWSTR activeKey, LPCVOID);
BOOL BTD_Deinit(DWORD_PTR context);
DWORD_PTR BTD_Open(DWORD_PTR context, DWORD access, DWORD share);
BOOL BTD_Close(DWORD_PTR context);
}

namespace {

using host_testing::PcmciaBuild;

// Each row gets its own rig, so a failed binding in one cannot affect the next. The first row has
// the full set of entry points; the other two lack one that this build needs.
TEST(CfwireCe30Build, BindsTheTwentyFourEntryPoints) {
    struct Case {
        const char* name;
        PcmciaBuild services;
        std::vector<std::string> omit;
        bool card_up;
    } cases[] = {
        {"Windows CE 3.0 card services", PcmciaBuild::kCe30, {}, true},
        {"no CardSystemPower", PcmciaBuild::kCe4, {}, false},
        {"the 23rd missing", PcmciaBuild::kCe30, {"CardAccessConfigurationRegister"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cards_test::CfwireOptions options;
        options.build = c.services;
        options.omit = c.omit;
        cards_test::CfwireRig rig(options);
        std::string why;
        ASSERT_TRUE(rig.Prepare(&why)) << why;
        DWORD_PTR driver = BTD_Init(cards_test::CfwireRig::kActiveKey, nullptr);
        // BTD_Init succeeds in all three rows; a missing entry point shows up later, when BTD_Open
        // tries to bring the card up.
        ASSERT_NE(driver, 0u);
        SetLastError(0);
        DWORD_PTR open = BTD_Open(driver, GENERIC_READ | GENERIC_WRITE, 0);
        EXPECT_EQ(open != 0, c.card_up);
        // The socket's interrupt follows the open: requested when the card came up, absent when it
        // did not.
        EXPECT_EQ(host_testing::GetSocketState(rig.options().socket).irq, c.card_up);
        if (open != 0) {
            EXPECT_TRUE(BTD_Close(open));
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_IN_USE));
        }
        // Holds on both paths: after the close of a good open, and straight after a failed one.
        EXPECT_EQ(host_testing::GetSocketState(rig.options().socket).clients, 0u);
        EXPECT_TRUE(BTD_Deinit(driver));
    }
}

}  // namespace
