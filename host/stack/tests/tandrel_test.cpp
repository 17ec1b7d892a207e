// Tandrel, the client library: its interfaces reach the one stack of the
// handheld, its version, and the stack status callbacks.
#include <gtest/gtest.h>

#include "corvex_helpers.h"
#include "tandrel.h"

namespace {

using namespace stack_test;

// Checks the client library against a scripted stack: the version call, the interface getters and
// releases, and the status callbacks. A callback is registered for a cookie, is told the current
// state first and then each change, and stops hearing once the cookie is unregistered. Callbacks
// run on another thread, so the tests share globals with them and wait before checking.
TEST(StackTandrel, GivesTheCoreVersion) {
    DWORD major = 0, minor = 0;
    // The return value packs the major version in the high word and the minor in the low word.
    EXPECT_EQ(GetCorvexVersion(&major, &minor),
              static_cast<DWORD>(MAKELONG(CORVEX_VERSION_MINOR, CORVEX_VERSION_MAJOR)));
    EXPECT_EQ(major, static_cast<DWORD>(CORVEX_VERSION_MAJOR));
    EXPECT_EQ(minor, static_cast<DWORD>(CORVEX_VERSION_MINOR));
    EXPECT_NE(GetCorvexVersion(nullptr, nullptr), 0u);
}

TEST(StackTandrel, InterfacesAreTheStacksOwnAndRecordedAsTheLibrarys) {
    host_testing::StackScript stack;
    IRfc* rfc = nullptr;
    ASSERT_EQ(GetRfcInterface(&rfc, 0), 0u);
    DWORD handle = 0;
    ASSERT_EQ(rfc->Open(&handle, 1), 0u);
    // The driver side's stack sees the registration and can script it.
    EXPECT_EQ(stack->RfcHandleForChannel(1), handle);
    // The queued event is passed on as a raw pointer and not freed here; Expect then reads it
    // through the client interface.
    ASSERT_EQ(stack->QueueRfc(handle, new CRfcStartIndication), 0u);
    EXPECT_TRUE(Expect(rfc, handle, u"CRfcStartIndication"));
    EXPECT_EQ(rfc->Close(handle), 0u);
    EXPECT_EQ(ReleaseRfcInterface(rfc), 0u);
    EXPECT_EQ(stack.CountCalls("Tandrel:GetRfcInterface"), 1u);
    EXPECT_EQ(stack.CountCalls("Tandrel:ReleaseRfcInterface"), 1u);
    // The prefix selects the library's own getter, whose failure must leave the caller's pointer
    // null.
    stack->FailCall("Tandrel:GetSdpServerInterface", 31, 1);
    ISdpServer* server = nullptr;
    EXPECT_EQ(GetSdpServerInterface(&server, 0), 31u);
    EXPECT_EQ(server, nullptr);
    IScoPcm* sco = nullptr;
    ASSERT_EQ(GetScoPcmInterface(&sco, 0), 0u);
    // Takes the address of the pointer and sets it to null, unlike ReleaseRfcInterface, which gets
    // the pointer itself.
    EXPECT_EQ(ReleaseScoPcmInterface(&sco, 0), 0u);
    EXPECT_EQ(sco, nullptr);
}

// Status callbacks record what they are told, and on which thread.
ThreadLog* g_statusLog = nullptr;
// A plain function cannot capture the log, so it goes through g_statusLog, which must be set
// before the callback is registered.
DWORD RecordStatus(DWORD code, DWORD, LPVOID) {
    g_statusLog->Note(code);
    return 0;
}

TEST(StackTandrel, StatusCallbacksHearTheStateThenEveryChangeOnAStackThread) {
    host_testing::StackScript stack;
    ThreadLog log;
    g_statusLog = &log;
    DWORD cookie = 0;
    ASSERT_EQ(RegisterQuorlStatusCallback(RecordStatus, &cookie), 0u);
    EXPECT_NE(cookie, 0u);
    stack->Stop();
    stack->Start();
    // Registration gives the first value, the stop one more and the start two, so four are
    // awaited.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return log.Values().size() == 4; }));
    EXPECT_EQ(log.Values(), (std::vector<DWORD>{QUORL_STATUS_STACK_UP, QUORL_STATUS_STACK_DOWN,
                                                QUORL_STATUS_STACK_STARTING, QUORL_STATUS_STACK_UP}));
    EXPECT_TRUE(log.AllOffThread(GetCurrentThreadId()));
    // Nothing reaches a callback once it is unregistered.
    ASSERT_EQ(UnregisterQuorlStatusCallback(cookie), 0u);
    stack->Stop();
    stack->Start();
    EXPECT_EQ(log.Values().size(), 4u);
    // A cookie is good for one unregistration; the second attempt finds no such handle.
    EXPECT_EQ(UnregisterQuorlStatusCallback(cookie), static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE));
    g_statusLog = nullptr;
}

TEST(StackTandrel, ANewCallbackOnAStoppedStackHearsItIsDown) {
    host_testing::StackScript stack;
    ThreadLog log;
    g_statusLog = &log;
    stack->Stop();
    DWORD cookie = 0;
    ASSERT_EQ(RegisterQuorlStatusCallback(RecordStatus, &cookie), 0u);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return log.Values().size() == 1; }));
    EXPECT_EQ(log.Values()[0], static_cast<DWORD>(QUORL_STATUS_STACK_DOWN));
    EXPECT_EQ(UnregisterQuorlStatusCallback(cookie), 0u);
    g_statusLog = nullptr;
    EXPECT_EQ(RegisterQuorlStatusCallback(nullptr, &cookie), static_cast<DWORD>(CORVEX_ERR_INVALID_PARAMETER));
}

// A callback may unregister itself (the OBEX library tears its transport
// down from inside one).
DWORD g_selfCookie = 0;
// Starts nonzero, so the 0 checked later must come from the unregistration inside the callback.
DWORD g_selfResult = 1;
HANDLE g_selfDone = nullptr;
// Signals only after storing the result, so the waiting test reads the final value.
DWORD UnregisterSelf(DWORD, DWORD, LPVOID) {
    g_selfResult = UnregisterQuorlStatusCallback(g_selfCookie);
    SetEvent(g_selfDone);
    return 0;
}

TEST(StackTandrel, ACallbackMayUnregisterItself) {
    host_testing::StackScript stack;
    // Created unsignaled and manual reset, so the wait succeeds even if the callback signals
    // before it begins.
    g_selfDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(RegisterQuorlStatusCallback(UnregisterSelf, &g_selfCookie), 0u);
    // An unregistration that waited for the running callback to end would block itself, and this
    // wait would then time out.
    ASSERT_EQ(WaitForSingleObject(g_selfDone, kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(g_selfResult, 0u);
    CloseHandle(g_selfDone);
}

}  // namespace
