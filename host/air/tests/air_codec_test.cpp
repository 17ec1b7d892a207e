// The air's byte formats: frames, hello, primitives, SDP answers, the
// rendezvous entries and addresses.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "air/address_text.h"
#include "air/busy_answer.h"
#include "air/rendezvous.h"
#include "air/wire.h"
#include "air_test_support.h"

namespace air_test {
namespace {

using namespace host::air;

// Cuts a two-frame stream into pieces of each size, from single bytes to the whole stream at once.
// TCP keeps no message boundaries, so the reader must give the same frames whatever the cut.
TEST(AirFrame, AnySplitOfTheStreamGivesTheSameFrames) {
    Bytes stream = EncodeFrame(FrameType::kHello, EncodeHello({Purpose::kSdp, CBdAddress(0x123456, 0x78, 0x9ABC)}));
    Bytes second = EncodeFrame(FrameType::kOpenChannel, EncodeOpenChannel({5, 40000}));
    stream.insert(stream.end(), second.begin(), second.end());
    for (size_t step = 1; step <= stream.size(); ++step) {
        SCOPED_TRACE(step);
        FrameReader reader;
        std::vector<Frame> frames;
        for (size_t at = 0; at < stream.size(); at += step) {
            // The last piece may be shorter than the step, hence the min. Frames are drained after
            // each feed, because one piece can complete none, one or both of them.
            ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(step, stream.size() - at)));
            Frame frame;
            while (reader.Next(&frame)) frames.push_back(frame);
        }
        ASSERT_EQ(frames.size(), 2u);
        Hello hello;
        // Decoding the bodies as well shows that no byte was lost or moved where the pieces met.
        ASSERT_TRUE(DecodeHello(frames[0].body, &hello));
        EXPECT_EQ(hello.purpose, Purpose::kSdp);
        EXPECT_TRUE(hello.from == CBdAddress(0x123456, 0x78, 0x9ABC));
        OpenChannel open;
        ASSERT_TRUE(DecodeOpenChannel(frames[1].body, &open));
        EXPECT_EQ(open.channel, 5);
        EXPECT_EQ(open.sourcePort, 40000);
    }
}

// Each case is a bare five-byte header: a type byte, then the body length with its low byte first.
// 01 00 02 00 therefore reads as 0x00020001, which is 131073 bytes.
TEST(AirFrame, BadHeadersFailTheStreamAtOnce) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"type 0", {0x00, 0, 0, 0, 0}},
        {"unknown type", {0x0B, 0, 0, 0, 0}},
        {"oversized body", {0x02, 0x01, 0x00, 0x02, 0x00}},  // 128 KiB + 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader;
        // No body has arrived yet, so the reader has to refuse on the header alone instead of
        // waiting for, or buffering, the announced length.
        EXPECT_FALSE(reader.Feed(c.bytes.data(), c.bytes.size()));
        Frame frame;
        EXPECT_FALSE(reader.Next(&frame));
        EXPECT_TRUE(reader.Failed());
    }
}

// Each case changes one byte of a hello that is known to decode, so only that byte can cause the
// refusal. The magic starts at offset 0, the version is at 4 and the purpose at 5. Versions on
// both sides of the current one are refused, so two handhelds must speak the same one.
TEST(AirHello, RejectsWrongMagicVersionPurposeAndSize) {
    Bytes good = EncodeHello({Purpose::kLink, CBdAddress(1, 2, 3)});
    Hello hello;
    ASSERT_TRUE(DecodeHello(good, &hello));
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {{"magic", 0, 'X'},
                          {"an older version", 4, 1},
                          {"a newer version", 4, 3},
                          {"purpose 0", 5, 0},
                          {"purpose 4", 5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(DecodeHello(bad, &hello));
    }
    // The size must match exactly: a valid hello with one extra byte is refused, not read up to
    // its known end.
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_FALSE(DecodeHello(longer, &hello));
}

// Covers a primitive made of fixed fields and one that carries variable data. The decoder returns
// the base command type, so the data length can only be read after a cast to CRfcData.
TEST(AirPrimitive, RoundTripKeepsEveryField) {
    CRfcPortEmulationRequest request(9, 115200, 8, 1, 0, 0);
    auto decoded = DecodePrimitive(EncodePrimitive(request));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetServiceType(), DWORD(RFC_SERVICE_PORT_EMULATION));
    EXPECT_EQ(decoded->GetPrimitive(), DWORD(RFC_PRIMITIVE_REQUEST));
    EXPECT_EQ(decoded->GetChannel(), 9);
    EXPECT_EQ(decoded->GetPortSpeed(), 115200u);
    EXPECT_EQ(decoded->GetDataBits(), 8);
    CRfcTestRequest test(3, reinterpret_cast<const BYTE*>("abc"));
    decoded = DecodePrimitive(EncodePrimitive(test));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(static_cast<CRfcData*>(decoded.get())->GetLength(), 3);
}

// Lists which primitives may cross the control connection as such. Data and channel opening travel
// by other means, and indications, start requests and lost links must not be accepted from a peer.
TEST(AirPrimitive, OnlyWhatALinkCarriesIsAccepted) {
    struct Case {
        const char* name;
        std::unique_ptr<CRfcCommand> primitive;
        bool travels;
    };
    Case cases[] = {
        {"release request", std::make_unique<CRfcReleaseRequest>(3), true},
        {"establishment response", std::make_unique<CRfcEstablishmentResponse>(3, TRUE), true},
        {"close request", std::make_unique<CRfcCloseRequest>(), true},
        {"data (has its own connection)", std::make_unique<CRfcDataRequest>(3, 1, reinterpret_cast<const BYTE*>("x")),
         false},
        {"establishment request (travels as OpenChannel)", std::make_unique<CRfcEstablishmentRequest>(3), false},
        {"an indication", std::make_unique<CRfcReleaseIndication>(3), false},
        {"start request", std::make_unique<CRfcStartRequest>(CBdAddress(1, 2, 3)), false},
        {"lost link", std::make_unique<CRfcLostLinkIndication>(CBdAddress(1, 2, 3), 0), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check is on the whole round trip, so a primitive counts as refused whether the
        // encoder gives an empty body or the decoder turns the bytes down.
        Bytes body = EncodePrimitive(*c.primitive);
        EXPECT_EQ(DecodePrimitive(body) != nullptr, c.travels);
    }
}

// The untouched body decodes first, which shows that the missing or added byte is what causes each
// refusal. An empty body must give null as well.
TEST(AirPrimitive, TruncatedOrTrailingBytesAreRejected) {
    Bytes body = EncodePrimitive(CRfcLineStatusRequest(3, 0x05));
    ASSERT_TRUE(DecodePrimitive(body));
    Bytes shorter(body.begin(), body.end() - 1), longer = body;
    longer.push_back(0);
    EXPECT_FALSE(DecodePrimitive(shorter));
    EXPECT_FALSE(DecodePrimitive(longer));
    EXPECT_FALSE(DecodePrimitive(Bytes{}));
}

// Two services with different record handles go through, and checking the second handle shows that
// their order is kept.
TEST(AirSdpAnswer, RoundTripAndRejectsBadCounts) {
    corvex::SdpAnswer answer;
    answer.result = 0;
    for (DWORD handle : {0x10000u, 0x10001u}) {
        auto service = std::make_unique<CSdpService>();
        service->SetRecordHandle(handle);
        answer.services.push_back(std::move(service));
    }
    Bytes body = EncodeSdpAnswer(answer);
    corvex::SdpAnswer decoded;
    ASSERT_TRUE(DecodeSdpAnswer(body, &decoded));
    ASSERT_EQ(decoded.services.size(), 2u);
    EXPECT_EQ(decoded.services[1]->GetRecordHandle(), 0x10001u);
    // Byte 6 belongs to the service count. Setting it to 3 announces three services where only two
    // follow, and the decoder must notice the shortage instead of reading past the end.
    Bytes moreThanThere = body;
    moreThanThere[6] = 3;
    EXPECT_FALSE(DecodeSdpAnswer(moreThanThere, &decoded));
    // Here the count is right but the last service is two bytes short.
    Bytes cut(body.begin(), body.end() - 2);
    EXPECT_FALSE(DecodeSdpAnswer(cut, &decoded));
}

// The text runs from NAP to LAP: 00:0A is the NAP, 3B the UAP and 12:34:56 the LAP. The key is the
// same twelve digits without separators, and it names the device's rendezvous file.
TEST(AirAddress, TextFormsRoundTrip) {
    CBdAddress address;
    ASSERT_TRUE(ParseAddress("00:0A:3B:12:34:56", &address));
    EXPECT_EQ(address.GetNap(), 0x000A);
    EXPECT_EQ(address.GetUap(), 0x3B);
    EXPECT_EQ(address.GetLap(), 0x123456u);
    EXPECT_EQ(FormatAddress(address), "00:0A:3B:12:34:56");
    EXPECT_EQ(AddressKey(address), "000A3B123456");
    // Dots and lower-case digits are accepted too and give an equal address.
    CBdAddress dotted;
    ASSERT_TRUE(ParseAddress("00.0a.3b.12.34.56", &dotted));
    EXPECT_TRUE(dotted == address);
    // In order: empty, a byte short, a digit that is not hex, a wrong separator, and eleven digits
    // without separators.
    for (const char* bad : {"", "00:0A:3B:12:34", "00:0A:3B:12:34:5G", "00;0A;3B;12;34;56", "000A3B12345"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseAddress(bad, &address));
    }
}

// Hosts other than this machine are refused, so a setting cannot point the air at another
// computer. The port must be a whole number from 1 to 65535: 0, 70000 and 6a0 fail, as does
// leaving out the port or the host.
TEST(AirEndpoint, OnlyLoopbackEndpointsAreAccepted) {
    Endpoint endpoint;
    ASSERT_TRUE(ParseLoopbackEndpoint("127.0.0.1:650", &endpoint));
    EXPECT_EQ(endpoint.port, 650);
    ASSERT_TRUE(ParseLoopbackEndpoint("localhost:7000", &endpoint));
    for (const char* bad :
         {"10.0.0.1:650", "example.org:650", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1", ":650", "127.0.0.1:6a0"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseLoopbackEndpoint(bad, &endpoint));
    }
}

TEST(AirRendezvousEntry, RoundTripsAndRejectsMalformedText) {
    PeerEntry entry;
    entry.address = CBdAddress(0x123456, 0x78, 0x9ABC);
    entry.pid = 4242;
    entry.airPort = 40000;
    entry.classOfDevice = 0x100114;
    // The entry is text with one item per line, so a newline inside a name would start a new line.
    // It comes back as a space, while the non-ASCII letter survives.
    entry.name = u"K\u00FCche\nPDA";
    entry.channels = {{3, 40001}, {12, 40002}};
    PeerEntry parsed;
    parsed.address = entry.address;
    ASSERT_TRUE(ParseEntry(FormatEntry(entry), &parsed));
    EXPECT_EQ(parsed.pid, 4242);
    EXPECT_EQ(parsed.airPort, 40000);
    EXPECT_EQ(parsed.name, u"K\u00FCche PDA");  // one line
    EXPECT_EQ(parsed.channels, entry.channels);
    EXPECT_EQ(parsed.scan, kScanBoth);  // no scan line: found and reachable
    // A value other than the default has to be written out and read back, or a handheld hidden
    // from inquiries would be listed again.
    entry.scan = kScanPage;
    ASSERT_TRUE(ParseEntry(FormatEntry(entry), &parsed));
    EXPECT_EQ(parsed.scan, kScanPage);
    // In order: empty text, another format version, no pid, no port, a port over 65535, channel 31
    // where RFCOMM ends at 30, a channel without its port, a negative pid, an unknown key, and a
    // scan value out of range.
    const char* bad[] = {
        "",
        "handheld-air 2\npid 1\nport 1\n",
        "handheld-air 1\nport 1\n",
        "handheld-air 1\npid 1\n",
        "handheld-air 1\npid 1\nport 70000\n",
        "handheld-air 1\npid 1\nport 1\nchannel 31 5\n",
        "handheld-air 1\npid 1\nport 1\nchannel 3\n",
        "handheld-air 1\npid -1\nport 1\n",
        "handheld-air 1\npid 1\nport 1\nsurprise 1\n",
        "handheld-air 1\npid 1\nport 1\nscan 4\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseEntry(text, &parsed));
    }
}

// Listing also cleans up: an entry whose process is gone is left out of the result and its file
// deleted, so a handheld that crashed does not linger.
TEST(AirRendezvous, EntriesOfStoppedProcessesAreRemoved) {
    TempFolder folder;
    Rendezvous rendezvous(folder.path());
    ASSERT_TRUE(rendezvous.Prepare(nullptr));
    PeerEntry alive;
    alive.address = CBdAddress(1, 2, 3);
    alive.pid = static_cast<int>(::getpid());
    alive.airPort = 1000;
    ASSERT_TRUE(rendezvous.Publish(alive));
    PeerEntry dead = alive;
    dead.address = CBdAddress(4, 5, 6);
    dead.pid = 0x7FFFFFF0;  // no such process
    ASSERT_TRUE(rendezvous.Publish(dead));
    // A file that is no entry shares the folder, to show that the cleanup removes only entries.
    std::ofstream(folder.path() / "notes.txt") << "not an entry";
    auto entries = rendezvous.List();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].address == alive.address);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / (AddressKey(dead.address) + ".peer")));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "notes.txt"));  // not ours to remove
}

// The default address is the same for each call, so entries made for different pids compete for
// one file.
PeerEntry EntryOf(int pid, const CBdAddress& address = CBdAddress(1, 2, 3)) {
    PeerEntry entry;
    entry.address = address;
    entry.pid = pid;
    entry.airPort = 1000;
    return entry;
}

// Prepare has to create the missing folder and also tighten one that already exists with looser
// rights. Both must end at 0700, with each entry file at 0600.
TEST(AirRendezvous, FolderAndEntriesArePrivate) {
    TempFolder parent;
    const std::filesystem::path made = parent.path() / "new";
    const std::filesystem::path loose = parent.path() / "loose";
    std::filesystem::create_directory(loose);
    // Set explicitly, because the umask decides which rights a newly created folder gets.
    ASSERT_EQ(::chmod(loose.c_str(), 0755), 0);
    for (const auto& path : {made, loose}) {
        SCOPED_TRACE(path.string());
        Rendezvous rendezvous(path);
        std::string error;
        ASSERT_TRUE(rendezvous.Prepare(&error)) << error;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask 07777 also covers the setuid, setgid and sticky bits, so none of those may be
        // left set either.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_TRUE(rendezvous.Publish(EntryOf(static_cast<int>(::getpid()))));
        ASSERT_EQ(::stat((path / (AddressKey(CBdAddress(1, 2, 3)) + ".peer")).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

TEST(AirRendezvous, AnEndedProcessNotYetReapedIsNotPresent) {
    TempFolder folder;
    Rendezvous rendezvous(folder.path());
    ASSERT_TRUE(rendezvous.Prepare(nullptr));
    pid_t zombie = ::fork();
    // The child leaves through _exit, so it runs none of the test program's exit handlers and does
    // not flush output buffers copied from the parent.
    if (zombie == 0) ::_exit(0);
    // Waits for its end without reaping it: a zombie that signals still reach.
    siginfo_t info{};
    // WNOWAIT leaves the child waitable, so it stays a zombie until the waitpid at the end.
    // Without this wait the child might still be running when the entry is checked.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
    ASSERT_TRUE(rendezvous.Publish(EntryOf(zombie)));
    EXPECT_TRUE(rendezvous.List().empty());
    EXPECT_FALSE(rendezvous.Find(CBdAddress(1, 2, 3)).has_value());
    ::waitpid(zombie, nullptr, 0);
}

// Two processes claim one address. While the first runs, the second can neither publish over its
// entry nor withdraw it.
TEST(AirRendezvous, AnotherRunningProcessKeepsItsEntry) {
    TempFolder folder;
    Rendezvous rendezvous(folder.path());
    ASSERT_TRUE(rendezvous.Prepare(nullptr));
    const int parent = static_cast<int>(::getppid());  // runs as long as this test
    ASSERT_TRUE(rendezvous.Publish(EntryOf(parent)));
    EXPECT_FALSE(rendezvous.Publish(EntryOf(static_cast<int>(::getpid()))));
    // Withdraw takes only an address, so it has to check for itself whose entry it is about to
    // remove.
    rendezvous.Withdraw(CBdAddress(1, 2, 3));
    auto entry = rendezvous.Find(CBdAddress(1, 2, 3));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->pid, parent);
}

// A turned-away TCP client's bytes: its first request, in any split, is
// answered busy once it is whole; what is no OBEX request is not answered.
struct BusyCase {
    const char* name;
    Bytes stream;
    BusyAnswer::Step last;  // after the whole stream
    size_t answerAt;        // bytes in when the answer is due (0: never)
};

// GoogleTest finds this by argument type and prints the case's name in failures instead of its raw
// bytes.
void PrintTo(const BusyCase& c, std::ostream* out) { *out << c.name; }

class AirBusyAnswer : public ::testing::TestWithParam<BusyCase> {};

// Feeds each stream in pieces of each size and notes how many bytes had gone in when the answer
// came due.
TEST_P(AirBusyAnswer, AnswersTheFirstWholeRequestInAnySplit) {
    const BusyCase& c = GetParam();
    // 0xD3 is the OBEX response Service Unavailable (0x53) with the final bit 0x80 set; 00 03 is
    // the packet's length, header included.
    EXPECT_EQ(BusyAnswer::Answer(), (Bytes{0xD3, 0x00, 0x03}));
    for (size_t step = 1; step <= c.stream.size(); ++step) {
        SCOPED_TRACE(step);
        BusyAnswer busy;
        size_t answeredAt = 0;
        BusyAnswer::Step last = BusyAnswer::Step::kMore;
        // Feeding stops once the reader gives up, but goes on after an answer, so that a second
        // answer would be caught.
        for (size_t at = 0; at < c.stream.size() && last != BusyAnswer::Step::kGiveUp; at += step) {
            const size_t n = std::min(step, c.stream.size() - at);
            last = busy.Take(c.stream.data() + at, n);
            if (last == BusyAnswer::Step::kAnswer) {
                EXPECT_EQ(answeredAt, 0u) << "answered twice";
                answeredAt = at + n;
            }
        }
        // The answer is due with the piece that completes the request. With a request of 7 bytes
        // in a 10-byte stream and a step of 4, the pieces end at 4, 8 and 10, so the answer comes
        // at 8, within 7 to 10.
        if (c.answerAt != 0) {
            EXPECT_GE(answeredAt, c.answerAt);
            EXPECT_LT(answeredAt, c.answerAt + step);
        } else {
            EXPECT_EQ(answeredAt, 0u);
            EXPECT_EQ(last, c.last);
        }
    }
}

// Bytes 1 and 2 give the packet length, high byte first, counting the three-byte header. 00 07 is
// thus complete after 7 bytes, 01 00 waits for 256, and 00 02 is less than a header, so the reader
// gives up. The names become part of the test names, so they hold only letters.
INSTANTIATE_TEST_SUITE_P(
    AirBusyAnswer, AirBusyAnswer,
    ::testing::Values(BusyCase{"Connect", {0x80, 0x00, 0x07, 0x10, 0x00, 0x20, 0x00}, BusyAnswer::Step::kAnswer, 7},
                      BusyCase{"ConnectThenMore",
                               {0x80, 0x00, 0x07, 0x10, 0x00, 0x20, 0x00, 0x81, 0x00, 0x03},
                               BusyAnswer::Step::kMore,
                               7},
                      BusyCase{"PacketWithoutHeaders", {0x81, 0x00, 0x03}, BusyAnswer::Step::kAnswer, 3},
                      BusyCase{"RequestNotWholeYet", {0x82, 0x01, 0x00, 0x01, 0x02}, BusyAnswer::Step::kMore, 0},
                      BusyCase{"LengthShorterThanAPacket", {0x80, 0x00, 0x02, 0x00}, BusyAnswer::Step::kGiveUp, 0},
                      BusyCase{"HalfAHeader", {0x80, 0x00}, BusyAnswer::Step::kMore, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace air_test
