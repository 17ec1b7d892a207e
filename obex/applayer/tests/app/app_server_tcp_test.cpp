// The server half of the application layer in a program on the air, its
// channel exposed as OBEX over TCP, against an independent OBEX client:
// every operation with the reports and hook calls the programs rely on.
#include <gtest/gtest.h>
#include <obapp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <ostream>
#include <functional>
#include <string>

#include <host_testing/air_bytes.h>
#include <host_testing/air_settings.h>
#include <host_testing/device.h>

#include "obex_tcp_client.h"
#include "app_server_program.h"
#include "app_test_files.h"
#include "recording_hooks.h"
#include "service_cases.h"

namespace obapp_test {
namespace {

using obex_test::ObexHeader;
using obex_test::ObexHeader4;
using obex_test::ObexNameHeader;
using obex_test::ObexPacket;
using obex_test::ObexTcpClient;

constexpr BYTE kFinal = 0x80;
constexpr BYTE kSuccess = OBRSP_SUCCESS | kFinal;
constexpr BYTE kContinue = OBRSP_CONTINUE | kFinal;
constexpr BYTE kBadRequest = OBRSP_BAD_REQUEST | kFinal;
constexpr BYTE kUnauthorized = OBRSP_UNAUTHORIZED | kFinal;
constexpr BYTE kNotFound = OBRSP_NOT_FOUND | kFinal;
constexpr BYTE kInternalError = OBRSP_INTERNAL_ERROR | kFinal;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A full disk for this process while it lives: writes past `bytes` in any
// file fail (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

Bytes TypeHeader(const std::string& type) {
    Bytes value(type.begin(), type.end());
    value.push_back(0);
    return ObexHeader(OBHI_TYPE, value);
}

class ObexAppServerTcpTest : public ::testing::Test {
protected:
    void StartServer(BYTE mode) {
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        hooks.Clear();
        ASSERT_TRUE(server.Start(mode, /*exposed=*/true)) << "the server does not start";
        port = server.Port();
        client = std::make_unique<ObexTcpClient>(port);
        ASSERT_TRUE(client->Open());
    }

    // The server's reports of operations that ended.
    size_t Ended() {
        size_t ended = 0;
        for (const std::u16string& report : hooks.Reports(OBAPP_SERVER_REPORT))
            ended += report.rfind(u"Server: ", 0) == 0 && report.find(u" operation ") != std::u16string::npos;
        return ended;
    }
    // One request, answered and ended on the server (its end is reported
    // after its response goes out).
    BYTE Settled(const std::function<BYTE()>& request) {
        const size_t before = Ended();
        const BYTE code = request();
        EXPECT_TRUE(host_testing::WaitUntil([&] { return Ended() > before; })) << "the operation did not end";
        return code;
    }

    // CONNECT to the folder-browsing service: later requests carry its Connection Id.
    void ConnectFolderBrowsing() {
        EXPECT_EQ(Settled([&] { return ConnectToService(*client, OBAPP_MODE_FILE_TRANSFER, &connection); }), kSuccess);
        EXPECT_FALSE(connection.empty()) << "no Connection Id";
    }

    BYTE SetPath(BYTE flags, const Bytes& nameHeader) {
        return Settled([&] {
            return client->Request(ObexPacket(OBOP_SETPATH | kFinal, Join({Bytes{flags, 0}, connection, nameHeader})));
        });
    }
    BYTE PutWhole(const std::u16string& name, const Bytes& body) {
        return Settled([&] {
            return client->Request(ObexPacket(
                OBOP_PUT | kFinal, Join({connection, ObexNameHeader(name), ObexHeader(OBHI_END_OF_BODY, body)})));
        });
    }
    BYTE Delete(const std::u16string& name) {
        return Settled([&] {
            return client->Request(ObexPacket(OBOP_PUT | kFinal, Join({connection, ObexNameHeader(name)})));
        });
    }
    BYTE Fetch(const Bytes& headers, Bytes* body) {
        return Settled([&] { return client->GetWith(Join({connection, headers}), body); });
    }
    std::string Listing() {
        Bytes body;
        EXPECT_EQ(Fetch(TypeHeader("x-obex/folder-listing"), &body), kSuccess);
        return std::string(body.begin(), body.end());
    }
    bool WaitServerReport(const std::u16string& text) { return hooks.WaitForReport(OBAPP_SERVER_REPORT, text); }

    // The owner's names and business card, "\Windows\Ada Lovelace.vcf".
    static void GiveTheOwnerACard() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Norvane Labs\\Bluetooth\\OBEX", 0, nullptr, 0, 0,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (auto [value, text] : {std::pair{u"FirstName", kOwnerFirstName}, std::pair{u"LastName", kOwnerLastName}})
            RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t)));
        RegCloseKey(key);
        ASSERT_TRUE(WriteDeviceFile(u"\\Windows\\Ada Lovelace.vcf", Text(kOwnerCard)));
    }

    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous;
    AppServerProgram server;
    RecordingHooks& hooks = RecordingHooks::Instance();
    uint16_t port = 0;
    std::unique_ptr<ObexTcpClient> client;
    Bytes connection;  // the Connection Id header of a folder-browsing session
};

TEST_F(ObexAppServerTcpTest, PushedCardIsStoredReportedAndHandedOver) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_EQ(client->Connect(), kSuccess);
    const Bytes card = host_testing::Pattern(1500, 3);
    ASSERT_EQ(client->Request(ObexPacket(OBOP_PUT | kFinal,
                                         Join({ObexNameHeader(u"card.vcf"), TypeHeader("text/x-vCard"),
                                               ObexHeader4(OBHI_LENGTH, 1500), ObexHeader(OBHI_END_OF_BODY, card)}))),
              kSuccess);
    ASSERT_EQ(client->Disconnect(), kSuccess);
    client->Close();
    ASSERT_TRUE(WaitServerReport(u"Server: Transport Connection has been disconnected."));

    EXPECT_EQ(hooks.Reports(OBAPP_SERVER_REPORT),
              (std::vector<std::u16string>{
                  u"Server: Transport Connection has come up.", u"Server: Received a Connect operation.",
                  u"Server: Connect operation complete.", u"Receiving a Put operation.", u"Object \"card.vcf\".",
                  u"Server: Put operation complete.", u"Server: Received a Disconnect operation.",
                  u"Server: Disconnect operation complete.", u"Server: Transport Connection has been disconnected."}));
    EXPECT_EQ(ReadDeviceFile(InInbox(u"card.vcf")), card);

    // The object is handed over, named and typed, before its completion is
    // reported; its progress runs under the server's tag to its length.
    std::vector<HookCall> calls = hooks.Calls();
    auto received =
        std::find_if(calls.begin(), calls.end(), [](const HookCall& c) { return c.kind == HookCall::kReceived; });
    auto complete = std::find_if(calls.begin(), calls.end(),
                                 [](const HookCall& c) { return c.text == u"Server: Put operation complete."; });
    ASSERT_NE(received, calls.end());
    EXPECT_LT(received, complete);
    EXPECT_EQ(received->text, u"card.vcf");
    EXPECT_EQ(received->type, u"text/x-vCard");
    std::vector<HookCall> progress = hooks.Of(HookCall::kProgress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().done, 0u);
    EXPECT_EQ(progress.back().value, 2u);
    EXPECT_EQ(progress.back().done, 1500u);
    EXPECT_EQ(progress.back().length, 1500u);
    EXPECT_EQ(hooks.Of(HookCall::kTagServer).size(), 1u);
    EXPECT_GE(hooks.Of(HookCall::kClearServer).size(), 3u);  // connect, put, disconnect, link
}

TEST_F(ObexAppServerTcpTest, BrowsesFetchesAndDeletesInTheInbox) {
    StartServer(OBAPP_MODE_FILE_TRANSFER);
    ConnectFolderBrowsing();

    // Into a new folder, an object there, listed and fetched back.
    ASSERT_EQ(SetPath(0, ObexNameHeader(u"docs")), kSuccess);
    ASSERT_EQ(PutWhole(u"a.txt", Text("alpha")), kSuccess);
    EXPECT_EQ(ReadDeviceFile(InInbox(u"docs\\a.txt")), Text("alpha"));
    std::string listing = Listing();
    EXPECT_NE(listing.find("<parent-folder />"), std::string::npos) << listing;
    EXPECT_NE(listing.find("<file name=\"a.txt\""), std::string::npos) << listing;
    Bytes fetched;
    EXPECT_EQ(Fetch(ObexNameHeader(u"a.txt"), &fetched), kSuccess);
    EXPECT_EQ(fetched, Text("alpha"));

    // An empty Name goes back to the root; backing up above it is refused.
    ASSERT_EQ(SetPath(0, ObexHeader(OBHI_NAME, {})), kSuccess);
    EXPECT_NE(Listing().find("<folder name=\"docs\""), std::string::npos);
    EXPECT_EQ(SetPath(OBSETPATH_BACKUP, ObexNameHeader(u"docs")), kUnauthorized);
    EXPECT_EQ(SetPath(OBSETPATH_NO_CREATE, ObexNameHeader(u"missing")), kNotFound);
    EXPECT_NE(Listing().find("<folder name=\"docs\""), std::string::npos) << "the folder stays the root";

    // A PUT without body deletes; nothing to delete is Not Found.
    ASSERT_EQ(SetPath(0, ObexNameHeader(u"docs")), kSuccess);
    hooks.Clear();
    EXPECT_EQ(Delete(u"a.txt"), kSuccess);
    EXPECT_FALSE(Exists(InInbox(u"docs\\a.txt")));
    EXPECT_EQ(Delete(u"a.txt"), kNotFound);
    EXPECT_EQ(SetPath(OBSETPATH_BACKUP, {}), kSuccess);
    EXPECT_NE(Listing().find("<folder name=\"docs\""), std::string::npos);
    EXPECT_EQ(hooks.Reports(OBAPP_SERVER_REPORT),
              (std::vector<std::u16string>{
                  u"Receiving a Put operation.", u"Object \"a.txt\" [DELETE].", u"Server: Put operation complete.",
                  u"Receiving a Put operation.", u"Object \"a.txt\" [DELETE].", u"Server: Put operation aborted.",
                  u"Server: Receiving a Set Path operation.", u"Server: Set Path operation complete.",
                  u"Server: Receiving a Get operation.", u"Object \"\".", u"Server: Get operation complete."}));
}

// A GET of the owner's card names no object: the entry is named by the
// card's full path, which the report shows.
TEST_F(ObexAppServerTcpTest, NamelessCardGetSendsTheOwnersCard) {
    GiveTheOwnerACard();
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_EQ(client->Connect(), kSuccess);
    Bytes card;
    EXPECT_EQ(client->GetWith(TypeHeader("text/x-vCard"), &card), kSuccess);
    EXPECT_EQ(card, Text("BEGIN:VCARD"));
    ASSERT_TRUE(WaitServerReport(u"Server: Get operation complete."));
    EXPECT_TRUE(WaitServerReport(u"Object \"\\Windows\\Ada Lovelace.vcf\"."));
}

// A disk that fills at the last step: the object's bytes were taken (held
// in the stream's buffer) and fail only when the file is closed. The push
// is refused and its temporary file goes; an older file of the name stays.
TEST_F(ObexAppServerTcpTest, DiskFullAtTheLastStepLeavesNothing) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_TRUE(WriteDeviceFile(InInbox(u"note.txt"), Text("older")));
    ASSERT_EQ(client->Connect(), kSuccess);
    BYTE answer = 0;
    {
        FileSizeLimit full(1000);  // this process writes no file beyond 1000 bytes
        answer = PutWhole(u"note.txt", host_testing::Pattern(4000, 6));
    }
    EXPECT_EQ(answer, kUnauthorized);
    EXPECT_EQ(ReadDeviceFile(InInbox(u"note.txt")), Text("older"));
    EXPECT_FALSE(TemporaryFileIn(kInbox));
    EXPECT_TRUE(hooks.Of(HookCall::kReceived).empty());
    EXPECT_EQ(PutWhole(u"note.txt", Text("newer")), kSuccess);
    EXPECT_EQ(ReadDeviceFile(InInbox(u"note.txt")), Text("newer"));
}

// A temporary file that something else holds when the receive ends can be
// neither moved nor removed then: the push is refused, the older file of
// its name kept, and the temporary file goes once it is free, when the
// next operation ends.
TEST_F(ObexAppServerTcpTest, TemporaryFileHeldAtTheLastStepGoesOnceFree) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_TRUE(WriteDeviceFile(InInbox(u"note.txt"), Text("older")));
    ASSERT_EQ(client->Connect(), kSuccess);
    ASSERT_EQ(client->Request(ObexPacket(
                  OBOP_PUT, Join({ObexNameHeader(u"note.txt"), ObexHeader(OBHI_BODY, host_testing::Pattern(900, 5))}))),
              kContinue);
    ASSERT_TRUE(TemporaryFileIn(kInbox));
    HANDLE held = CreateFileW(InInbox(u"obp15378.tmp").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Settled([&] { return client->Request(ObexPacket(OBOP_PUT | kFinal, ObexHeader(OBHI_END_OF_BODY, {}))); }),
              kUnauthorized);
    EXPECT_EQ(ReadDeviceFile(InInbox(u"note.txt")), Text("older"));
    EXPECT_TRUE(hooks.Of(HookCall::kReceived).empty());
    CloseHandle(held);
    EXPECT_TRUE(TemporaryFileIn(kInbox)) << "nothing has ended since";
    EXPECT_EQ(PutWhole(u"other.txt", Text("other")), kSuccess);
    EXPECT_FALSE(TemporaryFileIn(kInbox));
    EXPECT_EQ(ReadDeviceFile(InInbox(u"note.txt")), Text("older"));
}

TEST_F(ObexAppServerTcpTest, AbortHalfWayLeavesNothingAndKeepsTheOlderFile) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_TRUE(WriteDeviceFile(InInbox(u"note.txt"), Text("older")));
    ASSERT_EQ(client->Connect(), kSuccess);
    ASSERT_EQ(client->Request(ObexPacket(OBOP_PUT, Join({ObexNameHeader(u"note.txt"), ObexHeader4(OBHI_LENGTH, 3000),
                                                         ObexHeader(OBHI_BODY, host_testing::Pattern(900, 5))}))),
              kContinue);
    EXPECT_EQ(client->Request(ObexPacket(OBOP_ABORT | kFinal, {})), kSuccess);
    ASSERT_TRUE(WaitServerReport(u"Server: Put operation aborted."));
    EXPECT_EQ(ReadDeviceFile(InInbox(u"note.txt")), Text("older"));
    EXPECT_FALSE(TemporaryFileIn(kInbox));
    EXPECT_TRUE(hooks.Of(HookCall::kReceived).empty());

    // The next push is served whole.
    EXPECT_EQ(client->Put(u"note.txt", Text("newer")), kSuccess);
    EXPECT_EQ(ReadDeviceFile(InInbox(u"note.txt")), Text("newer"));
}

TEST_F(ObexAppServerTcpTest, LinkLostHalfWayLeavesNothing) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_EQ(client->Connect(), kSuccess);
    ASSERT_EQ(client->Request(ObexPacket(
                  OBOP_PUT, Join({ObexNameHeader(u"cut.txt"), ObexHeader(OBHI_BODY, host_testing::Pattern(900, 5))}))),
              kContinue);
    client->Close();
    ASSERT_TRUE(WaitServerReport(u"Server: Transport Connection has been disconnected."));
    EXPECT_FALSE(Exists(InInbox(u"cut.txt")));
    EXPECT_FALSE(TemporaryFileIn(kInbox));
}

TEST_F(ObexAppServerTcpTest, StoppingTheServerHalfWayLeavesNothing) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_EQ(client->Connect(), kSuccess);
    ASSERT_EQ(client->Request(ObexPacket(
                  OBOP_PUT, Join({ObexNameHeader(u"cut.txt"), ObexHeader(OBHI_BODY, host_testing::Pattern(900, 5))}))),
              kContinue);
    server.Run([] {
        OBAPP_ServerAbort();
        OBAPP_DeinitServer(OBAPP_MODE_OBJECT_PUSH);
    });
    EXPECT_FALSE(Exists(InInbox(u"cut.txt")));
    EXPECT_FALSE(TemporaryFileIn(kInbox));
    EXPECT_TRUE(hooks.Of(HookCall::kReceived).empty());
}

// Headers larger than the fields they are for are refused with Bad Request
// and leave nothing; the next push is served.
struct Oversized {
    const char* name;
    Bytes headers;
};

void PrintTo(const Oversized& c, std::ostream* out) { *out << c.name; }

class ObexAppServerOversizedTest : public ObexAppServerTcpTest, public ::testing::WithParamInterface<Oversized> {};

TEST_P(ObexAppServerOversizedTest, IsRefusedWithBadRequest) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_EQ(client->Connect(), kSuccess);
    hooks.Clear();
    EXPECT_EQ(client->Request(
                  ObexPacket(OBOP_PUT | kFinal, Join({GetParam().headers, ObexHeader(OBHI_END_OF_BODY, Text("x"))}))),
              kBadRequest);
    EXPECT_TRUE(WaitServerReport(u"Server: Put operation aborted."));
    EXPECT_FALSE(TemporaryFileIn(kInbox));
    EXPECT_TRUE(hooks.Of(HookCall::kReceived).empty());
    EXPECT_EQ(client->Put(u"after.txt", Text("fine")), kSuccess);
    EXPECT_EQ(ReadDeviceFile(InInbox(u"after.txt")), Text("fine"));
}

INSTANTIATE_TEST_SUITE_P(ObexAppServerOversized, ObexAppServerOversizedTest,
                         ::testing::Values(Oversized{"NameBeyondItsBuffer", ObexNameHeader(std::u16string(300, u'n'))},
                                           Oversized{"NameBeyondAnEntry", ObexNameHeader(std::u16string(128, u'n'))},
                                           Oversized{"TypeBeyondItsBuffer", TypeHeader(std::string(300, 't'))},
                                           Oversized{"TypeBeyondAnEntry", Join({ObexNameHeader(u"t.txt"),
                                                                                TypeHeader(std::string(32, 't'))})}),
                         [](const auto& info) { return std::string(info.param.name); });

// With every entry of the store in use there is nothing to serve a PUT or
// a GET with: both are refused, and served again once an entry is free.
TEST_F(ObexAppServerTcpTest, OperationsWithoutAFreeEntryAreRefused) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_TRUE(WriteDeviceFile(InInbox(u"there.txt"), Text("there")));
    ASSERT_EQ(client->Connect(), kSuccess);
    std::vector<ObjectStoreEntry*> held;
    server.Run([&] {
        while (ObjectStoreEntry* entry = OBSTORE_TakeEntry()) held.push_back(entry);
    });
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(PutWhole(u"late.txt", Text("late")), kInternalError);
    Bytes body;
    EXPECT_EQ(Fetch(ObexNameHeader(u"there.txt"), &body), kInternalError);
    EXPECT_FALSE(Exists(InInbox(u"late.txt")));
    EXPECT_TRUE(hooks.Of(HookCall::kReceived).empty());

    server.Run([&] {
        for (ObjectStoreEntry* entry : held) OBSTORE_FinishEntry(&entry);
    });
    EXPECT_EQ(PutWhole(u"late.txt", Text("late")), kSuccess);
    EXPECT_EQ(ReadDeviceFile(InInbox(u"late.txt")), Text("late"));
}

TEST_F(ObexAppServerTcpTest, NameSplitAtAnOddByteArrivesWhole) {
    StartServer(OBAPP_MODE_OBJECT_PUSH);
    ASSERT_EQ(client->Connect(), kSuccess);
    // A Description header places the Name so that the first radio frame
    // (1024 bytes) ends in the middle of one of its characters.
    const std::u16string name = u"\u00e4\u00f6\u00fc-\u20ac.txt";
    Bytes padding(1024 - 3 - 3 - 3 - 3, 'p');  // packet, Description, Name prefixes; then 3 bytes of name
    Bytes packet = ObexPacket(OBOP_PUT | kFinal, Join({ObexHeader(0x05, padding), ObexNameHeader(name),
                                                       ObexHeader(OBHI_END_OF_BODY, Text("split"))}));
    // The description value is UTF-16 in form; its length only matters here.
    EXPECT_EQ(client->Request(packet), kSuccess);
    EXPECT_EQ(ReadDeviceFile(InInbox(name)), Text("split"));
}

// ---- What each service gives a peer ------------------------------------------------

// Every file and folder below `folder`, relative to it ("docs\" for a
// folder), sorted and joined by blanks.
void ListTree(const std::u16string& folder, const std::u16string& prefix, std::vector<std::string>* out) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::u16string name = prefix + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out->push_back(Narrow(name + u"\\"));
            ListTree(folder + u"\\" + found.cFileName, name + u"\\", out);
        } else {
            out->push_back(Narrow(name));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::string InboxTree() {
    std::vector<std::string> entries;
    ListTree(kInbox, u"", &entries);
    std::sort(entries.begin(), entries.end());
    std::string tree;
    for (const std::string& entry : entries) tree += (tree.empty() ? "" : " ") + entry;
    return tree;
}

class ObexAppServerServiceTest : public ObexAppServerTcpTest, public ::testing::WithParamInterface<ServiceCase> {};

// Each request against the inbox as a peer of one service meets it: the
// answer, and what it changed in the inbox.
TEST_P(ObexAppServerServiceTest, AnswersAndChangesOnlyWhatTheServiceOffers) {
    const ServiceCase& c = GetParam();
    GiveTheOwnerACard();
    ASSERT_TRUE(CreateDirectoryW(u"\\My Documents", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(kInbox.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(InInbox(kStartFolder).c_str(), nullptr));
    for (const StartFile& file : kStartFiles) ASSERT_TRUE(WriteDeviceFile(InInbox(file.path), Text(file.text)));
    StartServer(c.mode);
    ASSERT_EQ(Settled([&] { return ConnectToService(*client, c.mode, &connection); }), kSuccess);
    ASSERT_EQ(InboxTree(), kStartTree);

    Bytes body;
    EXPECT_EQ(Settled([&] { return AskService(*client, c, connection, &body); }), c.answer);
    EXPECT_EQ(InboxTree(), c.tree);
    if (c.body != nullptr) {
        EXPECT_EQ(body, Text(c.body));
    }
    EXPECT_EQ(client->Disconnect(), kSuccess);
}

INSTANTIATE_TEST_SUITE_P(ObexAppServerService, ObexAppServerServiceTest, ::testing::ValuesIn(ServiceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The listing is the folder's own: checked apart, as its body holds dates.
TEST_F(ObexAppServerTcpTest, FileTransferListsTheInbox) {
    ASSERT_TRUE(CreateDirectoryW(u"\\My Documents", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(kInbox.c_str(), nullptr));
    ASSERT_TRUE(WriteDeviceFile(InInbox(u"kept.txt"), Text("kept")));
    StartServer(OBAPP_MODE_FILE_TRANSFER);
    ConnectFolderBrowsing();
    EXPECT_NE(Listing().find("<file name=\"kept.txt\""), std::string::npos);
}

// Temporary files that an earlier run left behind (a reset half-way
// through a receive) go when the server starts, in every folder a peer can
// push into; objects, folders of temporary names and other files stay.
TEST_F(ObexAppServerTcpTest, StartingRemovesStaleTemporaryFiles) {
    ASSERT_TRUE(CreateDirectoryW(u"\\My Documents", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(kInbox.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(InInbox(u"docs").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(InInbox(u"obp15377.tmp").c_str(), nullptr));
    for (const char16_t* name :
         {u"obp15378.tmp", u"OBP15301.TMP", u"docs\\obp15379.tmp", u"obp15380.tmp", u"obp15378.tmp.txt", u"kept.txt"})
        ASSERT_TRUE(WriteDeviceFile(InInbox(name), Text("left")));
    ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
    for (BYTE mode : {OBAPP_MODE_OBJECT_PUSH, OBAPP_MODE_FILE_TRANSFER}) {
        AppServerProgram program;
        ASSERT_TRUE(program.Start(mode, /*exposed=*/false));
        EXPECT_EQ(InboxTree(), "docs\\ kept.txt obp15377.tmp\\ obp15378.tmp.txt obp15380.tmp");
        ASSERT_TRUE(WriteDeviceFile(InInbox(u"docs\\obp15378.tmp"), Text("left again")));
    }
}

}  // namespace
}  // namespace obapp_test
