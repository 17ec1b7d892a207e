// Bonding over the air: both handhelds must be given the same PIN; the
// link key both derive is kept, and no PIN crosses the air.
#include <future>
#include <vector>

#include "air/pairing.h"
#include "air/sha256.h"
#include "air_test_support.h"

namespace air_test {
namespace {

using namespace host::air;

std::string Hex(const Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

TEST(AirSha256, PublishedVectors) {
    const std::string abc = "abc";
    EXPECT_EQ(Hex(Sha256(reinterpret_cast<const uint8_t*>(abc.data()), abc.size())),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");  // FIPS 180-2 B.1
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(Hex(Sha256(reinterpret_cast<const uint8_t*>(two.data()), two.size())),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");  // FIPS 180-2 B.2
    const std::string key = "Jefe", data = "what do ya want for nothing?";
    EXPECT_EQ(Hex(HmacSha256(Bytes(key.begin(), key.end()), Bytes(data.begin(), data.end()))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");  // RFC 4231 case 2
}

TEST_F(AirPairTest, SamePinBondsBothSidesWithOneKey) {
    b->air->SetPairingPin("4711");
    EXPECT_EQ(a->air->Pair(B(), "4711"), PairStatus::kOk);
    auto keyA = a->keys->Load(B()), keyB = b->keys->Load(A());
    ASSERT_TRUE(keyA && keyB);
    EXPECT_EQ(*keyA, *keyB);
    EXPECT_TRUE(a->air->Bonded(B()));
    // A second pairing makes a new key.
    EXPECT_EQ(a->air->Pair(B(), "4711"), PairStatus::kOk);
    EXPECT_NE(*a->keys->Load(B()), *keyA);
    a->air->Unpair(B());
    EXPECT_FALSE(a->air->Bonded(B()));
}

TEST_F(AirPairTest, PairingFailsWithoutTheSamePin) {
    struct Case {
        const char* name;
        std::optional<std::string> responderPin;
        std::string initiatorPin;
        PairStatus expected;
    };
    const Case cases[] = {
        {"different PINs", "1234", "4321", PairStatus::kMismatch},
        {"no PIN given on the other handheld", std::nullopt, "1234", PairStatus::kRefused},
        {"a longer PIN with the same start", "1234", "12345", PairStatus::kMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->air->SetPairingPin(c.responderPin);
        EXPECT_EQ(a->air->Pair(B(), c.initiatorPin), c.expected);
        EXPECT_FALSE(a->keys->Load(B()));
        EXPECT_FALSE(b->keys->Load(A()));
    }
}

// Without a PIN set, the handheld's user is asked; a PIN set is used as it is.
TEST_F(AirPairTest, WithoutAPinTheUserIsAskedForIt) {
    std::vector<CBdAddress> asked;
    std::optional<std::string> answer;
    b->air->SetPinAsker([&](const CBdAddress& from) {
        asked.push_back(from);
        return answer;
    });
    answer = "2468";
    EXPECT_EQ(a->air->Pair(B(), "2468"), PairStatus::kOk);
    ASSERT_EQ(asked, std::vector<CBdAddress>{A()});
    ASSERT_TRUE(a->keys->Load(B()) && b->keys->Load(A()));
    EXPECT_EQ(*a->keys->Load(B()), *b->keys->Load(A()));
    a->air->Unpair(B());
    b->air->Unpair(A());

    answer = "1111";  // the user typed another PIN
    EXPECT_EQ(a->air->Pair(B(), "2468"), PairStatus::kMismatch);
    answer = std::nullopt;  // the user cancelled
    EXPECT_EQ(a->air->Pair(B(), "2468"), PairStatus::kRefused);
    answer = "";
    EXPECT_EQ(a->air->Pair(B(), "2468"), PairStatus::kRefused);
    EXPECT_FALSE(a->keys->Load(B()) || b->keys->Load(A()));
    EXPECT_EQ(asked.size(), 4u);

    b->air->SetPairingPin("4711");
    EXPECT_EQ(a->air->Pair(B(), "4711"), PairStatus::kOk);
    EXPECT_EQ(asked.size(), 4u);
}

// One prompt at a time: a device asking while the user answers another is
// refused, and the first pairing goes on.
TEST_F(AirPairTest, ASecondRequestWhileTheUserIsAskedIsRefused) {
    Handheld c(folder, 0x00C003, u"Charlie");
    std::promise<void> shown, answered;
    std::shared_future<void> release = answered.get_future().share();
    b->air->SetPinAsker([&](const CBdAddress&) -> std::optional<std::string> {
        shown.set_value();
        release.wait();
        return "2468";
    });
    auto first = std::async(std::launch::async, [&] { return a->air->Pair(B(), "2468"); });
    shown.get_future().wait();
    EXPECT_EQ(c.air->Pair(B(), "2468"), PairStatus::kRefused);
    answered.set_value();
    EXPECT_EQ(first.get(), PairStatus::kOk);
}

TEST_F(AirPairTest, PairingAnUnknownDeviceFails) {
    EXPECT_EQ(a->air->Pair(CBdAddress(0x1, 0x2, 0x3), "0000"), PairStatus::kUnreachable);
}

TEST(AirPairingProof, DependsOnPinRoleAndBothNonces) {
    PairExchange exchange;
    exchange.initiator = CBdAddress(1, 2, 3);
    exchange.responder = CBdAddress(4, 5, 6);
    exchange.nonceI = RandomNonce();
    exchange.nonceR = RandomNonce();
    Digest base = PairProof('R', "1234", exchange);
    EXPECT_FALSE(SameDigest(base, PairProof('I', "1234", exchange)));
    EXPECT_FALSE(SameDigest(base, PairProof('R', "1235", exchange)));
    PairExchange other = exchange;
    other.nonceR[0] ^= 1;
    EXPECT_FALSE(SameDigest(base, PairProof('R', "1234", other)));
    EXPECT_TRUE(SameDigest(base, PairProof('R', "1234", exchange)));
}

}  // namespace
}  // namespace air_test
