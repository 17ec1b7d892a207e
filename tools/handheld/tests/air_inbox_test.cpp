// The handheld tool's inbox (`handheld air inbox`, and `--folders`) as a
// peer meets it on its channel exposed as OBEX over TCP: the table of
// requests per service that the server layer's tests run too, Debian's
// obexftp where it is installed, a second peer answered busy, stale
// temporary files gone at start, and a stop that reports no failure; and
// `contacts receive`, the inbox server asked for one reception.
#include <gtest/gtest.h>
#include <obapp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <host_testing/air_process.h>
#include <host_testing/air_settings.h>
#include <host_testing/device.h>

#include "obex_tcp_client.h"
#include "service_cases.h"

namespace {

namespace fs = std::filesystem;
using obapp_test::ServiceCase;
using obex_test::Bytes;
using obex_test::ObexTcpClient;

const std::string kTool = HANDHELD_TOOL;
constexpr BYTE kSuccess = OBRSP_SUCCESS | 0x80;
constexpr BYTE kServiceUnavailable = OBRSP_SERVICE_UNAVAILABLE | 0x80;

// The device path "a\b" below `base`.
fs::path Below(const fs::path& base, const std::u16string& devicePath) {
    std::string path;
    for (char16_t c : devicePath) path += c == u'\\' ? '/' : static_cast<char>(c);
    return base / path;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file and folder below `folder` ("docs\" for a folder), sorted,
// joined by blanks: the form of the cases' trees.
std::string Tree(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        entries.push_back(entry.is_directory() ? name + "\\" : name);
    }
    std::sort(entries.begin(), entries.end());
    std::string tree;
    for (const std::string& entry : entries) tree += (tree.empty() ? "" : " ") + entry;
    return tree;
}

class AirInboxTest : public ::testing::Test {
protected:
    fs::path Root() const { return roots.path() / "inbox"; }
    fs::path Inbox() const { return Root() / "fs" / "My Documents" / "Bluetooth Shared Folder"; }

    int Run(std::vector<std::string> rest, std::string* output = nullptr) {
        host_testing::AirProcess tool(Args(std::move(rest)), Env());
        const int code = tool.Wait(std::chrono::seconds(30));
        if (output) *output = tool.Output();
        return code;
    }

    // This handheld on the air, the starting inbox of the cases in its
    // shared folder and the owner's business card in place.
    void SetUp() override {
        ASSERT_EQ(Run({"air", "on"}), 0);
        const fs::path reg = roots.path() / "owner.reg";
        std::ofstream(reg) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs\\Bluetooth\\OBEX]\n"
                           << "\"FirstName\"=\"Ada\"\n\"LastName\"=\"Lovelace\"\n";
        ASSERT_EQ(Run({"reg", "import", reg.string()}), 0);
        fs::create_directories(Below(Inbox(), obapp_test::kStartFolder));
        for (const obapp_test::StartFile& file : obapp_test::kStartFiles)
            WriteFile(Below(Inbox(), file.path), file.text);
        fs::create_directories(Root() / "fs" / "Windows");
        WriteFile(Root() / "fs" / "Windows" / "Ada Lovelace.vcf", obapp_test::kOwnerCard);
    }

    // `air inbox` (with --folders for File Transfer) on its channel, exposed
    // on a free port; ready to serve.
    void StartInbox(BYTE mode, const std::string& seconds = "120") {
        const bool folders = mode == OBAPP_MODE_FILE_TRANSFER;
        ASSERT_EQ(Run({"air", "expose", folders ? "2" : "1", "0"}), 0);
        std::vector<std::string> args = {"air", "inbox", "--seconds", seconds};
        if (folders) args.push_back("--folders");
        inbox = std::make_unique<host_testing::AirProcess>(Args(args), Env());
        ASSERT_TRUE(inbox->WaitForLine("; ready")) << inbox->Output();
        const std::string told = "(also 127.0.0.1:";
        const size_t at = inbox->Output().find(told);
        ASSERT_NE(at, std::string::npos) << inbox->Output();
        port = static_cast<uint16_t>(std::stoul(inbox->Output().substr(at + told.size())));
    }

    // Waits until the inbox has let go of the link it served.
    bool PeerLeft() { return inbox->WaitForLine("Server: Transport Connection has been disconnected."); }

    std::string Obexftp(const std::vector<std::string>& commands) {
        bool finished = false;
        const std::string out = host_testing::RunObexftp(port, commands, &finished);
        EXPECT_TRUE(finished) << out;
        EXPECT_TRUE(PeerLeft()) << inbox->Output();
        return out;
    }

    host_testing::TempFolder rendezvous, roots, files;
    std::unique_ptr<host_testing::AirProcess> inbox;
    uint16_t port = 0;

private:
    std::vector<std::string> Args(std::vector<std::string> rest) const {
        std::vector<std::string> args{kTool, "--root", Root().string()};
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }
    std::map<std::string, std::string> Env() const { return {{"HANDHELD_AIR_DIR", rendezvous.path().string()}}; }
};

// ---- The table of requests per service -----------------------------------------------

class AirInboxService : public AirInboxTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(AirInboxService, AnswersAndChangesOnlyWhatTheServiceOffers) {
    const ServiceCase& c = GetParam();
    StartInbox(c.mode);
    ASSERT_EQ(Tree(Inbox()), obapp_test::kStartTree);
    ObexTcpClient client(port);
    Bytes connection;
    ASSERT_EQ(obapp_test::ConnectToService(client, c.mode, &connection), kSuccess);
    Bytes body;
    EXPECT_EQ(obapp_test::AskService(client, c, connection, &body), c.answer);
    EXPECT_EQ(client.Disconnect(), kSuccess);
    client.Close();
    ASSERT_TRUE(PeerLeft()) << inbox->Output();
    EXPECT_EQ(Tree(Inbox()), c.tree) << inbox->Output();
    if (c.body != nullptr) {
        EXPECT_EQ(std::string(body.begin(), body.end()), c.body);
    }
}

INSTANTIATE_TEST_SUITE_P(AirInboxService, AirInboxService, ::testing::ValuesIn(obapp_test::ServiceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- obexftp ---------------------------------------------------------------------------

class AirInboxObexftp : public AirInboxTest {
protected:
    void SetUp() override {
        if (!host_testing::HaveObexftp()) GTEST_SKIP() << "obexftp is not installed (tools/install-deps.sh)";
        AirInboxTest::SetUp();
        WriteFile(files.path() / "note.txt", "a note");
    }
};

// obexftp tells the Forbidden answer (0xC3) by its code, 67.
TEST_F(AirInboxObexftp, ObjectPushTakesAPushAndForbidsTheRest) {
    StartInbox(OBAPP_MODE_OBJECT_PUSH);
    std::string out = Obexftp({"-U", "none", "-p", (files.path() / "note.txt").string()});
    EXPECT_EQ(ReadFile(Inbox() / "note.txt"), "a note") << out;

    const fs::path fetched = files.path() / "kept.txt";
    const std::vector<std::vector<std::string>> refused = {{"-l"},
                                                           {"-U", "none", "-o", fetched.string(), "-g", "kept.txt"},
                                                           {"-U", "none", "-k", "kept.txt"},
                                                           {"-U", "none", "-c", "docs", "-k", "inner.txt"},
                                                           {"-U", "none", "-C", "made"}};
    for (const std::vector<std::string>& commands : refused) {
        out = Obexftp(commands);
        EXPECT_NE(out.find("failed with return code 67"), std::string::npos) << commands.back() << ": " << out;
    }
    EXPECT_FALSE(fs::exists(fetched));
    EXPECT_EQ(Tree(Inbox()), std::string(obapp_test::kStartTree) + " note.txt");
}

TEST_F(AirInboxObexftp, FileTransferSharesTheFolder) {
    StartInbox(OBAPP_MODE_FILE_TRANSFER);
    std::string out = Obexftp({"-l"});
    EXPECT_NE(out.find("<file name=\"kept.txt\""), std::string::npos) << out;
    EXPECT_NE(out.find("<folder name=\"docs\""), std::string::npos) << out;
    const fs::path fetched = files.path() / "kept.txt";
    out = Obexftp({"-o", fetched.string(), "-g", "kept.txt"});
    EXPECT_EQ(ReadFile(fetched), "kept") << out;
    out = Obexftp({"-c", "docs", "-p", (files.path() / "note.txt").string()});
    EXPECT_EQ(ReadFile(Inbox() / "docs" / "note.txt"), "a note") << out;
    out = Obexftp({"-k", "kept.txt"});
    EXPECT_EQ(Tree(Inbox()), "docs\\ docs\\inner.txt docs\\note.txt") << out;
}

// ---- Busy, start and stop ----------------------------------------------------------------

// A peer that comes while another holds the channel hears it is busy, in
// OBEX terms, and is served once the first has gone.
TEST_F(AirInboxTest, ASecondPeerIsAnsweredBusyAndServedLater) {
    StartInbox(OBAPP_MODE_OBJECT_PUSH);
    ObexTcpClient first(port);
    ASSERT_EQ(first.Connect(), kSuccess);
    ObexTcpClient second(port);
    EXPECT_EQ(second.Connect(), kServiceUnavailable);
    EXPECT_TRUE(second.ClosedByPeer());
    EXPECT_EQ(first.Put(u"first.txt", Bytes{'1'}), kSuccess);
    EXPECT_EQ(first.Disconnect(), kSuccess);
    first.Close();
    ASSERT_TRUE(PeerLeft()) << inbox->Output();
    ObexTcpClient again(port);
    EXPECT_EQ(again.Connect(), kSuccess);
    EXPECT_EQ(again.Put(u"again.txt", Bytes{'2'}), kSuccess);
    EXPECT_EQ(ReadFile(Inbox() / "again.txt"), "2");
}

// Temporary files of receives that an earlier run left behind are gone once
// the inbox serves; objects and folders of such names stay.
TEST_F(AirInboxTest, StaleTemporaryFilesAreGoneWhenItServes) {
    for (const char* name : {"obp15378.tmp", "OBP15300.TMP", "docs/obp15379.tmp", "obp15380.tmp"})
        WriteFile(Inbox() / name, "left behind");
    fs::create_directories(Inbox() / "obp15377.tmp");
    StartInbox(OBAPP_MODE_OBJECT_PUSH);
    EXPECT_EQ(Tree(Inbox()), std::string(obapp_test::kStartTree) + " obp15377.tmp\\ obp15380.tmp");
}

// A normal stop of either service reports nothing failed.
TEST_F(AirInboxTest, StoppingReportsNoFailure) {
    for (BYTE mode : {OBAPP_MODE_OBJECT_PUSH, OBAPP_MODE_FILE_TRANSFER}) {
        StartInbox(mode, "1");
        EXPECT_EQ(inbox->Wait(), 0) << inbox->Output();
        EXPECT_EQ(inbox->Output().find("failed"), std::string::npos) << inbox->Output();
    }
}

// ---- contacts receive ----------------------------------------------------------------------

// `contacts receive` asks the inbox server (Catchbox) for one reception; a
// standard OBEX client pushes to its channel exposed on a free port.
class HandheldContactsReceive : public AirInboxTest {
protected:
    // Starts the reception; the port of its channel once the server's stack is on the air.
    void StartReceive(const std::string& seconds) {
        ASSERT_EQ(Run({"air", "expose", "1", "0"}), 0);
        receiver = std::make_unique<host_testing::AirProcess>(
            std::vector<std::string>{kTool, "--root", Root().string(), "contacts", "receive", "--wait", seconds},
            std::map<std::string, std::string>{{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
        const std::string told = "exposed on 127.0.0.1:";
        ASSERT_TRUE(receiver->WaitForLine(told)) << receiver->Output();
        port =
            static_cast<uint16_t>(std::stoul(receiver->Output().substr(receiver->Output().find(told) + told.size())));
        if (receiver->Output().find("waiting for a contact or file") == std::string::npos) {
            ASSERT_TRUE(receiver->WaitForLine("waiting for a contact or file")) << receiver->Output();
        }
    }
    // A client connected to the server, which serves once the reception has begun.
    std::unique_ptr<ObexTcpClient> Connected() {
        auto client = std::make_unique<ObexTcpClient>(port);
        EXPECT_EQ(client->Connect(), kSuccess) << receiver->Output();
        return client;
    }

    std::unique_ptr<host_testing::AirProcess> receiver;
};

TEST_F(HandheldContactsReceive, APushedCardBecomesAContactAndIsNamed) {
    StartReceive("60");
    auto client = Connected();
    const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Hopper;Grace\r\nTEL;WORK:+1 555 0100\r\nEND:VCARD\r\n";
    EXPECT_EQ(client->Put(u"grace.vcf", Bytes(card.begin(), card.end())), kSuccess);
    EXPECT_EQ(client->Disconnect(), kSuccess);
    client->Close();
    EXPECT_EQ(receiver->Wait(), 0) << receiver->Output();
    const std::string& out = receiver->Output();
    for (const char* line : {"received grace.vcf\n", "contact 1\tHopper, Grace\n", "an object arrived\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;
    EXPECT_FALSE(fs::exists(Inbox() / "grace.vcf"));  // imported, so gone from the inbox
    std::string list;
    EXPECT_EQ(Run({"contacts", "list"}, &list), 0);
    EXPECT_EQ(list, "1\tHopper, Grace  +1 555 0100\n");
}

// A name the peer chose reaches the terminal with what could reorder it
// escaped (the store itself refuses control characters in names).
TEST_F(HandheldContactsReceive, AReceivedNameIsShownWithoutItsControlCharacters) {
    StartReceive("60");
    auto client = Connected();
    EXPECT_EQ(client->Put(u"evil\x202etxt.exe", Bytes{'x'}), kSuccess);
    EXPECT_EQ(client->Disconnect(), kSuccess);
    client->Close();
    EXPECT_EQ(receiver->Wait(), 0) << receiver->Output();
    EXPECT_NE(receiver->Output().find("received evil\\u202Etxt.exe\n"), std::string::npos) << receiver->Output();
    EXPECT_EQ(receiver->Output().find("\u202e"), std::string::npos);
}

// The exit status tells what came of the reception.
TEST_F(HandheldContactsReceive, TheExitStatusTellsNothingOrCancelled) {
    // A peer that connects and leaves without an object: nothing.
    StartReceive("60");
    auto client = Connected();
    EXPECT_EQ(client->Disconnect(), kSuccess);
    client->Close();
    EXPECT_EQ(receiver->Wait(), 3) << receiver->Output();
    EXPECT_NE(receiver->Output().find("nothing was received"), std::string::npos) << receiver->Output();
    // Nobody comes within the wait: cancelled.
    StartReceive("1");
    EXPECT_EQ(receiver->Wait(), 4) << receiver->Output();
    EXPECT_NE(receiver->Output().find("cancelled, or the wait ran out"), std::string::npos) << receiver->Output();
}

TEST_F(HandheldContactsReceive, AWrongWaitIsNamed) {
    for (const char* wait : {"x", "-1", "3601"}) {
        std::string out;
        EXPECT_EQ(Run({"contacts", "receive", "--wait", wait}, &out), 2);
        EXPECT_NE(out.find("--wait '" + std::string(wait) + "' is not"), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(Run({"contacts", "receive", "--loud"}, &out), 2);
    EXPECT_NE(out.find("usage: handheld contacts"), std::string::npos) << out;
}

}  // namespace
