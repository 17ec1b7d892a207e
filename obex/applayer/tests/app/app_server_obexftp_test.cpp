// Debian's obexftp, a standard OBEX client, browsing the inbox of a program
// built on the server layer (folder-browsing service over OBEX over TCP):
// make a folder, push into it, list, fetch and delete. Skipped where
// obexftp is not installed (tools/install-deps.sh installs it).
#include <gtest/gtest.h>
#include <obapp.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "obex_tcp_client.h"
#include <host_testing/air_process.h>
#include "app_server_program.h"
#include "app_test_files.h"
#include "recording_hooks.h"

#include <host_testing/air_bytes.h>
#include <host_testing/air_settings.h>
#include <host_testing/device.h>

namespace obapp_test {
namespace {

class ObexAppServerObexftpTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host_testing::HaveObexftp()) GTEST_SKIP() << "obexftp is not installed (tools/install-deps.sh)";
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        RecordingHooks::Instance().Clear();
        ASSERT_TRUE(server.Start(OBAPP_MODE_FILE_TRANSFER, /*exposed=*/true));
        port = server.Port();
    }

    // Runs obexftp against the server with these commands; its output. The
    // server serves one link at a time and refuses another while one is up:
    // each run starts once the server has let go of the links before it
    // (on a loaded machine the last run's link may still be closing).
    std::string Obexftp(const std::vector<std::string>& commands) {
        EXPECT_TRUE(host_testing::WaitUntil([] {
            return Count(u"Server: Transport Connection has been disconnected.") ==
                   Count(u"Server: Transport Connection has come up.");
        })) << "the server keeps a link of an earlier run";
        bool finished = false;
        const std::string out = host_testing::RunObexftp(port, commands, &finished);
        EXPECT_TRUE(finished) << out;
        return out;
    }

    static size_t Count(const std::u16string& report) {
        const std::vector<std::u16string> reports = RecordingHooks::Instance().Reports(OBAPP_SERVER_REPORT);
        return static_cast<size_t>(std::count(reports.begin(), reports.end(), report));
    }

    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous, files;
    AppServerProgram server;
    uint16_t port = 0;
};

TEST_F(ObexAppServerObexftpTest, MakesPushesListsFetchesAndDeletes) {
    const Bytes note = host_testing::Pattern(7000, 9);
    const std::string local = (files.path() / "note.bin").string();
    std::ofstream(local, std::ios::binary)
        .write(reinterpret_cast<const char*>(note.data()), static_cast<std::streamsize>(note.size()));

    std::string out = Obexftp({"-C", "docs", "-p", local});
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    EXPECT_EQ(ReadDeviceFile(InInbox(u"docs\\note.bin")), note) << out;

    out = Obexftp({"-c", "docs", "-l"});
    EXPECT_NE(out.find("<file name=\"note.bin\""), std::string::npos) << out;
    out = Obexftp({"-l"});
    EXPECT_NE(out.find("<folder name=\"docs\""), std::string::npos) << out;

    const std::string fetched = (files.path() / "fetched.bin").string();
    out = Obexftp({"-c", "docs", "-o", fetched, "-g", "note.bin"});
    std::ifstream in(fetched, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), note) << out;

    out = Obexftp({"-c", "docs", "-k", "note.bin"});
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    EXPECT_FALSE(Exists(InInbox(u"docs\\note.bin"))) << out;
    EXPECT_FALSE(TemporaryFileIn(InInbox(u"docs")));

    const std::vector<std::u16string> reports = RecordingHooks::Instance().Reports(OBAPP_SERVER_REPORT);
    for (const char16_t* text : {u"Server: Set Path operation complete.", u"Object \"note.bin\".",
                                 u"Object \"note.bin\" [DELETE].", u"Server: Get operation complete."})
        EXPECT_NE(std::find(reports.begin(), reports.end(), text), reports.end()) << Narrow(text);
    EXPECT_EQ(RecordingHooks::Instance().Of(HookCall::kReceived).size(), 1u);
}

}  // namespace
}  // namespace obapp_test
