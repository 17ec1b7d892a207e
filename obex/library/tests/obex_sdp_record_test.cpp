// The Object Push and File Transfer service records as the local SDP server
// holds them, byte for byte in the SDP data element encoding (Bluetooth Core,
// Service Discovery Protocol, data element representation), and the life
// of the SDP server handle they share.
#include <host_testing/stack_script.h>
#include <host_testing/window_driver.h>
#include <sarchive.h>
#include <tandrel.h>

#include "obex_rfcomm_link.h"
#include "obex_test_support.h"

namespace obex_test {
namespace {

// The record of a service as a data element sequence of attribute ID and
// value pairs (the serialised service's request head and ID list skipped).
Bytes RecordBytes(CSdpService& service) {
    Bytes buffer(1024);
    SArchive archive(buffer.data(), ARC_MODE_STORE, static_cast<DWORD>(buffer.size()));
    EXPECT_EQ(service.Serialize(archive), 0u);
    buffer.resize(archive.GetLength());
    constexpr size_t kHead = 1 + 4 + 2;  // search type, record handle, maximum count
    EXPECT_EQ(ToHex(Bytes(buffer.begin() + kHead, buffer.begin() + kHead + 2)), "35 00");  // no ID list
    return Bytes(buffer.begin() + kHead + 2, buffer.end());
}

const char* const kFileTransferRecord =
    "35 48"                                                           // the record: 72 bytes of pairs
    "09 0001  35 03 19 1106"                                          // service class IDs: OBEX File Transfer
    "09 0004  35 11  35 03 19 0100"                                   // protocols: L2CAP,
    "                35 05 19 0003 08 02"                             //   RFCOMM channel 2,
    "                35 03 19 0008"                                   //   OBEX
    "09 0100  25 10 4F 62 65 78 46 69 6C 65 54 72 61 6E 73 66 65 72"  // name "ObexFileTransfer"
    "09 0005  35 03 19 1002"                                          // browse group: public
    "09 0009  35 08 35 06 19 1106 09 0064";                           // profile: File Transfer, version 0x0064

const char* const kObjectPushRecord =
    "35 55"                                                     // the record: 85 bytes of pairs
    "09 0001  35 03 19 1105"                                    // service class IDs: OBEX Object Push
    "09 0004  35 11  35 03 19 0100"                             // protocols: L2CAP,
    "                35 05 19 0003 08 01"                       //   RFCOMM channel 1,
    "                35 03 19 0008"                             //   OBEX
    "09 0100  25 0E 4F 62 65 78 4F 62 6A 65 63 74 50 75 73 68"  // name "ObexObjectPush"
    "09 0005  35 03 19 1002"                                    // browse group: public
    "09 0009  35 08 35 06 19 1105 09 0064"                      // profile: Object Push, version 0x0064
    "09 0303  35 0A 08 01 08 03 08 05 08 06 08 FF";             // formats: vCard, vCal, vNote, vMessage, any

struct Service {
    const char* name;
    DWORD (*Register)();
    DWORD (*Unregister)();
    const char* record;
    BYTE channel;
};
const Service kServices[] = {
    {"file transfer", OBEX_RegisterFileTransferServiceWithSDP, OBEX_UnRegisterFileTransferServiceWithSDP,
     kFileTransferRecord, 2},
    {"object push", OBEX_RegisterObjectPushServiceWithSDP, OBEX_UnRegisterObjectPushServiceWithSDP, kObjectPushRecord,
     1},
};
const Service& kFileTransfer = kServices[0];
const Service& kObjectPush = kServices[1];

class ObexSdpRecord : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(OBEX_UnRegisterFileTransferServiceWithSDP(), 0u);
        EXPECT_EQ(OBEX_UnRegisterObjectPushServiceWithSDP(), 0u);
        EXPECT_TRUE(stack->LocalRecords().empty());
        EXPECT_EQ(stack.CountCalls("ISdpServer::Register"), stack.CountCalls("ISdpServer::Unregister"));
        EXPECT_EQ(stack.CountCalls("Tandrel:GetSdpServerInterface") - Failed("Tandrel:GetSdpServerInterface"),
                  stack.CountCalls("Tandrel:ReleaseSdpServerInterface"));
    }

    size_t Failed(const std::string& op) {
        size_t failed = 0;
        for (const auto& call : stack.CallsTo(op)) failed += call.result != 0;
        return failed;
    }

    host_testing::StackScript stack;
};

TEST_F(ObexSdpRecord, RecordsAreStandardDataElements) {
    for (const Service& service : kServices) {
        SCOPED_TRACE(service.name);
        ASSERT_EQ(service.Register(), 0u);
        EXPECT_EQ(obex::ListeningChannel(), service.channel);
        const auto records = stack->LocalRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(ToHex(RecordBytes(*records[0])), ToHex(Hex(service.record)));
        EXPECT_EQ(service.Unregister(), 0u);
        EXPECT_TRUE(stack->LocalRecords().empty());
    }
}

TEST_F(ObexSdpRecord, SecondRegistrationAddsNothing) {
    ASSERT_EQ(OBEX_RegisterObjectPushServiceWithSDP(), 0u);
    EXPECT_EQ(OBEX_RegisterObjectPushServiceWithSDP(), 0u);
    EXPECT_EQ(stack->LocalRecords().size(), 1u);
    EXPECT_EQ(stack.CountCalls("ISdpServer::AddRecord"), 1u);
}

TEST_F(ObexSdpRecord, BothRecordsShareOneServerHandleUntilTheLastGoes) {
    ASSERT_EQ(OBEX_RegisterObjectPushServiceWithSDP(), 0u);
    ASSERT_EQ(OBEX_RegisterFileTransferServiceWithSDP(), 0u);
    EXPECT_EQ(stack->LocalRecords().size(), 2u);
    EXPECT_EQ(stack.CountCalls("ISdpServer::Register"), 1u);

    EXPECT_EQ(OBEX_UnRegisterObjectPushServiceWithSDP(), 0u);
    ASSERT_EQ(stack->LocalRecords().size(), 1u);
    EXPECT_EQ(ToHex(RecordBytes(*stack->LocalRecords()[0])), ToHex(Hex(kFileTransferRecord)));
    EXPECT_EQ(stack.CountCalls("ISdpServer::Unregister"), 0u);

    // Removed records can be added again on the same handle.
    ASSERT_EQ(OBEX_RegisterObjectPushServiceWithSDP(), 0u);
    EXPECT_EQ(stack.CountCalls("ISdpServer::Register"), 1u);
    EXPECT_EQ(OBEX_UnRegisterFileTransferServiceWithSDP(), 0u);
    EXPECT_EQ(OBEX_UnRegisterObjectPushServiceWithSDP(), 0u);
    EXPECT_EQ(stack.CountCalls("ISdpServer::Unregister"), 1u);
    EXPECT_EQ(stack.CountCalls("Tandrel:ReleaseSdpServerInterface"), 1u);
}

TEST_F(ObexSdpRecord, FailuresAnswerOneAndChangeNothingHeld) {
    struct Case {
        const char* op;
        size_t registers;  // server handles opened by the failed attempt
    };
    for (const Case& c : {Case{"Tandrel:GetSdpServerInterface", 0}, Case{"ISdpServer::Register", 0},
                          Case{"ISdpServer::AddRecord", 1}}) {
        SCOPED_TRACE(c.op);
        stack->ClearCalls();
        stack->FailCall(c.op, CORVEX_ERR_NO_MEMORY, 1);
        EXPECT_EQ(OBEX_RegisterFileTransferServiceWithSDP(), 1u);
        EXPECT_TRUE(stack->LocalRecords().empty());
        EXPECT_EQ(stack.CountCalls("ISdpServer::Register") - Failed("ISdpServer::Register"), c.registers);
        // Removing a record that was never added lets go of what is held, and only that.
        EXPECT_EQ(OBEX_UnRegisterFileTransferServiceWithSDP(), 0u);
        EXPECT_EQ(stack.CountCalls("ISdpServer::Unregister"), c.registers);
        EXPECT_EQ(stack.CountCalls("ISdpServer::RemoveRecord"), 0u);
        EXPECT_EQ(stack.CountCalls("Tandrel:ReleaseSdpServerInterface"),
                  stack.CountCalls("Tandrel:GetSdpServerInterface") - Failed("Tandrel:GetSdpServerInterface"));
    }
    // A failed registration leaves the channel to the last successful one.
    ASSERT_EQ(OBEX_RegisterObjectPushServiceWithSDP(), 0u);
    stack->FailCall("ISdpServer::AddRecord", CORVEX_ERR_NO_MEMORY, 1);
    EXPECT_EQ(OBEX_RegisterFileTransferServiceWithSDP(), 1u);
    EXPECT_EQ(obex::ListeningChannel(), 1);
}

// The last successful registration before the first Init decides the
// channel the transport listens on; later ones do not move it.
TEST_F(ObexSdpRecord, RegistrationOrderChoosesTheListeningChannel) {
    struct Case {
        const Service* first;
        const Service* second;
        BYTE channel;
    };
    struct UseRfcomm {
        UseRfcomm() { obex::SetTransportProvider(&obex::RfcommProvider()); }
        ~UseRfcomm() {
            host_testing::PumpUntilIdle();
            obex::SetTransportProvider(nullptr);
        }
    } useRfcomm;
    for (const Case& c : {Case{&kObjectPush, &kFileTransfer, 2}, Case{&kFileTransfer, &kObjectPush, 1}}) {
        SCOPED_TRACE(c.channel);
        ASSERT_EQ(c.first->Register(), 0u);
        ASSERT_EQ(c.second->Register(), 0u);
        TestRecord server;
        ASSERT_EQ(server.InitServer(), OBRES_SUCCESS);
        EXPECT_NE(stack->RfcHandleForChannel(c.channel), 0u);

        // Registered again the other way round while the transport runs.
        ASSERT_EQ(c.second->Unregister(), 0u);
        ASSERT_EQ(c.second->Register(), 0u);
        ASSERT_EQ(c.first->Unregister(), 0u);
        ASSERT_EQ(c.first->Register(), 0u);
        EXPECT_NE(obex::ListeningChannel(), c.channel);
        EXPECT_NE(stack->RfcHandleForChannel(c.channel), 0u);
        EXPECT_EQ(stack->RfcHandleForChannel(obex::ListeningChannel()), 0u);

        EXPECT_EQ(OBEX_ServerDeinit(server.get()), OBRES_SUCCESS);
        EXPECT_EQ(c.first->Unregister(), 0u);
        EXPECT_EQ(c.second->Unregister(), 0u);
    }
}

}  // namespace
}  // namespace obex_test
