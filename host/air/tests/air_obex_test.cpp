// A standard OBEX tool against an OBEX server built on Parcelink: Debian's
// obexftp pushes a file over OBEX-over-TCP to a server channel that this
// handheld exposes on a loopback port. Skipped where obexftp is not installed.
#include <parcelink.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include <host_testing/air_stack.h>
#include <host_testing/device.h>
#include <host_testing/window_driver.h>

#include "air/settings.h"
#include "air/socket.h"
#include "air/tcp_air.h"
#include <host_testing/air_process.h>
#include "air_test_support.h"
#include "obex_test_object.h"
#include "parcelink_api.h"

namespace air_test {
namespace {

using namespace host::air;

// What the server stores a pushed object into (on the server's window thread).
obex_test::TestObject g_received;
obex_test::ParcelinkApi g_api;
ObexAppRecord g_record{};
BYTE g_headers[256];

void OnServerEvent(ObexAppRecord* record, BYTE event) {
    if (event == OBSE_OBJECT_NEEDED) g_api.OBEX_ServerAccept(record, &g_received);
}

TEST(AirObex, ObexftpPushesToAParcelinkServerOverTcp) {
    if (!host_testing::HaveObexftp()) GTEST_SKIP() << "obexftp is not installed (tools/install-deps.sh)";
    TempFolder device, rendezvous, files;
    ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
    host_testing::UseDeviceRoot(device.path());
    host_testing::AirStack stack;  // fresh: nothing left by an earlier run in this process
    g_received = obex_test::TestObject{};
    g_record = ObexAppRecord{};
    // The Object Push server's channel (1) is also plain OBEX over TCP, on a
    // port the air picks and reports.
    ASSERT_TRUE(WriteAirDword(u"Enabled", 1));
    DWORD value = 0;
    ASSERT_TRUE(WriteAirSubValue(u"Expose", u"1", REG_DWORD, &value, sizeof(value)));
    ASSERT_TRUE(stack.GoOnAir());

    ASSERT_TRUE(g_api.Load()) << "Parcelink.dll does not load";
    host_testing::UiThread server(u"catchbox.exe");
    g_record.objectOps = &obex_test::kTestObjectOps;
    g_record.headerBuffer = g_headers;
    g_record.headerBufferSize = sizeof(g_headers);
    ASSERT_EQ(server.Call([] { return g_api.OBEX_RegisterObjectPushServiceWithSDP(); }), 0u);
    ASSERT_EQ(server.Call([] { return g_api.OBEX_ServerInit(&g_record, OnServerEvent, OBTRANSPORT_BLUETOOTH); }),
              OBRES_SUCCESS);
    ASSERT_NE(CurrentAir(), nullptr);
    ASSERT_EQ(CurrentAir()->ExposedPorts().count(1), 1u);
    const uint16_t port = CurrentAir()->ExposedPorts().at(1);

    Bytes card = Pattern(5000, 4);
    std::filesystem::path file = files.path() / "card.vcf";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(card.data()), static_cast<std::streamsize>(card.size()));
    host_testing::AirProcess push(
        {host_testing::kObexftp, "-n", "127.0.0.1", "-B", std::to_string(port), "-U", "none", "-p", file.string()}, {});
    // obexftp 0.24 exits with 255 after a good push too: its output and the
    // received object tell.
    EXPECT_NE(push.Wait(std::chrono::seconds(30)), -1) << push.Output();
    EXPECT_NE(push.Output().find("Disconnecting"), std::string::npos) << push.Output();
    EXPECT_EQ(push.Output().find("failed"), std::string::npos) << push.Output();
    EXPECT_TRUE(host_testing::WaitUntil([&] { return g_received.Received().size() >= card.size(); }));
    EXPECT_EQ(g_received.Received(), card) << push.Output();
    server.Call([] {
        g_api.OBEX_ServerDeinit(&g_record);
        g_api.OBEX_UnRegisterObjectPushServiceWithSDP();
    });
}

}  // namespace
}  // namespace air_test
