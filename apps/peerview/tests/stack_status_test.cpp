// Following the stack: commands that need it go away while it is down and
// come back when it is up; a stack that will not take the program ends it.
#include "host_testing/common_controls_driver.h"
#include "peerview_test_support.h"

namespace peerview_test {
namespace {

// Each check takes the wanted state as a parameter, so the same five places serve for the stack
// going down and coming up.
class PeerviewStackFixture : public PeerviewTest {
protected:
    // True only when all five places agree with the argument. A half-updated window therefore
    // satisfies neither true nor false, and a false result does not mean the opposite state holds.
    bool StackCommandsAre(bool enabled) const {
        return ButtonEnabled(IDM_NEW_DEVICES) == enabled && MenuEnabled(0, IDM_NEW_DEVICES) == enabled &&
               MenuEnabled(0, IDM_DEVICE_MANAGER) == enabled && MenuEnabled(2, IDM_NEW_DEVICES) == enabled &&
               MenuEnabled(0, IDM_PAIR) == enabled;
    }
    // The window reacts to a stack change in its own time, so the state is polled here instead of
    // read once.
    bool WaitForCommands(bool enabled) {
        return host_testing::WaitUntil([&] { return StackCommandsAre(enabled); });
    }
};

using PeerviewStackStatus = PeerviewStackFixture;

TEST_F(PeerviewStackStatus, StopAndStartTakeTheStackCommandsAwayAndBringThemBack) {
    StoreDevice(kAddressA, u"Phone");
    Start();
    EXPECT_EQ(stack_.CountCalls("IHcmLink::RegisterClient"), 1u) << "registered when the stack said it is up";
    ASSERT_TRUE(StackCommandsAre(true));

    stack_->Stop();
    ASSERT_TRUE(stack_.WaitForCalls("IHcmLink::UnregisterClient"));
    EXPECT_TRUE(WaitForCommands(false));
    EXPECT_TRUE(MenuEnabled(0, IDM_PROPERTIES)) << "a device's own commands stay";
    EXPECT_TRUE(MenuEnabled(0, IDM_DELETE));

    // Selecting a device while the stack is down offers no pairing.
    ASSERT_TRUE(Select(0));
    EXPECT_FALSE(MenuEnabled(0, IDM_PAIR));

    stack_->Start();
    // The count runs from the beginning of the test: one registration from the first start, one
    // from this one.
    ASSERT_TRUE(stack_.WaitForCalls("IHcmLink::RegisterClient", 2));
    EXPECT_TRUE(WaitForCommands(true));
    auto registrations = stack_.CallsTo("IHcmLink::RegisterClient");
    EXPECT_EQ(registrations.size(), 2u);

    // A second round shows that the new registration also follows the stack, and that none of it
    // puts up a message box.
    stack_->Stop();
    EXPECT_TRUE(WaitForCommands(false));
    stack_->Start();
    EXPECT_TRUE(WaitForCommands(true));
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(PeerviewStackStatus, AStackThatRefusesTheProgramEndsItAfterSayingWhy) {
    Start();
    stack_->Stop();
    ASSERT_TRUE(stack_.WaitForCalls("IHcmLink::UnregisterClient"));
    // The failure is set up before the stack comes up, because the program registers as soon as it
    // does. The 5 is the error number expected in the box's text.
    stack_->FailCall("IHcmLink::RegisterClient", 5, 1);
    stack_->Start();
    EXPECT_EQ(WaitForExit(), 0u);
    auto boxes = boxes_.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Bluetooth Devices could not connect to the Bluetooth stack (error 5) and will close.");
    EXPECT_EQ(boxes[0].caption, u"Bluetooth Devices");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_TOPMOST | MB_ICONSTOP));
    EXPECT_EQ(boxes[0].owner, nullptr);
}

TEST_F(PeerviewStackStatus, TheStatusCallbackIsRemovedWhenTheWindowCloses) {
    Start();
    EXPECT_EQ(Close(), 0u);
    // With the window closed, a further stop and start must add no registration, so the count
    // stays at the one from Start.
    stack_->Stop();
    stack_->Start();
    EXPECT_EQ(stack_.CountCalls("IHcmLink::RegisterClient"), 1u);
}

}  // namespace
}  // namespace peerview_test
