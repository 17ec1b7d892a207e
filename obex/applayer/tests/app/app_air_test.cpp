// Two handhelds on the air: this process runs a program on the client
// layer, another process (obexapp_server_handheld) a program on the server
// layer. Each operation with the reports both sides give.
#include <gtest/gtest.h>
#include <obapp.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <host_testing/air_bytes.h>
#include <host_testing/air_settings.h>
#include <host_testing/device.h>

#include <host_testing/air_process.h>
#include "app_client_program.h"
#include "app_test_files.h"
#include "recording_hooks.h"

namespace obapp_test {
namespace {

// This process's stack, and those of the programs it hosts, start on the air
// their settings enable.
[[maybe_unused]] const bool kAirInstalled = (host_testing::InstallConfiguredAir(), true);

const host_testing::AirAddress kServer{0x00B002, 0x48, 0x00AE};
const WCHAR kDefaultName[] = u"$bizcard.vcf";  // the store's name for an object a peer does not name

// The program's own flow handler: keeps the Connection Id a CONNECT to the
// folder-browsing service answers, and passes every event on.
void FolderBrowserHandler(ObexAppRecord* record, BYTE event) {
    if (event == OBCE_HEADER_IN && OBEXH_GetHeaderType(record) == OBHI_CONNECTION_ID)
        OBAPP_Client.connectionId = OBEXH_GetHeader4Byte(record);
    OBAPP_ClientHandler(record, event);
}

class ObexAppAirTest : public ::testing::Test {
protected:
    void StartServer(BYTE mode) {
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        hooks.Clear();
        far = std::make_unique<host_testing::AirProcess>(
            std::vector<std::string>{OBEXAPP_SERVER_HANDHELD, farRoot.path().string(), std::to_string(mode),
                                     host_testing::FormatAirAddress(kServer)},
            std::map<std::string, std::string>{{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
        ASSERT_TRUE(far->WaitForLine("READY")) << far->Output();
        ASSERT_TRUE(program.Start());
        target = ObexTpTarget{OBTRANSPORT_BLUETOOTH, kServer.lap, kServer.uap, kServer.nap,
                              static_cast<BYTE>(mode == OBAPP_MODE_FILE_TRANSFER ? 2 : 1)};
    }
    // The store's default name is one per process: a test that changes it
    // leaves the one every program starts with for the next.
    void TearDown() override {
        program.Call([] { return OBSTORE_ChangeDefaultName(kDefaultName); });
    }
    bool FarSays(const std::string& line) { return far->WaitForLine(line); }
    // The client's progress of the last operation, from 0 to the whole object.
    void ExpectProgressTo(size_t length) {
        std::vector<HookCall> progress = hooks.Of(HookCall::kProgress);
        ASSERT_GE(progress.size(), 2u);
        EXPECT_EQ(progress.front().done, 0u);
        EXPECT_EQ(progress.back().done, length);
        EXPECT_EQ(progress.back().length, length);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end(),
                                   [](const HookCall& a, const HookCall& b) { return a.done < b.done; }));
    }

    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous, farRoot;
    RecordingHooks& hooks = RecordingHooks::Instance();
    std::unique_ptr<host_testing::AirProcess> far;
    AppClientProgram program;
    ObexTpTarget target{};
};

// File Transfer: Object Push gives a peer nothing back by name.
TEST_F(ObexAppAirTest, PushesAndFetchesBackAnObject) {
    StartServer(OBAPP_MODE_FILE_TRANSFER);
    const Bytes card = host_testing::Pattern(20000, 8);
    ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\card.vcf", card));
    ASSERT_TRUE(program.ConnectTo(target));
    EXPECT_TRUE(FarSays("REPORT 0 Server: Connect operation complete."));

    hooks.Clear();
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartPut(0, 0, u"card.vcf", u"\\My Documents", 0); }));
    EXPECT_TRUE(FarSays("REPORT 0 Receiving a Put operation."));
    EXPECT_TRUE(FarSays("REPORT 0 Object \"card.vcf\"."));
    EXPECT_TRUE(FarSays("RECEIVED card.vcf"));
    EXPECT_TRUE(FarSays("REPORT 0 Server: Put operation complete."));
    EXPECT_EQ(hooks.Reports(OBAPP_CLIENT_REPORT),
              (std::vector<std::u16string>{u"Starting Put operation of file \"card.vcf\".", u"OBEX Put: \"Pending\".",
                                           u"Current operation complete."}));
    ExpectProgressTo(card.size());

    // Fetched back into this handheld's root, whole.
    hooks.Clear();
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartGet(u"card.vcf"); }));
    EXPECT_EQ(ReadDeviceFile(u"\\card.vcf"), card);
    EXPECT_TRUE(FarSays("REPORT 0 Server: Get operation complete."));
    ASSERT_EQ(hooks.Of(HookCall::kReceived).size(), 1u);
    EXPECT_EQ(hooks.Of(HookCall::kReceived)[0].text, u"card.vcf");
    EXPECT_EQ(hooks.Reports(OBAPP_CLIENT_REPORT),
              (std::vector<std::u16string>{u"Starting Get operation for object \"card.vcf\".",
                                           u"OBEX Get returned \"Pending\".", u"OBEX Get returned \"Pending\".",
                                           u"Current operation complete."}));
    ExpectProgressTo(card.size());  // the far side's Length header gives the length

    ASSERT_TRUE(program.RunOperation([] { return OBAPP_Disconnect(); }));
    EXPECT_TRUE(FarSays("REPORT 0 Server: Disconnect operation complete."));
    EXPECT_EQ(program.Call([] { return OBAPP_TpDisconnect(); }), OBRES_PENDING);
    EXPECT_TRUE(hooks.WaitForReport(OBAPP_CLIENT_REPORT, u"Transport Layer connection disconnected."));
    EXPECT_TRUE(FarSays("REPORT 0 Server: Transport Connection has been disconnected."));
}

TEST_F(ObexAppAirTest, BrowsesTheFarInbox) {
    StartServer(OBAPP_MODE_FILE_TRANSFER);
    ASSERT_TRUE(WriteDeviceFile(u"\\b.txt", Text("bravo")));
    ASSERT_EQ(program.Call([&] { return OBAPP_TpConnect(&target); }), OBRES_PENDING);
    ASSERT_TRUE(hooks.WaitForReport(OBAPP_CLIENT_REPORT, u"Transport connection established."));
    ASSERT_TRUE(program.RunOperation([] {
        OBEXH_BuildByteSeq(&OBAPP_Client.record, OBHI_TARGET, FolderBrowsingUuid, sizeof(FolderBrowsingUuid));
        ObexStatus status = OBAPP_Connect();
        OBAPP_Client.operationHandler = FolderBrowserHandler;
        return status;
    }));
    const DWORD connectionId = program.Call([] { return OBAPP_Client.connectionId; });

    // Into a new folder, an object there, its listing fetched.
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartSetPath(u"docs", FALSE, FALSE); }));
    EXPECT_TRUE(FarSays("REPORT 0 Server: Set Path operation complete."));
    ASSERT_TRUE(program.RunOperation([&] { return OBAPP_StartPut(1, connectionId, u"b.txt", u"", 0); }));
    EXPECT_TRUE(FarSays("RECEIVED b.txt"));
    ASSERT_TRUE(program.RunOperation([] {
        OBSTORE_ChangeDefaultName(u"listing.xml");
        OBAPP_Client.objectName = u"";
        OBAPP_Client.state = OBCS_GET;
        return OBAPP_GetRequest(u"x-obex/folder-listing", FALSE);
    }));
    Bytes listing = ReadDeviceFile(u"\\listing.xml");
    EXPECT_NE(std::string(listing.begin(), listing.end()).find("<file name=\"b.txt\""), std::string::npos);

    // Deleted there, then back up.
    ASSERT_TRUE(program.RunOperation([] {
        OBAPP_Client.objectName = u"b.txt";
        return OBAPP_PutDeleteRequest();
    }));
    EXPECT_TRUE(FarSays("REPORT 0 Object \"b.txt\" [DELETE]."));
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartSetPath(u"..", FALSE, FALSE); }));
    EXPECT_TRUE(FarSays("REPORT 0 Server: Set Path operation complete."));
}

TEST_F(ObexAppAirTest, AbortedPushLeavesNothingThere) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_TRUE(WriteDeviceFile(u"\\big.bin", host_testing::Pattern(200000, 3)));
    ASSERT_TRUE(program.ConnectTo(target));
    const size_t from = hooks.Reports(OBAPP_CLIENT_REPORT).size();
    ASSERT_EQ(program.Call([] {
        ObexStatus status = OBAPP_StartPut(0, 0, u"big.bin", u"", 0);
        OBAPP_ClientAbort();
        return status;
    }),
              OBRES_PENDING);
    ASSERT_NE(WaitClientEnd(from), -1);
    EXPECT_TRUE(FarSays("REPORT 0 Server: Put operation aborted."));
    EXPECT_EQ(far->Output().find("RECEIVED"), std::string::npos);
    // Object Push gives nothing back by name, whether it is there or not.
    EXPECT_FALSE(program.RunOperation([] { return OBAPP_StartGet(u"big.bin"); }));
    EXPECT_TRUE(hooks.WaitForReport(OBAPP_CLIENT_REPORT, u"Client:Op aborted, \"Operation Forbidden\"."));
    // The far handheld's inbox holds no part of it, under any name.
    const auto inbox = farRoot.path() / "fs" / "My Documents" / "Bluetooth Shared Folder";
    ASSERT_TRUE(std::filesystem::is_directory(inbox));
    EXPECT_TRUE(std::filesystem::is_empty(inbox));
}

}  // namespace
}  // namespace obapp_test
