// Bonding over the air: both handhelds must be given the same PIN; the
// link key both derive is kept, and no PIN crosses the air. A requester
// without the PIN gets nothing to test guesses against, a few guesses at
// most, and never the key of a bond already kept.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <netinet/in.h>

#include <future>
#include <vector>

#include "air/exchange.h"
#include "air/pairing.h"
#include "air/pairing_guard.h"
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

TEST(AirHkdf, PublishedVector) {
    // RFC 5869 A.1.
    Bytes key(22, 0x0b), salt, info;
    for (uint8_t i = 0; i <= 0x0c; ++i) salt.push_back(i);
    for (uint8_t i = 0xf0; i <= 0xf9; ++i) info.push_back(i);
    Digest first{};
    ASSERT_TRUE(HkdfSha256(key, salt, info, first.data(), first.size()));
    EXPECT_EQ(Hex(first), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf");
}

TEST_F(AirPairTest, SamePinBondsBothSidesWithOneKey) {
    b->air->SetPairingPin("4711");
    EXPECT_EQ(a->air->Pair(B(), "4711"), PairStatus::kOk);
    auto keyA = a->keys->Load(B()), keyB = b->keys->Load(A());
    ASSERT_TRUE(keyA && keyB);
    EXPECT_EQ(*keyA, *keyB);
    EXPECT_TRUE(a->air->Bonded(B()));
    // Once the other handheld's owner has let the bond go, a second pairing makes a new key.
    b->air->Unpair(A());
    EXPECT_EQ(a->air->Pair(B(), "4711"), PairStatus::kOk);
    EXPECT_NE(*a->keys->Load(B()), *keyA);
    EXPECT_EQ(*a->keys->Load(B()), *b->keys->Load(A()));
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

// ---- What each requester gets, and what each side keeps -------------------------

const LinkKey kOldKey = {0xB0, 0x4D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                         0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};

enum class Kept { kNothing, kOldKey, kNewKey };

// How the responder has its PIN.
enum class PinFrom { kNowhere, kGivenBeforehand, kPrompt };

struct PairingCase {
    const char* name;
    PinFrom from;
    std::optional<std::string> pin;  // given beforehand, or typed at the prompt (nullopt: the owner cancels)
    bool bondedBefore;               // the responder keeps a bond with the requester's address
    std::string requesterPin;
    PairStatus expected;
    Kept responderKeeps;
    bool requesterKeeps;
};

class AirPairingTable : public AirPairTest, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(AirPairingTable, WhatTheRequesterGetsAndWhatIsKept) {
    const PairingCase& c = GetParam();
    size_t asked = 0;
    if (c.from == PinFrom::kGivenBeforehand) b->air->SetPairingPin(c.pin);
    if (c.from == PinFrom::kPrompt)
        b->air->SetPinAsker([&, answer = c.pin](const CBdAddress&) {
            ++asked;
            return answer;
        });
    if (c.bondedBefore) b->keys->Save(A(), kOldKey);
    EXPECT_EQ(a->air->Pair(B(), c.requesterPin), c.expected);
    std::optional<LinkKey> requester = a->keys->Load(B()), responder = b->keys->Load(A());
    EXPECT_EQ(requester.has_value(), c.requesterKeeps);
    switch (c.responderKeeps) {
        case Kept::kNothing:
            EXPECT_FALSE(responder);
            break;
        case Kept::kOldKey:
            ASSERT_TRUE(responder);
            EXPECT_EQ(*responder, kOldKey);
            break;
        case Kept::kNewKey:
            ASSERT_TRUE(responder && requester);
            EXPECT_NE(*responder, kOldKey);
            EXPECT_EQ(*responder, *requester);
            break;
    }
    EXPECT_EQ(asked, c.from == PinFrom::kPrompt ? 1u : 0u);
}

// Named in test listings by its name, not its bytes.
void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Requests, AirPairingTable,
    ::testing::Values(PairingCase{"RightPin", PinFrom::kGivenBeforehand, "4711", false, "4711", PairStatus::kOk,
                                  Kept::kNewKey, true},
                      PairingCase{"WrongPin", PinFrom::kGivenBeforehand, "4711", false, "4712", PairStatus::kMismatch,
                                  Kept::kNothing, false},
                      PairingCase{"NoPinThere", PinFrom::kNowhere, std::nullopt, false, "4711", PairStatus::kRefused,
                                  Kept::kNothing, false},
                      PairingCase{"RightPinTypedAtThePrompt", PinFrom::kPrompt, "2468", false, "2468", PairStatus::kOk,
                                  Kept::kNewKey, true},
                      PairingCase{"BondedAddressWithThePinGivenBeforehand", PinFrom::kGivenBeforehand, "4711", true,
                                  "4711", PairStatus::kAlreadyBonded, Kept::kOldKey, false},
                      PairingCase{"BondedAddressWithAWrongPin", PinFrom::kGivenBeforehand, "4711", true, "1111",
                                  PairStatus::kAlreadyBonded, Kept::kOldKey, false},
                      PairingCase{"BondedAddressTheOwnerAgreesToAtThePrompt", PinFrom::kPrompt, "2468", true, "2468",
                                  PairStatus::kOk, Kept::kNewKey, true},
                      PairingCase{"BondedAddressWrongPinAtThePrompt", PinFrom::kPrompt, "2468", true, "1357",
                                  PairStatus::kMismatch, Kept::kOldKey, false},
                      PairingCase{"BondedAddressTheOwnerCancels", PinFrom::kPrompt, std::nullopt, true, "2468",
                                  PairStatus::kRefused, Kept::kOldKey, false}),
    [](const ::testing::TestParamInfo<PairingCase>& info) { return std::string(info.param.name); });

// ---- Hostile requesters --------------------------------------------------------

// A requester that speaks the pairing frames itself, claiming any address.
class ScriptedRequester {
public:
    ScriptedRequester(const Handheld& to, const CBdAddress& claimed) {
        transcript_.initiator = claimed;
        transcript_.responder = to.air->Local().address;
        port_ = to.air->AirPort();
    }
    // Says hello and PairStart; the first answer.
    bool Start(const Nonce& nonceI, Frame* answer) {
        transcript_.nonceI = nonceI;
        return exchange_.Open({0x7F000001, port_}, Purpose::kPair, transcript_.initiator, 5000) &&
               exchange_.Send(FrameType::kPairStart, EncodeNonce(nonceI)) && exchange_.Receive(answer);
    }
    bool Confirm(const Digest& proof, Frame* answer) {
        return exchange_.Send(FrameType::kPairConfirm, EncodeProof(proof)) && exchange_.Receive(answer);
    }
    // After a challenge: the proof a device with this PIN sends.
    Digest ProofWith(const std::string& pin) const { return PairProof('I', pin, transcript_); }
    bool TakeChallenge(const Frame& frame) {
        return frame.type == FrameType::kPairChallenge && DecodeNonce(frame.body, &transcript_.nonceR);
    }
    const Nonce& NonceR() const { return transcript_.nonceR; }
    // Whether the responder ended the exchange with nothing more.
    bool Ended() {
        Frame more;
        return !exchange_.Receive(&more);
    }

private:
    Exchange exchange_;
    PairExchange transcript_;
    uint16_t port_ = 0;
};

PairStatus ResultOf(const Frame& frame) {
    PairStatus status = PairStatus::kProtocol;
    if (frame.type != FrameType::kPairResult || !DecodePairResult(frame.body, &status)) return PairStatus::kProtocol;
    return status;
}

// One guess from a scripted requester: what the responder answers it.
PairStatus Guess(const Handheld& responder, const CBdAddress& claimed, const std::string& pin) {
    ScriptedRequester guesser(responder, claimed);
    Frame frame;
    if (!guesser.Start(RandomNonce(), &frame)) return PairStatus::kUnreachable;
    if (!guesser.TakeChallenge(frame)) return ResultOf(frame);
    if (!guesser.Confirm(guesser.ProofWith(pin), &frame)) return PairStatus::kProtocol;
    return frame.type == FrameType::kPairProof ? PairStatus::kOk : ResultOf(frame);
}

TEST_F(AirPairTest, ARequesterGetsOnlyANonceBeforeItProvesThePin) {
    b->air->SetPairingPin("4711");
    ScriptedRequester guesser(*b, CBdAddress(0x00E001, 0x48, 0x00AE));
    Frame frame;
    ASSERT_TRUE(guesser.Start(RandomNonce(), &frame));
    // The challenge is a bare nonce: nothing in it depends on the PIN.
    ASSERT_EQ(frame.type, FrameType::kPairChallenge);
    EXPECT_EQ(frame.body.size(), sizeof(Nonce));
    ASSERT_TRUE(guesser.TakeChallenge(frame));
    // A wrong proof ends the exchange with a refusal, never the responder's proof.
    ASSERT_TRUE(guesser.Confirm(guesser.ProofWith("0000"), &frame));
    EXPECT_EQ(ResultOf(frame), PairStatus::kMismatch);
    EXPECT_TRUE(guesser.Ended());
    EXPECT_FALSE(b->keys->Load(CBdAddress(0x00E001, 0x48, 0x00AE)));
}

TEST_F(AirPairTest, AReplayedProofDoesNotHold) {
    b->air->SetPairingPin("4711");
    const CBdAddress claimed(0x00E002, 0x48, 0x00AE);
    const Nonce nonceI = RandomNonce();
    // A pairing overheard in full: its nonces and the requester's proof.
    ScriptedRequester first(*b, claimed);
    Frame frame;
    ASSERT_TRUE(first.Start(nonceI, &frame) && first.TakeChallenge(frame));
    const Digest overheard = first.ProofWith("4711");
    ASSERT_TRUE(first.Confirm(overheard, &frame));
    ASSERT_EQ(frame.type, FrameType::kPairProof);
    b->air->Unpair(claimed);  // the owner lets the bond go
    // Sent again with the same nonce, it meets a fresh challenge.
    ScriptedRequester replay(*b, claimed);
    ASSERT_TRUE(replay.Start(nonceI, &frame) && replay.TakeChallenge(frame));
    EXPECT_NE(replay.NonceR(), first.NonceR());
    ASSERT_TRUE(replay.Confirm(overheard, &frame));
    EXPECT_EQ(ResultOf(frame), PairStatus::kMismatch);
    EXPECT_FALSE(b->keys->Load(claimed));
}

TEST_F(AirPairTest, GuessesAreCappedPerDeviceAndInAll) {
    b->air->SetPairingPin("4711");
    const PairingLimits limits;
    const CBdAddress guesser(0x00E100, 0x48, 0x00AE);
    for (size_t i = 0; i < limits.perDevice; ++i)
        EXPECT_EQ(Guess(*b, guesser, std::to_string(1000 + i)), PairStatus::kMismatch);
    // Even the right PIN is refused now, and nothing is kept.
    EXPECT_EQ(Guess(*b, guesser, "4711"), PairStatus::kTooMany);
    EXPECT_FALSE(b->keys->Load(guesser));
    // Fresh addresses for each guess run into the cap for all devices together...
    for (size_t i = limits.perDevice; i < limits.total; ++i)
        EXPECT_EQ(Guess(*b, CBdAddress(0x00E200 + static_cast<DWORD>(i), 0x48, 0x00AE), "1000"), PairStatus::kMismatch);
    EXPECT_EQ(Guess(*b, CBdAddress(0x00E300, 0x48, 0x00AE), "1000"), PairStatus::kTooMany);
    // ...which holds for a device with the right PIN too, for a while.
    EXPECT_EQ(a->air->Pair(B(), "4711"), PairStatus::kTooMany);
    EXPECT_FALSE(a->keys->Load(B()) || b->keys->Load(A()));
}

TEST(AirPairingGuard, CountsWrongPinsPerDeviceAndInAllWithinTheWindow) {
    using namespace std::chrono_literals;
    PairingGuard guard(PairingLimits{2, 3, 600s});
    const auto t0 = PairingGuard::Clock::time_point{} + 1h;
    const CBdAddress x(1, 2, 3), y(4, 5, 6), z(7, 8, 9);
    EXPECT_TRUE(guard.Allows(x, t0));
    guard.Failed(x, t0);
    guard.Failed(x, t0 + 1s);
    EXPECT_FALSE(guard.Allows(x, t0 + 2s));  // x's own cap
    EXPECT_TRUE(guard.Allows(y, t0 + 2s));
    guard.Failed(y, t0 + 3s);
    EXPECT_FALSE(guard.Allows(z, t0 + 4s));   // the cap for all
    EXPECT_TRUE(guard.Allows(z, t0 + 600s));  // x's first failure has left the window
    guard.Failed(x, t0 + 600s);
    EXPECT_FALSE(guard.Allows(x, t0 + 600s));  // its second and third count
    EXPECT_TRUE(guard.Allows(x, t0 + 601s));
    guard.Failed(y, t0 + 602s);
    guard.Succeeded(y);  // proving the PIN clears a device's own failures
    EXPECT_TRUE(guard.Allows(y, t0 + 603s));
}

// Another user's process is closed unanswered on the air port, whatever it
// asks; the owner's own processes are answered there. Running a process as
// another user needs root; elsewhere this is skipped.
TEST_F(AirPairTest, AnotherUsersProcessIsClosedUnanswered) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    b->air->SetPairingPin("4711");
    CSdpService search;
    search.SetSearchType(SDP_SEARCH_SERVICE);
    const struct {
        const char* name;
        Purpose purpose;
        FrameType type;
        Bytes body;
    } cases[] = {
        {"pairing", Purpose::kPair, FrameType::kPairStart, EncodeNonce(RandomNonce())},
        {"service search", Purpose::kSdp, FrameType::kSdpRequest, EncodeSdpRequest(search)},
    };
    const uint16_t port = b->air->AirPort();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = EncodeFrame(FrameType::kHello, EncodeHello({c.purpose, A()}));
        Bytes request = EncodeFrame(c.type, c.body);
        bytes.insert(bytes.end(), request.begin(), request.end());
        // Asked by this user, it is answered.
        {
            Exchange own;
            Frame answer;
            ASSERT_TRUE(own.Open({0x7F000001, port}, c.purpose, A(), 5000));
            ASSERT_TRUE(own.Send(c.type, c.body) && own.Receive(&answer));
        }
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As nobody: 0 closed with no answer, 1 answered, 2 could not try.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(0x7F000001);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) ::_exit(2);
            (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            char answer[64];
            ::_exit(::recv(fd, answer, sizeof(answer), 0) > 0 ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_FALSE(b->keys->Load(A()));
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
