// Two programs on one handheld, an OBEX client and an OBEX server, each with
// its own copy of the library (as each process has its own library data on
// the device) and its own window thread. The stand-in stack's loopback air
// carries the client's RFCOMM link to the server's channel. Everything runs
// through the real threads, hidden windows and message loops.
#include <gtest/gtest.h>
#include <host_testing/device.h>
#include <host_testing/stack_script.h>
#include <host_testing/window_driver.h>
#include <parcelink.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obex_test_bytes.h"
#include "obex_test_object.h"
#include "parcelink_api.h"

namespace {

using obex_test::Bytes;
using obex_test::Pattern;
using obex_test::Utf16Be;

using obex_test::kTestObjectOps;
using obex_test::ParcelinkApi;

// A program's object. Read and Write run on its program's window thread; a
// gate holds the first Read or Write that reaches `gateAt` until released.
struct Object : obex_test::TestObject {
    size_t gateAt = SIZE_MAX;
    HANDLE gateReached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE gateOpen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    explicit Object(Bytes bytes = {}) {
        data = std::move(bytes);
        beforeAccess = [this](size_t at) { Gate(at); };
    }
    ~Object() {
        CloseHandle(gateReached);
        CloseHandle(gateOpen);
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    void Gate(size_t at) {
        if (at < gateAt || at == SIZE_MAX) return;
        gateAt = SIZE_MAX;
        SetEvent(gateReached);
        WaitForSingleObject(gateOpen, INFINITE);
    }
};

// One program: its copy of the library, its window thread (in a process of
// its own), one record and everything the record was told.
class Program {
public:
    Program(LPCWSTR module, std::u16string process) : thread_(std::move(process)) {
        loaded = api.Load(module);
        record.objectOps = &kTestObjectOps;
        record.headerBuffer = headerBuffer_;
        record.headerBufferSize = sizeof(headerBuffer_);
        std::lock_guard<std::mutex> guard(RegistryLock());
        Programs()[&record] = this;
    }
    ~Program() {
        std::lock_guard<std::mutex> guard(RegistryLock());
        Programs().erase(&record);
    }

    template <typename F>
    auto Call(F f) {
        return thread_.Call(f);
    }
    DWORD ThreadId() const { return thread_.thread_id(); }

    std::vector<BYTE> Events() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    void ClearEvents() {
        std::lock_guard<std::mutex> guard(lock_);
        events_.clear();
    }
    bool Saw(BYTE event) {
        const auto events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    bool WaitFor(BYTE event) {
        return host_testing::WaitUntil([&] { return Saw(event); });
    }
    // Waits for the event, counting from the events seen so far.
    bool WaitForNext(BYTE event, size_t* from) {
        const bool seen = host_testing::WaitUntil([&] {
            const auto events = Events();
            return std::find(events.begin() + static_cast<std::ptrdiff_t>(std::min(*from, events.size())), events.end(),
                             event) != events.end();
        });
        *from = Events().size();
        return seen;
    }

    ParcelinkApi api;
    bool loaded = false;
    ObexAppRecord record{};
    // Runs on the window thread after an event is logged.
    std::function<void(Program&, BYTE)> onEvent;
    std::vector<std::pair<BYTE, Bytes>> headersIn;
    bool wrongThread = false;

    static void OnEvent(ObexAppRecord* record, BYTE event) {
        Program* program;
        {
            std::lock_guard<std::mutex> guard(RegistryLock());
            program = Programs()[record];
        }
        if (GetCurrentThreadId() != program->ThreadId()) program->wrongThread = true;
        if (event == OBCE_HEADER_IN) program->LogHeader();
        {
            std::lock_guard<std::mutex> guard(program->lock_);
            program->events_.push_back(event);
        }
        if (program->onEvent) program->onEvent(*program, event);
    }

private:
    void LogHeader() {
        const BYTE id = api.OBEXH_GetHeaderType(&record);
        const WORD length = api.OBEXH_GetHeaderAvailLen(&record);
        const BYTE* bytes = api.OBEXH_GetHeaderBuff(&record);
        if (length == 0 || !bytes) {
            headersIn.push_back({id, {}});
        } else {
            if (headersIn.empty() || headersIn.back().first != id) headersIn.push_back({id, {}});
            headersIn.back().second.insert(headersIn.back().second.end(), bytes, bytes + length);
        }
    }

    static std::mutex& RegistryLock() {
        static std::mutex lock;
        return lock;
    }
    static std::map<ObexAppRecord*, Program*>& Programs() {
        static std::map<ObexAppRecord*, Program*> programs;
        return programs;
    }

    host_testing::UiThread thread_;
    std::mutex lock_;
    std::vector<BYTE> events_;
    BYTE headerBuffer_[256] = {};
};

// The folder-browsing service's target (the File Transfer profile's UUID).
const Bytes kTarget = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2, 0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};

class ObexSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.loaded && server.loaded) << "the library's two copies cannot be loaded";
        // The server listens on channel 1 (Object Push); the client's copy
        // registers File Transfer first, so its own channel is 2.
        ASSERT_EQ(server.Call([&] { return server.api.OBEX_RegisterObjectPushServiceWithSDP(); }), 0u);
        ASSERT_EQ(client.Call([&] { return client.api.OBEX_RegisterFileTransferServiceWithSDP(); }), 0u);
        entry = ObexTargetEntry{kTarget.data(), static_cast<BYTE>(kTarget.size()), 0};
        ASSERT_EQ(server.Call([&] {
            ObexStatus status = server.api.OBEX_ServerInit(&server.record, Program::OnEvent, OBTRANSPORT_BLUETOOTH);
            if (status == OBRES_SUCCESS) status = server.api.OBEX_ServerRegisterTarget(&server.record, &entry);
            return status;
        }),
                  OBRES_SUCCESS);
        ASSERT_EQ(client.Call([&] {
            return client.api.OBEX_ClientInit(&client.record, Program::OnEvent, OBTRANSPORT_BLUETOOTH);
        }),
                  OBRES_SUCCESS);
        EXPECT_NE(stack->RfcHandleForChannel(1), 0u);
        EXPECT_NE(stack->RfcHandleForChannel(2), 0u);
        server.onEvent = [this](Program& p, BYTE event) {
            if (event == OBSE_OBJECT_NEEDED) {
                const bool get = getRequested;
                p.api.OBEX_ServerAccept(&p.record, get ? &served : &received);
            }
            if (event == OBSE_GET_REQUEST) getRequested = true;
            if (event == OBSE_PUT_REQUEST) getRequested = false;
            if (event == OBSE_SETPATH_REQUEST) pathFlags = p.api.OBEX_ServerGetPathFlags(&p.record);
        };
    }

    void TearDown() override {
        client.Call([&] {
            if (client.api.OBEX_ClientTpDisconnect(&client.record) == OBRES_PENDING)
                host_testing::PumpUntil([&] { return client.record.transport.state == 1; });
            client.api.OBEX_ClientDeinit(&client.record);
            client.api.OBEX_UnRegisterFileTransferServiceWithSDP();
        });
        server.Call([&] {
            server.api.OBEX_ServerAbort(&server.record, OBRSP_INTERNAL_ERROR);
            server.api.OBEX_ServerDeinit(&server.record);
            server.api.OBEX_UnRegisterObjectPushServiceWithSDP();
        });
        EXPECT_EQ(stack->RfcHandleForChannel(1), 0u);
        EXPECT_EQ(stack->RfcHandleForChannel(2), 0u);
        EXPECT_TRUE(stack->LocalRecords().empty());
        EXPECT_FALSE(client.wrongThread);
        EXPECT_FALSE(server.wrongThread);
    }

    ObexTpTarget ServerAddress() {
        ObexTpTarget target{OBTRANSPORT_BLUETOOTH, 0, 0, 0, 1};
        stack->GetLocalAddress(&target.lap, &target.uap, &target.nap);
        return target;
    }

    void Connect() {
        const ObexTpTarget target = ServerAddress();
        ASSERT_EQ(client.Call([&] { return client.api.OBEX_ClientTpConnect(&client.record, &target); }), OBRES_PENDING);
        ASSERT_TRUE(client.WaitFor(OBCE_TRANSPORT_UP));
        ASSERT_TRUE(server.WaitFor(OBSE_TRANSPORT_UP));
    }

    // Starts a client operation on the client's thread and waits for its end.
    BYTE Run(const std::function<ObexStatus()>& start) {
        size_t from = client.Events().size();
        if (client.Call(start) != OBRES_PENDING) return 0;
        host_testing::WaitUntil([&] {
            const auto events = client.Events();
            return std::any_of(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(),
                               [](BYTE e) { return e == OBCE_COMPLETE || e == OBCE_OP_ABORTED; });
        });
        const auto events = client.Events();
        for (size_t i = from; i < events.size(); ++i)
            if (events[i] == OBCE_COMPLETE || events[i] == OBCE_OP_ABORTED) return events[i];
        return 0;
    }

    bool BuildName(const char* name) {
        const Bytes value = Utf16Be(name);
        return client.api.OBEXH_BuildUnicode(&client.record, OBHI_NAME, value.data(), static_cast<WORD>(value.size()));
    }

    host_testing::StackScript stack;
    host_testing::MessageBoxScript boxes;
    Program server{u"ParcelinkPeer.dll", u"catchbox.exe"};
    Program client{u"Parcelink.dll", u"lobcast.exe"};
    ObexTargetEntry entry{};
    Object received;
    Object served;
    bool getRequested = false;
    BYTE pathFlags = 0;
};

TEST_F(ObexSession, ConnectPutGetSetPathAbortDisconnect) {
    Connect();
    EXPECT_EQ(server.Events(), std::vector<BYTE>{OBSE_TRANSPORT_UP});

    // CONNECT directed at the server's target: Who and Connection Id come back.
    EXPECT_EQ(Run([&] {
                  client.api.OBEXH_BuildByteSeq(&client.record, OBHI_TARGET, kTarget.data(),
                                                static_cast<WORD>(kTarget.size()));
                  return client.api.OBEX_ClientSendRequest(&client.record, OBOP_CONNECT, nullptr, 0);
              }),
              OBCE_COMPLETE);
    EXPECT_EQ(entry.connectionId, 0);
    ASSERT_EQ(client.headersIn.size(), 2u);
    EXPECT_EQ(client.headersIn[0].first, OBHI_WHO);
    EXPECT_EQ(client.headersIn[0].second, kTarget);
    EXPECT_EQ(client.headersIn[1].first, OBHI_CONNECTION_ID);

    // PUT of an object many packets long, with its name.
    Object sent{Pattern(70001, 3)};
    EXPECT_EQ(Run([&] {
                  BuildName("card.vcf");
                  return client.api.OBEX_ClientPut(&client.record, &sent);
              }),
              OBCE_COMPLETE);
    EXPECT_EQ(received.data, sent.data);

    // GET: the server hands out its object.
    served.data = Pattern(20000, 9);
    Object fetched;
    EXPECT_EQ(Run([&] {
                  BuildName("listing");
                  return client.api.OBEX_ClientSendRequest(&client.record, OBOP_GET, &fetched, 0);
              }),
              OBCE_COMPLETE);
    EXPECT_EQ(fetched.data, served.data);

    // SETPATH with its flags.
    EXPECT_EQ(Run([&] {
                  BuildName("folder");
                  return client.api.OBEX_ClientSendRequest(&client.record, OBOP_SETPATH,
                                                           reinterpret_cast<ObexObjectRef>(OBSETPATH_NO_CREATE), 0);
              }),
              OBCE_COMPLETE);
    EXPECT_EQ(pathFlags, OBSETPATH_NO_CREATE);

    // Abort a GET as it starts: the ABORT answers the first Continue.
    served.readPos = 0;
    served.data = Pattern(60000, 5);
    Object partial;
    size_t serverFrom = server.Events().size();
    EXPECT_EQ(Run([&] {
                  BuildName("big");
                  const ObexStatus started = client.api.OBEX_ClientSendRequest(&client.record, OBOP_GET, &partial, 0);
                  client.api.OBEX_ClientAbort(&client.record);
                  return started;
              }),
              OBCE_COMPLETE);
    EXPECT_EQ(client.Call([&] { return client.api.OBEX_ClientGetAbortReason(&client.record); }), OBREASON_USER_ABORTED);
    EXPECT_LT(partial.data.size(), served.data.size());
    EXPECT_TRUE(server.WaitForNext(OBSE_OP_ABORTED, &serverFrom));

    // DISCONNECT, then the link: both sides hear it go down.
    EXPECT_EQ(Run([&] { return client.api.OBEX_ClientSendRequest(&client.record, OBOP_DISCONNECT, nullptr, 0); }),
              OBCE_COMPLETE);
    ASSERT_EQ(client.Call([&] { return client.api.OBEX_ClientTpDisconnect(&client.record); }), OBRES_PENDING);
    EXPECT_TRUE(client.WaitFor(OBCE_TRANSPORT_DOWN));
    EXPECT_TRUE(server.WaitFor(OBSE_TRANSPORT_DOWN));
    EXPECT_EQ(client.Call([&] { return client.api.OBEX_ClientDeinit(&client.record); }), OBRES_SUCCESS);
}

TEST_F(ObexSession, ClientDeinitDuringATransferIsRefused) {
    Connect();
    Object sent{Pattern(40000, 1)};
    sent.gateAt = 20000;
    ASSERT_EQ(client.Call([&] { return client.api.OBEX_ClientPut(&client.record, &sent); }), OBRES_PENDING);
    ASSERT_EQ(WaitForSingleObject(sent.gateReached, INFINITE), WAIT_OBJECT_0);
    SetEvent(sent.gateOpen);
    EXPECT_EQ(client.Call([&] { return client.api.OBEX_ClientDeinit(&client.record); }), OBRES_STATUS_BUSY);
    ASSERT_TRUE(client.WaitFor(OBCE_COMPLETE));
    EXPECT_EQ(received.data, sent.data);
}

// The server's program ends while a PUT is half done: the client's
// operation ends and its link goes down.
TEST_F(ObexSession, ServerDeinitDuringATransfer) {
    Connect();
    client.ClearEvents();
    Object sent{Pattern(40000, 1)};
    sent.gateAt = 20000;  // the client stops between packets
    ASSERT_EQ(client.Call([&] { return client.api.OBEX_ClientPut(&client.record, &sent); }), OBRES_PENDING);
    ASSERT_EQ(WaitForSingleObject(sent.gateReached, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(server.Call([&] {
        server.api.OBEX_ServerAbort(&server.record, OBRSP_SERVICE_UNAVAILABLE);
        return server.api.OBEX_ServerDeinit(&server.record);
    }),
              OBRES_SUCCESS);
    EXPECT_EQ(stack->RfcHandleForChannel(1), 0u);
    SetEvent(sent.gateOpen);
    ASSERT_TRUE(client.WaitFor(OBCE_TRANSPORT_DOWN));
    EXPECT_EQ(client.Events().front(), OBCE_OP_ABORTED);
    EXPECT_EQ(client.Call([&] { return client.api.OBEX_ClientGetAbortReason(&client.record); }),
              OBREASON_LINK_DISCONNECTED);
    EXPECT_LT(received.data.size(), sent.data.size());
}

// The stack goes down in the middle of a PUT and comes back: both programs
// hear their links end on their own threads, and the next session works.
TEST_F(ObexSession, StackDownDuringATransferAndANewSessionAfter) {
    host_testing::ScaledClock fast(4.0);  // the pauses after refusals and before the rebuild
    Connect();
    client.ClearEvents();
    server.ClearEvents();
    Object sent{Pattern(40000, 1)};
    sent.gateAt = 20000;
    ASSERT_EQ(client.Call([&] { return client.api.OBEX_ClientPut(&client.record, &sent); }), OBRES_PENDING);
    ASSERT_EQ(WaitForSingleObject(sent.gateReached, INFINITE), WAIT_OBJECT_0);
    stack->Stop();
    SetEvent(sent.gateOpen);
    ASSERT_TRUE(client.WaitFor(OBCE_OP_ABORTED));
    ASSERT_TRUE(server.WaitFor(OBSE_TRANSPORT_DOWN));
    EXPECT_EQ(client.Events().front(), OBCE_OP_ABORTED);
    const auto serverEvents = server.Events();
    ASSERT_GE(serverEvents.size(), 2u);
    EXPECT_EQ(std::vector<BYTE>(serverEvents.end() - 2, serverEvents.end()),
              (std::vector<BYTE>{OBSE_OP_ABORTED, OBSE_TRANSPORT_DOWN}));
    EXPECT_EQ(client.Call([&] { return client.api.OBEX_ClientGetAbortReason(&client.record); }),
              OBREASON_LINK_DISCONNECTED);

    stack->Start();
    ASSERT_TRUE(host_testing::WaitUntil(
        [&] { return stack->RfcHandleForChannel(1) != 0 && stack->RfcHandleForChannel(2) != 0; }));
    client.ClearEvents();
    server.ClearEvents();
    received.data.clear();
    Connect();
    Object again{Pattern(5000, 7)};
    EXPECT_EQ(Run([&] { return client.api.OBEX_ClientPut(&client.record, &again); }), OBCE_COMPLETE);
    EXPECT_EQ(received.data, again.data);
}

}  // namespace
