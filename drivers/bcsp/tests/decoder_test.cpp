// The SLIP decoder against malformed input: every case leaves the pool whole
// and the decoder ready for the next good frame.
#include <gtest/gtest.h>

#include <random>

#include "wire_peer.h"

namespace bcsp::testing {
namespace {

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Unreliable channel 7 frames, so that sequencing plays no part.
Bytes Good(uint8_t tag, bool crc = false) {
    return Frame({.crc = crc, .channel = 7, .payload = {tag, 0xC0, tag, 0xDB}});
}

Bytes Without(Bytes frame, size_t from_end) {
    frame.erase(frame.end() - static_cast<long>(from_end), frame.end());
    return frame;
}

Bytes Patched(Bytes frame, size_t index, uint8_t value) {
    frame.at(index) = value;
    return frame;
}

Bytes Flipped(Bytes frame, size_t index) {
    frame.at(index) ^= 0x01;
    return frame;
}

// The header says CRC, but the frame closes right after the payload.
Bytes CrcBytesRemoved() {
    Bytes frame = Frame({.crc = true, .channel = 7, .payload = {1, 2, 3, 4}});
    frame.erase(frame.end() - 3, frame.end() - 1);
    return frame;
}

struct DecoderCase {
    const char* name;
    Bytes input;
    std::vector<uint8_t> delivered;  // tags of the frames that must arrive
    uint64_t payloadAllocations;     // pool packets taken (each allocates its payload)
};

TEST(BcspDecoder, MalformedInputTable) {
    // Good(1) is C0 | 00 47 00 B8 | 01 DB DC 01 DB DD | C0 (with CRC: 40 47 00 78 ... 4A C1).
    const DecoderCase cases[] = {
        {"good frame", Good(1), {1}, 1},
        {"good frame with CRC", Good(1, true), {1}, 1},
        {"doubled C0 start", Concat({{0xC0}, Good(1)}), {1}, 1},
        {"back to back", Concat({Good(1), Good(2)}), {1, 2}, 2},
        {"noise before", Concat({{0x11, 0x22, 0xDB}, Good(1)}), {1}, 1},
        {"wrong header checksum", Patched(Good(1), 4, 0x00), {}, 0},
        {"bad escape", Patched(Good(1), 7, 0x00), {}, 1},
        {"wrong CRC", Flipped(Good(1, true), 11), {}, 1},
        {"CRC bit without CRC bytes", CrcBytesRemoved(), {}, 1},
        {"one C0 between frames", Concat({Without(Good(1), 1), Good(2)}), {1, 2}, 2},
        {"missing closing C0", Concat({Without(Good(1), 1), {0x55}, Good(2)}), {2}, 2},
        {"frame cut short, the next still arrives", Concat({Without(Good(1), 4), Good(2), Good(3)}), {2, 3}, 3},
        {"escape cut by a C0", Concat({Without(Good(1), 3), Good(2)}), {2}, 2},
        {"C0 after the escape byte", Concat({Patched(Good(1), 7, 0xC0), Good(2)}), {2}, 2},
        {"length longer than the frame", Patched(Patched(Good(1), 2, 0x57), 4, 0xA8), {}, 1},
        {"empty frames", {0xC0, 0xC0, 0xC0, 0xC0}, {}, 0},
    };
    for (const DecoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        SingleEngine e;
        e.EstablishLink();
        const BcspChannel ch7 = e.engine().Open(7, false);
        e.traffic().Post(ch7, 64, true);
        RecordingEnvironment& env = e.engine().env();
        const uint64_t before = env.allocations;
        e.Give(c.input);
        EXPECT_EQ(env.allocations - before, c.payloadAllocations);
        std::vector<uint8_t> tags;
        for (const Bytes& r : e.traffic().received(7)) tags.push_back(r.at(0));
        EXPECT_EQ(tags, c.delivered);
        // Nothing is held: every descriptor is free and every payload freed.
        EXPECT_EQ(e.engine().poolFree(), e.engine().poolSize());
        EXPECT_EQ(env.liveAllocations(), 0u);
        // The decoder hunts on: of two good frames after the case, at least the second arrives.
        e.Give(Concat({Good(9), Good(9)}));
        ASSERT_FALSE(e.traffic().received(7).empty());
        EXPECT_EQ(e.traffic().received(7).back().at(0), 9);
    }
}

// A sender abandons a frame by starting the next one: its C0 opens that next
// frame, which arrives whole however much of the abandoned one was written.
// Sequence 5, acknowledgement 1, CRC, length 13: the header checksum is DB, so
// the header holds an escape as well as the payload.
Bytes Abandoned() {
    return Frame(
        {.seq = 5, .ack = 1, .crc = true, .channel = 7, .payload = {9, 0xC0, 2, 3, 4, 5, 0xDB, 7, 8, 9, 10, 11, 12}});
}
constexpr size_t kAbandonedHeaderEnd = 6;  // C0 4D D7 00 DB DD

// One engine per cut, with a buffer on channel 7.
struct AbandonedCase {
    explicit AbandonedCase(size_t cut) : cut(cut) {
        e.EstablishLink();
        e.traffic().Post(e.engine().Open(7, false), 64, true);
        before = e.engine().env().allocations;
    }
    Bytes Input() const {
        const Bytes f = Abandoned();
        return Concat({Bytes(f.begin(), f.begin() + static_cast<long>(cut)), Good(2)});
    }
    // The good frame arrived alone and nothing is held.
    void ExpectOnlyGoodFrame() {
        SCOPED_TRACE(::testing::Message() << "abandoned after " << cut << " bytes");
        const auto& received = e.traffic().received(7);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].at(0), 2);
        EXPECT_EQ(e.engine().env().allocations - before, cut >= kAbandonedHeaderEnd ? 2u : 1u);
        EXPECT_EQ(e.engine().poolFree(), e.engine().poolSize());
        EXPECT_EQ(e.engine().env().liveAllocations(), 0u);
    }
    size_t cut;
    SingleEngine e;
    uint64_t before = 0;
};

TEST(BcspDecoderAbandoned, HeaderChecksumIsEscaped) {
    const Bytes f = Abandoned();
    EXPECT_EQ((Bytes(f.begin(), f.begin() + kAbandonedHeaderEnd)), (Bytes{0xC0, 0x4D, 0xD7, 0x00, 0xDB, 0xDD}));
}

// Cuts from the bare C0 to the last CRC byte but one: inside the header, its
// escape, the payload and its escapes, and the CRC. (Without only its closing
// C0 the frame is whole: the next C0 closes it.)
TEST(BcspDecoderAbandoned, EveryCutArrivingAtOnce) {
    for (size_t cut = 1; cut + 1 < Abandoned().size(); ++cut) {
        AbandonedCase c(cut);
        c.e.Give(c.Input());
        c.ExpectOnlyGoodFrame();
    }
}

// The same byte by byte: every wait inside an escape or a header resumes onto the C0.
TEST(BcspDecoderAbandoned, EveryCutArrivingByteByByte) {
    for (size_t cut = 1; cut + 1 < Abandoned().size(); ++cut) {
        AbandonedCase c(cut);
        for (uint8_t b : c.Input()) c.e.Give({b});
        c.ExpectOnlyGoodFrame();
    }
}

// A reliable frame after an abandoned one is taken in sequence and acknowledged.
TEST(BcspDecoderAbandoned, ReliableFrameAfterIsAcknowledged) {
    SingleEngine e;
    e.EstablishLink();
    e.traffic().Post(e.engine().Open(5, true), 64, true);
    const Bytes reliable = Frame({.seq = 0, .crc = true, .reliable = true, .channel = 5, .payload = {1, 2, 3}});
    e.Give(Concat({Bytes{0xC0, 0x80, 0x16}, reliable}));
    ASSERT_EQ(e.traffic().received(5).size(), 1u);
    EXPECT_EQ(e.traffic().received(5)[0], (Bytes{1, 2, 3}));
    e.Advance(1000);
    bool acknowledged = false;
    for (const Parsed& p : e.TakeFrames()) acknowledged |= p.fields.ack == 1;
    EXPECT_TRUE(acknowledged);
}

TEST(BcspDecoder, RandomInputNeverCrashesOrLeaks) {
    std::mt19937 rng(5);
    SingleEngine e;
    e.EstablishLink();
    for (uint8_t ch : {5, 6, 7}) e.traffic().Post(e.engine().Open(ch, ch != 7), 300, true);
    for (int round = 0; round < 2000; ++round) {
        Bytes input(rng() % 300);
        for (auto& b : input) {
            const uint32_t r = rng();
            // Favour the bytes that matter to the framing.
            b = (r & 3) == 0 ? std::array<uint8_t, 4>{0xC0, 0xDB, 0xDC, 0xDD}[(r >> 2) & 3]
                             : static_cast<uint8_t>(r >> 8);
        }
        if (round % 3 == 0) {
            const Bytes f = Frame({.seq = static_cast<uint8_t>(rng() % 8),
                                   .crc = (rng() & 1) != 0,
                                   .reliable = (rng() & 1) != 0,
                                   .channel = static_cast<uint8_t>(rng() % 16),
                                   .payload = Bytes(rng() % 400, 0x5A)});
            input.insert(input.begin() + static_cast<long>(input.empty() ? 0 : rng() % input.size()), f.begin(),
                         f.end());
        }
        for (size_t at = 0; at < input.size();) {
            const size_t n = std::min<size_t>(input.size() - at, BcspRxRoom(e.engine().get()));
            e.Give(Bytes(input.begin() + static_cast<long>(at), input.begin() + static_cast<long>(at + n)));
            e.TakeBytes();
            at += n;
        }
        e.Advance(50);
        e.TakeBytes();
    }
    e.engine().Shutdown();
    EXPECT_TRUE(e.engine().AllPacketsFreedOnce());
    EXPECT_EQ(e.engine().env().liveAllocations(), 0u);
    EXPECT_TRUE(e.traffic().EveryRequestCompletedOnce());
}

TEST(BcspDecoder, FullTransmitRingHoldsTheEncoder) {
    SingleEngine e;
    e.EstablishLink();
    const BcspChannel ch7 = e.engine().Open(7, false);
    // Fill the ring to 4095 bytes: a 4089-byte frame (no escapes) plus a 6-byte one.
    e.traffic().Send(ch7, Bytes(4083, 0x11));
    e.Step();
    ASSERT_EQ(BcspTxBytesAvailable(e.engine().get()), 4089u);
    e.traffic().Send(ch7, {});
    e.Step();
    ASSERT_EQ(BcspTxBytesAvailable(e.engine().get()), 4095u);
    e.traffic().Send(ch7, {0x22});
    e.Step();
    EXPECT_EQ(BcspTxBytesAvailable(e.engine().get()), 4096u);  // only its opening C0 fitted
    EXPECT_EQ(e.traffic().SendsCompleted(kBcspDone), 2u);
    const auto frames = e.TakeFrames();  // taking bytes lets the encoder finish
    EXPECT_EQ(e.traffic().SendsCompleted(kBcspDone), 3u);
    ASSERT_EQ(frames.size(), 2u);
    const auto last = e.TakeFrames();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].fields.payload, (Bytes{0x22}));
}

}  // namespace
}  // namespace bcsp::testing
