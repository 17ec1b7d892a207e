// Two handhelds as two processes: `handheld` tools started side by side,
// each with its own device root, meeting in one private rendezvous.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "air/socket.h"
#include <host_testing/air_process.h>
#include "air_test_support.h"

namespace air_test {
namespace {

const std::string kTool = HANDHELD_TOOL;

class AirToolTest : public ::testing::Test {
protected:
    TempFolder rendezvous;
    TempFolder roots;

    std::map<std::string, std::string> Env() const { return {{"HANDHELD_AIR_DIR", rendezvous.path().string()}}; }

    std::vector<std::string> Args(const std::string& device, std::vector<std::string> rest) const {
        std::vector<std::string> args{kTool, "--root", (roots.path() / device).string()};
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }

    // Runs a tool command to its end: exit code and output.
    int Run(const std::string& device, std::vector<std::string> rest, std::string* output = nullptr,
            const std::string& input = "") {
        host_testing::AirProcess p(Args(device, std::move(rest)), Env(), input);
        int code = p.Wait(std::chrono::seconds(30));
        if (output) *output = p.Output();
        return code;
    }

    // A device on the air with a fixed address and name.
    void Prepare(const std::string& device, const std::string& address, const std::string& name) {
        ASSERT_EQ(Run(device, {"air", "on"}), 0);
        ASSERT_EQ(Run(device, {"air", "set", "address", address}), 0);
        ASSERT_EQ(Run(device, {"air", "set", "name", name}), 0);
    }

    std::unique_ptr<host_testing::AirProcess> Start(const std::string& device, std::vector<std::string> rest,
                                                    const std::string& input = "") {
        return std::make_unique<host_testing::AirProcess>(Args(device, std::move(rest)), Env(), input);
    }

    void SetUp() override {
        Prepare("a", "00:AE:48:00:00:0A", "Alpha");
        Prepare("b", "00:AE:48:00:00:0B", "Bravo");
    }
};

constexpr char kA[] = "00:AE:48:00:00:0A";
constexpr char kB[] = "00:AE:48:00:00:0B";

TEST_F(AirToolTest, TwoHandheldsSeeEachOtherAndCarryData) {
    auto b = Start("b", {"air", "listen", "3", "--echo", "--once", "--seconds", "30"});
    ASSERT_TRUE(b->WaitForLine("listening on channel 3")) << b->Output();
    std::string scan;
    ASSERT_EQ(Run("a", {"air", "scan"}, &scan), 0);
    EXPECT_NE(scan.find(std::string(kB) + "  class 0x100114  \"Bravo\"  channels 3"), std::string::npos) << scan;

    std::string sent;
    EXPECT_EQ(Run("a", {"air", "send", kB, "3", "hello over the air"}, &sent), 0) << sent;
    EXPECT_NE(sent.find("received 18 bytes: hello over the air"), std::string::npos) << sent;
    EXPECT_TRUE(b->WaitForLine("received 18 bytes: hello over the air")) << b->Output();
    EXPECT_EQ(b->Wait(), 0) << b->Output();
    // The stopped listener is gone from the air.
    ASSERT_EQ(Run("a", {"air", "scan"}, &scan), 0);
    EXPECT_EQ(scan.find(kB), std::string::npos) << scan;
}

TEST_F(AirToolTest, ASecondListenerOnOneRootIsRefusedAndTheFirstStays) {
    auto first = Start("b", {"air", "listen", "3", "--seconds", "30"});
    ASSERT_TRUE(first->WaitForLine("listening on channel 3")) << first->Output();
    std::string second;
    EXPECT_EQ(Run("b", {"air", "listen", "4", "--seconds", "30"}, &second), 1) << second;
    EXPECT_NE(second.find("is in use by process"), std::string::npos) << second;
    std::string scan;
    ASSERT_EQ(Run("a", {"air", "scan"}, &scan), 0);
    EXPECT_NE(scan.find(std::string(kB) + "  class 0x100114  \"Bravo\"  channels 3\n"), std::string::npos) << scan;
}

TEST_F(AirToolTest, OneAddressIsOnTheAirOnce) {
    // A copy of a root (or a chosen address) used twice: the second stays off the air.
    ASSERT_EQ(Run("a", {"air", "set", "address", kB}), 0);
    auto b = Start("b", {"air", "listen", "3", "--seconds", "30"});
    ASSERT_TRUE(b->WaitForLine("listening on channel 3")) << b->Output();
    std::string out;
    EXPECT_EQ(Run("a", {"air", "listen", "4", "--seconds", "30"}, &out), 1) << out;
    EXPECT_NE(out.find(std::string(kB) + " is on the air already"), std::string::npos) << out;
    std::string scan;
    ASSERT_EQ(Run("b", {"air", "scan"}, &scan), 0);  // read while b listens
    EXPECT_NE(scan.find(std::string(kB) + "  class 0x100114  \"Bravo\"  channels 3"), std::string::npos) << scan;
}

TEST_F(AirToolTest, ChannelNobodyServesIsRefused) {
    auto b = Start("b", {"air", "listen", "3", "--seconds", "30"});
    ASSERT_TRUE(b->WaitForLine("listening on channel 3")) << b->Output();
    std::string sent;
    EXPECT_EQ(Run("a", {"air", "send", kB, "4", "x"}, &sent), 1) << sent;
    EXPECT_NE(sent.find("channel 4 on " + std::string(kB) + " refused"), std::string::npos) << sent;
}

// A channel exposed on port 0: the handheld says which free port it got
// when it goes on the air, and a plain TCP client there reaches the channel.
TEST_F(AirToolTest, ChannelExposedOnAnyFreePortIsToldAndReachable) {
    ASSERT_EQ(Run("b", {"air", "expose", "3", "0"}), 0);
    std::string shown;
    ASSERT_EQ(Run("b", {"air", "show"}, &shown), 0);
    EXPECT_NE(shown.find("channel 3 on 127.0.0.1, any free port"), std::string::npos) << shown;
    auto b = Start("b", {"air", "listen", "3", "--once", "--seconds", "30"});
    ASSERT_TRUE(b->WaitForLine("listening on channel 3")) << b->Output();
    const std::string told = "air: channel 3 exposed on 127.0.0.1:";
    const size_t at = b->Output().find(told);
    ASSERT_NE(at, std::string::npos) << b->Output();
    const long port = std::strtol(b->Output().c_str() + at + told.size(), nullptr, 10);
    ASSERT_GT(port, 0) << b->Output();
    ASSERT_LE(port, 65535) << b->Output();
    host::air::Fd client = host::air::ConnectWithin({0x7F000001, static_cast<uint16_t>(port)}, 5000);
    ASSERT_TRUE(client.Valid());
    ASSERT_TRUE(host::air::SendAll(client.Get(), "ping", 4, 5000));
    EXPECT_TRUE(b->WaitForLine("received 4 bytes: ping")) << b->Output();
    client.Reset();
    EXPECT_EQ(b->Wait(), 0) << b->Output();
}

// The inbox says which channel it serves and where that channel is exposed,
// so a standard OBEX tool can be pointed at it.
TEST_F(AirToolTest, TheInboxNamesItsChannelAndExposedPort) {
    ASSERT_EQ(Run("b", {"air", "expose", "1", "0"}), 0);
    auto b = Start("b", {"air", "inbox", "--seconds", "30"});
    ASSERT_TRUE(b->WaitForLine("serves Object Push on channel 1 (also 127.0.0.1:")) << b->Output();
    const std::string told = "air: channel 1 exposed on 127.0.0.1:";
    const size_t at = b->Output().find(told);
    ASSERT_NE(at, std::string::npos) << b->Output();
    const std::string port = b->Output().substr(at + told.size(), b->Output().find('\n', at) - at - told.size());
    EXPECT_NE(b->Output().find("on channel 1 (also 127.0.0.1:" + port + "); ready"), std::string::npos) << b->Output();
}

TEST_F(AirToolTest, ClientStoppingIsALostLinkForTheServer) {
    auto b = Start("b", {"air", "listen", "3", "--once", "--seconds", "30"});
    ASSERT_TRUE(b->WaitForLine("listening on channel 3")) << b->Output();
    auto a = Start("a", {"air", "send", kB, "3", "ping", "--hold", "30"});
    ASSERT_TRUE(a->WaitForLine("sent 4 bytes")) << a->Output();
    ASSERT_TRUE(b->WaitForLine("received 4 bytes: ping")) << b->Output();
    a->Kill();
    EXPECT_TRUE(b->WaitForLine("link lost")) << b->Output();
    EXPECT_EQ(b->Wait(), 0);
}

TEST_F(AirToolTest, ServerStoppingIsALostLinkForTheClient) {
    auto b = Start("b", {"air", "listen", "3", "--seconds", "30"});
    ASSERT_TRUE(b->WaitForLine("listening on channel 3")) << b->Output();
    auto a = Start("a", {"air", "send", kB, "3", "ping", "--hold", "30"});
    ASSERT_TRUE(a->WaitForLine("sent 4 bytes")) << a->Output();
    ASSERT_TRUE(b->WaitForLine("received 4 bytes: ping")) << b->Output();
    b->Kill();
    EXPECT_TRUE(a->WaitForLine("link lost")) << a->Output();
    EXPECT_EQ(a->Wait(), 4);
}

TEST_F(AirToolTest, BondingNeedsTheSamePinOnBothSides) {
    auto b = Start("b", {"air", "listen", "3", "--pin", "-", "--seconds", "30"}, "2468\n");
    ASSERT_TRUE(b->WaitForLine("listening on channel 3")) << b->Output();
    std::string out;
    EXPECT_EQ(Run("a", {"air", "pair", kB, "-"}, &out, "1357\n"), 1);
    EXPECT_NE(out.find("the PINs differ"), std::string::npos) << out;
    EXPECT_EQ(Run("a", {"air", "pair", kB, "-"}, &out, "2468\n"), 0) << out;
    EXPECT_NE(out.find("bonded"), std::string::npos) << out;
    ASSERT_EQ(Run("a", {"air", "show"}, &out), 0);
    EXPECT_NE(out.find(std::string("bonded:    ") + kB), std::string::npos) << out;
    EXPECT_EQ(out.find("2468"), std::string::npos);  // the PIN is never shown
    b->Kill();
    // The key is in the listener's device root too.
    ASSERT_EQ(Run("b", {"air", "show"}, &out), 0);
    EXPECT_NE(out.find(std::string("bonded:    ") + kA), std::string::npos) << out;
}

// A PIN never goes on the command line, where every user of the machine
// can read it: only "-" is taken there, and the PIN comes on standard input.
TEST_F(AirToolTest, APinOnTheCommandLineIsRefused) {
    const std::vector<std::string> commands[] = {
        {"air", "pair", kB, "2468"},
        {"air", "listen", "3", "--pin", "2468", "--seconds", "1"},
        {"air", "inbox", "--pin", "2468", "--seconds", "1"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[1]);
        std::string out;
        EXPECT_EQ(Run("a", args, &out), 2) << out;
        EXPECT_NE(out.find("a PIN on the command line is seen by every user"), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(Run("a", {"air", "pair", kB, "-"}, &out, ""), 2) << out;  // nothing on standard input
    EXPECT_NE(out.find("no PIN on standard input"), std::string::npos) << out;
}

// ---- Scanning ------------------------------------------------------------------------

// A name on the air comes from a file any process of this user's may write:
// its control characters reach the terminal only as escapes.
TEST_F(AirToolTest, ScanShowsControlCharactersInNamesHarmlessly) {
    const std::string planted = "handheld-air 1\npid " + std::to_string(::getpid()) +
                                "\nport 9\nclass 0\nname Evil\x1b[2J\x1b]0;owned\x07\xc2\x9b"
                                "31m\\\xe2\x80\xae!\n";
    std::ofstream(rendezvous.path() / "00AE48000E0E.peer", std::ios::binary) << planted;
    std::string scan;
    ASSERT_EQ(Run("a", {"air", "scan"}, &scan), 0) << scan;
    EXPECT_NE(scan.find(R"("Evil\u001B[2J\u001B]0;owned\u0007\u009B31m\u005C\u202E!")"), std::string::npos) << scan;
    EXPECT_EQ(scan.find_first_of("\x1b\x07"), std::string::npos);
    EXPECT_EQ(scan.find("\xc2\x9b"), std::string::npos);
}

// Scanning, as going on the air, reads only a folder of this user's that no
// one else may reach.
TEST_F(AirToolTest, ScanReadsOnlyThisUsersPrivateFolder) {
    auto scan = [&](const std::filesystem::path& folder, std::string* out) {
        host_testing::AirProcess p(Args("a", {"air", "scan"}), {{"HANDHELD_AIR_DIR", folder.string()}});
        int code = p.Wait(std::chrono::seconds(30));
        *out = p.Output();
        return code;
    };
    std::string out;
    ASSERT_EQ(::chmod(rendezvous.path().c_str(), 0755), 0);
    EXPECT_EQ(scan(rendezvous.path(), &out), 1) << out;
    EXPECT_NE(out.find("other users may reach it"), std::string::npos) << out;
    ASSERT_EQ(::chmod(rendezvous.path().c_str(), 0700), 0);
    EXPECT_EQ(scan(rendezvous.path(), &out), 0) << out;
    EXPECT_EQ(scan(rendezvous.path() / "absent", &out), 0) << out;  // nobody on the air
    EXPECT_NE(out.find("nobody on the air"), std::string::npos) << out;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    const std::filesystem::path theirs = roots.path() / "theirs";
    std::filesystem::create_directory(theirs);
    ASSERT_EQ(::chmod(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(scan(theirs, &out), 1) << out;
    EXPECT_NE(out.find("not this user's private folder"), std::string::npos) << out;
}

// The default rendezvous lies among the user's own folders, never in a
// shared one where another user could make it first.
TEST_F(AirToolTest, TheDefaultRendezvousIsAFolderOfTheUsersOwn) {
    const std::string run = (roots.path() / "run").string(), cache = (roots.path() / "cache").string(),
                      home = (roots.path() / "home").string();
    const struct {
        const char* name;
        std::string runtime, cacheHome, homeFolder;
        std::string expected;
    } cases[] = {
        {"the runtime folder", run, cache, home, run + "/handheld-air"},
        {"the cache folder", "", cache, home, cache + "/handheld/air"},
        {"the home folder's cache", "", "", home, home + "/.cache/handheld/air"},
        {"none", "", "", "", "none (set XDG_RUNTIME_DIR or HOME)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_testing::AirProcess p(Args("a", {"air", "show"}), {{"HANDHELD_AIR_DIR", ""},
                                                                {"XDG_RUNTIME_DIR", c.runtime},
                                                                {"XDG_CACHE_HOME", c.cacheHome},
                                                                {"HOME", c.homeFolder}});
        EXPECT_EQ(p.Wait(std::chrono::seconds(30)), 0);
        EXPECT_NE(p.Output().find("rendezvous: " + c.expected + "\n"), std::string::npos) << p.Output();
    }
}

}  // namespace
}  // namespace air_test
