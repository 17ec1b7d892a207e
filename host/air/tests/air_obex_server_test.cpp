// An OBEX server program on Parcelink and the object store, its Object Push
// channel exposed as OBEX over TCP, against several standard clients at
// once: whatever links open and close (overlapping, nested, silent, cut off
// half-way), a second link is answered busy at once, the link in use carries on,
// and afterwards a fresh client is served a whole PUT and GET. And names of
// the store's temporary files: they neither block a PUT nor can a peer make,
// enter or delete folders of those names.
#include <parcelink.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <host_testing/device.h>

#include "obex_tcp_client.h"
#include "air_obex_store_server.h"
#include "air_test_support.h"

namespace air_test {
namespace {

using obex_test::ObexHeader;
using obex_test::ObexNameHeader;
using obex_test::ObexPacket;
using obex_test::ObexTcpClient;

constexpr BYTE kFinal = 0x80;
constexpr BYTE kSuccess = OBRSP_SUCCESS | kFinal;
constexpr BYTE kContinue = OBRSP_CONTINUE | kFinal;
constexpr BYTE kUnauthorized = OBRSP_UNAUTHORIZED | kFinal;
constexpr BYTE kNotFound = OBRSP_NOT_FOUND | kFinal;
constexpr BYTE kServiceUnavailable = OBRSP_SERVICE_UNAVAILABLE | kFinal;
const std::u16string kInbox = u"\\My Documents\\Bluetooth Shared Folder";

std::u16string InInbox(const std::u16string& name) { return kInbox + u"\\" + name; }

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::u16string& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether a file of one of the store's temporary names lies in the inbox.
bool TemporaryFileLeft() {
    for (unsigned number = 15300; number <= 15379; ++number) {
        std::u16string name = u"obp00000.tmp";
        unsigned digits = number;
        for (size_t i = 7; digits != 0; --i, digits /= 10) name[i] = static_cast<char16_t>(u'0' + digits % 10);
        DWORD attributes = GetFileAttributesW(InInbox(name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
    }
    return false;
}

// A handheld with the server on the air, in a device root and rendezvous of
// its own.
class AirObexServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        ASSERT_TRUE(server.Start()) << "the server does not start";
        port = server.Port();
    }

    std::unique_ptr<ObexTcpClient> Dial() { return std::make_unique<ObexTcpClient>(port); }

    // A client that arrives after everything else: served whole, once the
    // server has let go of the links before it (a client that comes while
    // one is still closing is refused at once and tries again).
    void ExpectFreshClientServed(const std::u16string& name) {
        std::unique_ptr<ObexTcpClient> client;
        ASSERT_TRUE(host_testing::WaitUntil([&] {
            client = Dial();
            return client->Connect() == kSuccess;
        })) << "no client is served any more";
        const Bytes object = Pattern(30000, static_cast<uint8_t>(name.size()));
        EXPECT_EQ(client->Put(name, object), kSuccess);
        Bytes fetched;
        EXPECT_EQ(client->Get(name, &fetched), kSuccess);
        EXPECT_EQ(fetched, object);
        EXPECT_EQ(client->Disconnect(), kSuccess);
        client->Close();
        EXPECT_FALSE(TemporaryFileLeft());
    }

    host_testing::TempDeviceRoot device;
    TempFolder rendezvous;
    StoreServer server;
    uint16_t port = 0;
};

// ---- Sequences of links -----------------------------------------------------------

enum class Do {
    kOpen,        // a client connects (TCP); its link reaches the server
    kUp,          // the server has the client's link up (the client says nothing)
    kConnect,     // the client's OBEX CONNECT succeeds: it is the one served
    kRefused,     // the client's CONNECT is answered busy, then its connection ends
    kPutGet,      // the served client pushes an object and fetches it back
    kHalfPacket,  // the client sends part of a packet and falls silent
    kPutStart,    // the client sends the first packet of a long PUT and stops
    kClose,       // the client closes its connection
};

struct Step {
    Do what;
    char client;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

const Sequence kSequences[] = {
    {"SecondWhileFirstServed",
     {{Do::kOpen, 'A'},
      {Do::kConnect, 'A'},
      {Do::kOpen, 'B'},
      {Do::kRefused, 'B'},
      {Do::kPutGet, 'A'},
      {Do::kClose, 'A'}}},
    {"SecondClosesFirstThenFirst",
     {{Do::kOpen, 'A'},
      {Do::kConnect, 'A'},
      {Do::kOpen, 'B'},
      {Do::kClose, 'B'},
      {Do::kPutGet, 'A'},
      {Do::kClose, 'A'}}},
    {"FirstClosesWhileSecondWaits",
     {{Do::kOpen, 'A'}, {Do::kConnect, 'A'}, {Do::kOpen, 'B'}, {Do::kClose, 'A'}, {Do::kClose, 'B'}}},
    {"NestedThree",
     {{Do::kOpen, 'A'},
      {Do::kConnect, 'A'},
      {Do::kOpen, 'B'},
      {Do::kOpen, 'C'},
      {Do::kClose, 'C'},
      {Do::kClose, 'B'},
      {Do::kPutGet, 'A'},
      {Do::kClose, 'A'}}},
    {"SilentFirstHoldsTheServiceSecondIsRefused",
     {{Do::kOpen, 'A'}, {Do::kUp, 'A'}, {Do::kOpen, 'B'}, {Do::kRefused, 'B'}, {Do::kClose, 'B'}, {Do::kClose, 'A'}}},
    {"SilentMidPacket",
     {{Do::kOpen, 'A'},
      {Do::kConnect, 'A'},
      {Do::kHalfPacket, 'A'},
      {Do::kOpen, 'B'},
      {Do::kRefused, 'B'},
      {Do::kClose, 'A'}}},
    {"CutOffHalfWayThroughAPut",
     {{Do::kOpen, 'A'},
      {Do::kConnect, 'A'},
      {Do::kPutStart, 'A'},
      {Do::kOpen, 'B'},
      {Do::kRefused, 'B'},
      {Do::kClose, 'A'}}},
    {"OpenAndCloseInQuickSuccession",
     {{Do::kOpen, 'A'}, {Do::kClose, 'A'}, {Do::kOpen, 'B'}, {Do::kClose, 'B'}, {Do::kOpen, 'C'}, {Do::kClose, 'C'}}},
    {"ManyAtOnce",
     {{Do::kOpen, 'A'},
      {Do::kOpen, 'B'},
      {Do::kOpen, 'C'},
      {Do::kOpen, 'D'},
      {Do::kClose, 'B'},
      {Do::kClose, 'D'},
      {Do::kClose, 'A'},
      {Do::kClose, 'C'}}},
};

class AirObexServerSequence : public AirObexServerTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(AirObexServerSequence, EndsWithAServerThatServesTheNextClient) {
    std::map<char, std::unique_ptr<ObexTcpClient>> clients;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(std::string("client ") + step.client);
        std::unique_ptr<ObexTcpClient>& client = clients[step.client];
        switch (step.what) {
            case Do::kOpen:
                client = Dial();
                ASSERT_TRUE(client->Open());
                break;
            case Do::kUp:
                ASSERT_TRUE(server.WaitLinkUp());
                break;
            case Do::kConnect:
                ASSERT_EQ(client->Connect(), kSuccess);
                break;
            case Do::kRefused:
                EXPECT_EQ(client->Connect(), kServiceUnavailable) << "a second client is not told it is busy";
                EXPECT_TRUE(client->ClosedByPeer());
                break;
            case Do::kPutGet: {
                const Bytes object = Pattern(20000, 3);
                EXPECT_EQ(client->Put(u"first.bin", object), kSuccess);
                Bytes fetched;
                EXPECT_EQ(client->Get(u"first.bin", &fetched), kSuccess);
                EXPECT_EQ(fetched, object);
                break;
            }
            case Do::kHalfPacket:
                ASSERT_TRUE(client->SendRaw({OBOP_PUT, 0x01}));
                break;
            case Do::kPutStart: {
                Bytes rest = ObexNameHeader(u"partial.bin");
                const Bytes body = ObexHeader(OBHI_BODY, Pattern(200, 5));
                rest.insert(rest.end(), body.begin(), body.end());
                ASSERT_EQ(client->Request(ObexPacket(OBOP_PUT, rest)), kContinue);
                break;
            }
            case Do::kClose:
                client->Close();
                break;
        }
    }
    clients.clear();
    ExpectFreshClientServed(u"after.bin");
    EXPECT_FALSE(Exists(InInbox(u"partial.bin")));
}

INSTANTIATE_TEST_SUITE_P(Links, AirObexServerSequence, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

// ---- The store's temporary names ---------------------------------------------------

using AirObexStoreNames = AirObexServerTest;

TEST_F(AirObexStoreNames, FoldersNamedLikeTemporaryFilesBlockNoPut) {
    server.Run([] {
        CreateDirectoryW(InInbox(u"obp15378.tmp").c_str(), nullptr);
        CreateDirectoryW(InInbox(u"OBP15379.TMP").c_str(), nullptr);
    });
    ExpectFreshClientServed(u"card.vcf");
    EXPECT_TRUE(IsFolder(InInbox(u"obp15378.tmp")));
    EXPECT_TRUE(IsFolder(InInbox(u"OBP15379.TMP")));
}

TEST_F(AirObexStoreNames, APeerCannotMakeEnterOrDeleteFoldersOfTemporaryNames) {
    server.Run([] { CreateDirectoryW(InInbox(u"obp15379.tmp").c_str(), nullptr); });
    ObexTcpClient client(port);
    ASSERT_EQ(client.Connect(), kSuccess);
    EXPECT_EQ(client.SetPath(0, u"obp15378.tmp"), kUnauthorized);  // would create it
    EXPECT_FALSE(Exists(InInbox(u"obp15378.tmp")));
    EXPECT_EQ(client.SetPath(OBSETPATH_NO_CREATE, u"OBP15379.tmp"), kUnauthorized);
    // A PUT without a body deletes: not a temporary name.
    EXPECT_EQ(client.Request(ObexPacket(OBOP_PUT | kFinal, ObexNameHeader(u"obp15379.tmp"))), kNotFound);
    EXPECT_TRUE(IsFolder(InInbox(u"obp15379.tmp")));
    // The folder is still the root: a pushed object lands there.
    const Bytes object = Pattern(500, 2);
    EXPECT_EQ(client.Put(u"here.txt", object), kSuccess);
    EXPECT_TRUE(Exists(InInbox(u"here.txt")));
    Bytes fetched;
    EXPECT_EQ(client.Get(u"obp15379.tmp", &fetched), kNotFound);
    EXPECT_EQ(client.Disconnect(), kSuccess);
}

}  // namespace
}  // namespace air_test
