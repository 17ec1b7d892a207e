// The stack's life cycle: its named events, waits ending at a stop, and the
// status callbacks of the client library.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "corvex_helpers.h"
#include "host_testing/device.h"

namespace {

using namespace stack_test;

struct EventState {
    bool exists;
    bool set;
};

// Looks at a named event the way its users do: opening it by creation.
EventState Probe(LPCWSTR name) {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, name);
    bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
    bool set = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return {exists, set};
}

void ExpectEvents(bool exist, bool set) {
    for (LPCWSTR name : {CORVEX_STACK_STOP_EVENT, CORVEX_STACK_GONE_EVENT}) {
        EventState state = Probe(name);
        EXPECT_EQ(state.exists, exist);
        if (exist) {
            EXPECT_EQ(state.set, set);
        }
    }
}

TEST(StackCorvexLifecycle, NamedEventsFollowStopStartAndGone) {
    host_testing::StackScript stack;
    ExpectEvents(true, false);  // running: both exist and are clear
    stack->Stop();
    EXPECT_FALSE(stack->IsRunning());
    ExpectEvents(true, true);
    stack->Start();
    ExpectEvents(true, false);
    stack->Vanish();
    ExpectEvents(false, false);
    stack->Start();
    ExpectEvents(true, false);
}

TEST(StackCorvexLifecycle, StartClearsAStopEventThatAWaiterCreatedSet) {
    host_testing::StackScript stack;
    stack->Vanish();
    // A user that found no stack creates the stop event set.
    HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, CORVEX_STACK_STOP_EVENT);
    ASSERT_NE(stop, nullptr);
    stack->Start();
    EXPECT_EQ(WaitForSingleObject(stop, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    stack->Stop();
    EXPECT_EQ(WaitForSingleObject(stop, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(stop);
}

TEST(StackCorvexLifecycle, AStopEndsWaitsDropsRegistrationsAndRefusesCalls) {
    host_testing::StackScript stack;
    HeldRfc rfc;
    DWORD handle = 0;
    ASSERT_EQ(rfc->Register(&handle, 1), 0u);
    auto waiting = std::async(std::launch::async, [&] { return rfc->Wait(handle, nullptr, INFINITE); });
    ASSERT_TRUE(stack.WaitForCalls("IRfc::Register"));
    stack->Stop();
    EXPECT_EQ(waiting.get(), static_cast<DWORD>(CORVEX_ERR_STACK_DOWN));
    EXPECT_EQ(rfc->Send(handle, std::make_unique<CRfcCloseRequest>().get()), static_cast<DWORD>(CORVEX_ERR_STACK_DOWN));
    EXPECT_EQ(rfc->Unregister(handle), 0u);  // nothing is registered while stopped
    DWORD again = 0;
    EXPECT_EQ(rfc->Register(&again, 1), static_cast<DWORD>(CORVEX_ERR_STACK_DOWN));
    IRfc* another = nullptr;
    EXPECT_EQ(GetRfcInterface(&another, 0), static_cast<DWORD>(CORVEX_ERR_STACK_DOWN));
    EXPECT_EQ(another, nullptr);
    stack->Start();
    // The interface outlives the stop; its old handle does not.
    EXPECT_EQ(rfc->Wait(handle, nullptr, 0), static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE));
    EXPECT_EQ(rfc->Register(&again, 1), 0u);
    EXPECT_NE(again, handle);
}

}  // namespace
