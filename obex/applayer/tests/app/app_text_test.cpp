// The layer's texts: the program's string table read in place, the display
// names of statuses and operations, the byte swap of wire text, and the
// server's set-up per service.
#include <gtest/gtest.h>
#include <obapp.h>
#include <stdlib.h>

#include <string>

#include <host_testing/air_bytes.h>
#include <host_testing/air_settings.h>
#include <host_testing/device.h>
#include <host_testing/window_driver.h>

#include "obex_tcp_client.h"
#include "app_server_program.h"
#include "recording_hooks.h"

namespace obapp_test {
namespace {

TEST(ObexAppTexts, StringTableIsReadInPlaceWithTheExactTexts) {
    OBAPP_SetStringModule(TestStrings());
    const WCHAR* object = OBAPP_LoadString(IDS_OBAPP_OBJECT);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::u16string(object), u"Object \"%s\".");
    EXPECT_EQ(OBAPP_LoadString(IDS_OBAPP_OBJECT), object) << "the resource itself, not a copy";
    EXPECT_EQ(std::u16string(OBAPP_LoadString(IDS_OBAPP_TP_CONNECT_RETURNED)),
              u"Transport Layer Connect Returned \"%s\".");
    EXPECT_EQ(std::u16string(OBAPP_LoadString(IDS_OBAPP_OBJECT_DELETE)), u"Object \"%s\" [DELETE].");
    EXPECT_EQ(std::u16string(OBAPP_LoadString(IDS_OBAPP_BOTTLE_FALLS)),
              u"If one of those bottles should happen to fall,");
    int present = 0;
    for (UINT id = 3001; id <= 3048; ++id) present += OBAPP_LoadString(id) != nullptr;
    EXPECT_EQ(present, 47);
    EXPECT_EQ(OBAPP_LoadString(3004), nullptr);
    OBAPP_SetStringModule(nullptr);
}

TEST(ObexAppTexts, StatusAndOperationNames) {
    const std::pair<ObexStatus, const char16_t*> statuses[] = {
        {0, u"Success"},    {1, u"Failed"},       {2, u"Pending"},  {3, u"Disconnect"},      {4, u"No Connection"},
        {6, u"Media Busy"}, {11, u"Status Busy"}, {18, u"UNKNOWN"}, {24, u"Invalid Handle"}, {25, u"Packet Too Small"},
        {5, u"UNKNOWN"}};
    for (const auto& [status, name] : statuses) EXPECT_EQ(std::u16string(OBAPP_StatusName(status)), name) << status;
    const std::pair<ObexServerOp, const char16_t*> ops[] = {{OBSOP_PUT, u"Put"},
                                                            {OBSOP_GET, u"Get"},
                                                            {OBSOP_SETPATH, u"Set Path"},
                                                            {OBSOP_CONNECT, u"Connect"},
                                                            {OBSOP_DISCONNECT, u"Disconnect"},
                                                            {OBSOP_ABORT, u"Unknown"},
                                                            {OBSOP_NONE, u"Unknown"}};
    for (const auto& [op, name] : ops) EXPECT_EQ(std::u16string(OBAPP_OpName(op)), name) << int(op);
}

TEST(ObexAppTexts, SwapUnicodeBytesSwapsUnitsAndShowsAnOddCount) {
    host_testing::MessageBoxScript boxes;
    BYTE even[] = {0, 'a', 0x20, 0xAC};
    SwapUnicodeBytes(even, sizeof(even));
    EXPECT_EQ(std::vector<BYTE>(even, even + 4), (std::vector<BYTE>{'a', 0, 0xAC, 0x20}));
    EXPECT_TRUE(boxes.boxes().empty());

    BYTE odd[] = {1, 2, 3};
    SwapUnicodeBytes(odd, sizeof(odd));
    EXPECT_EQ(std::vector<BYTE>(odd, odd + 3), (std::vector<BYTE>{2, 1, 3}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"An invalid unicode size was passed to SwapUnicodeBytes!");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Norvane OBEX");
    EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes()[0].type, UINT(MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_TOPMOST));
}

// A server program set up for one service and taken down again: whether
// the folder-browsing target was registered, and the server's reports.
struct SetUpCase {
    const char* name;
    BYTE mode;
    bool targetRegistered;
    std::vector<std::u16string> reports;
};

void PrintTo(const SetUpCase& c, std::ostream* out) { *out << c.name; }

class ObexAppServerSetUpTest : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(ObexAppServerSetUpTest, RegistersTheTargetOfItsServiceOnly) {
    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous;
    ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
    RecordingHooks::Instance().Clear();
    // The entry is the layer's, one per process: an earlier test's server
    // registered and deregistered it. It starts with a value no registration
    // writes.
    OBAPP_FolderBrowsingTarget.connectionId = 1;
    {
        AppServerProgram server;
        ASSERT_TRUE(server.Start(GetParam().mode, /*exposed=*/true));
        // Registering replaces the entry's "not registered" value of 1.
        server.Run([] { EXPECT_EQ(OBAPP_FolderBrowsingTarget.connectionId != 1, GetParam().targetRegistered); });
    }
    EXPECT_EQ(RecordingHooks::Instance().Reports(OBAPP_SERVER_REPORT), GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P(ObexAppServerSetUp, ObexAppServerSetUpTest,
                         ::testing::Values(
                             // Object Push registers no target, so none is taken away
                             // when it stops, and no failure is told.
                             SetUpCase{"ObjectPush", OBAPP_MODE_OBJECT_PUSH, false, {}},
                             SetUpCase{"FileTransfer", OBAPP_MODE_FILE_TRANSFER, true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace obapp_test
