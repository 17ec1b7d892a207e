// A peer that refuses the OBEX CONNECT before any card is sent: a plain
// OBEX-over-TCP server in the test, reached as a TCP peer of the air that
// offers Object Push. The add-in tells the refusal, ends the connection and
// its dialog, leaves no card behind, and the next send goes through.
#include <host_testing/air_settings.h>
#include <host_testing/text.h>

#include <parcelink.h>

#include "pitchbox_test_support.h"
#include "plain_obex_server.h"

namespace pitchbox_test {
namespace {

const host_testing::AirAddress kServer{0x000661, 0x00, 0x0000};
const std::u16string kServerText = u"00.00.00.00.06.61";
constexpr BYTE kFinal = 0x80;

struct RefusedConnect {
    const char* name;
    BYTE response;  // without its final bit
    const char16_t* caption;
    const char16_t* text;
};

void PrintTo(const RefusedConnect& refused, std::ostream* out) { *out << refused.name; }

constexpr RefusedConnect kRefusedConnects[] = {
    {"Busy", OBRSP_SERVICE_UNAVAILABLE, u"Service Unavailable", u"The other device cannot take business cards now."},
    {"Forbidden", OBRSP_FORBIDDEN, u"Forbidden", u"The other device does not permit business cards to be sent to it."},
    // A code the add-in has no box of its own for.
    {"BadRequest", OBRSP_BAD_REQUEST, u"Card Refused", u"The other device refused the business card."},
};

class PitchboxFailureRefusedConnect : public PitchboxTest, public ::testing::WithParamInterface<RefusedConnect> {
protected:
    void SetUp() override {
        // The server is this handheld's TCP peer offering Object Push on
        // channel 1 (read when the fixture puts the handheld on the air).
        ASSERT_NE(server.Port(), 0);
        const std::u16string address = host_testing::Widen(host_testing::FormatAirAddress(kServer));
        ASSERT_TRUE(host_testing::WriteAirSetting(u"TcpPeers", address,
                                                  host_testing::Widen("127.0.0.1:" + std::to_string(server.Port()))));
        ASSERT_TRUE(host_testing::WriteAirSetting(u"TcpPeerServices\\" + address, u"0x1105", 1));
        PitchboxTest::SetUp();
    }

    std::string Seen() {
        std::string text;
        for (const auto& box : boxes.boxes())
            text += "box: " + host_testing::Narrow(box.caption) + " / " + host_testing::Narrow(box.text) + "\n";
        for (const auto& request : server.Requests()) text += "request " + std::to_string(request.opcode) + "\n";
        return text;
    }

    obapp_test::PlainObexServer server;
};

TEST_P(PitchboxFailureRefusedConnect, IsToldTheConnectionEndsAndTheNextSendWorks) {
    // The manager keeps the add-in loaded between commands.
    HMODULE kept = LoadLibraryW(u"Pitchbox.dll");
    ASSERT_NE(kept, nullptr);
    const DWORD ann = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}});
    server.RefuseConnect(GetParam().response);
    quorl.Pick(kServerText);
    Send({ann});  // returns only once the dialog has ended
    ASSERT_EQ(quorl->Pickers().size(), 1u);

    // The refusal's box, then the one that says the run stopped before any card.
    ASSERT_EQ(boxes.boxes().size(), 2u) << Seen();
    EXPECT_EQ(boxes.boxes()[0].caption, GetParam().caption);
    EXPECT_EQ(boxes.boxes()[0].text, GetParam().text);
    EXPECT_EQ(boxes.boxes()[0].type, kAlert);
    EXPECT_EQ(boxes.boxes()[1].caption, u"Norvane OBEX");
    EXPECT_EQ(boxes.boxes()[1].text, u"Got an error on transfer state 0");
    const auto refused = server.Requests();
    ASSERT_EQ(refused.size(), 1u) << Seen();
    EXPECT_EQ(refused[0].opcode, OBOP_CONNECT | kFinal);
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Ann_Lee.vcf"));

    // The same peer, accepting now: the server serves one connection at a
    // time, so the card arrives only if the refused connection was ended.
    server.RefuseConnect(0);
    quorl.Pick(kServerText);
    Send({ann});
    EXPECT_EQ(boxes.boxes().size(), 2u) << Seen();
    const auto received = server.Received();
    ASSERT_EQ(received.count(u"Ann_Lee.vcf"), 1u) << Seen();
    const obapp_test::Bytes& card = received.at(u"Ann_Lee.vcf");
    EXPECT_EQ(std::string(card.begin(), card.end()), CardOf(ann));
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 3u) << Seen();
    EXPECT_EQ(requests.back().opcode, OBOP_DISCONNECT | kFinal);
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Ann_Lee.vcf"));
    FreeLibrary(kept);
}

INSTANTIATE_TEST_SUITE_P(Codes, PitchboxFailureRefusedConnect, ::testing::ValuesIn(kRefusedConnects),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pitchbox_test
