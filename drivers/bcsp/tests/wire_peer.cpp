/*
 * Plays the far end of the serial link, so that tests can feed one engine exact bytes and read
 * back what it sends. Frame builds a header, adds the payload and an optional CRC and escapes the
 * result; Deframe reverses this and records damage instead of rejecting it. The coding here does
 * not call the engine's own, so a mistake in one shows against the other. SingleEngine holds the
 * clock by hand: time moves when a test calls Advance, and input takes effect at the next step.
 */
#include "wire_peer.h"

namespace bcsp::testing {

const Bytes kSync = {0xDA, 0xDC, 0xED, 0xED};
const Bytes kSyncResp = {0xAC, 0xAF, 0xEF, 0xEE};
const Bytes kConf = {0xAD, 0xEF, 0xAC, 0xED};
const Bytes kConfResp = {0xDE, 0xAD, 0xD0, 0xD0};

// Bitwise CRC-CCITT, low bit first: 0x8408 is 0x1021 with its bits reversed. There is no final
// inversion, so empty input gives 0xFFFF. The ASCII digits 1 to 9 give 0x6F91.
uint16_t Crc16(const Bytes& data) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
    }
    return crc;
}

namespace {

// Mirrors all 16 bits, as the CRC goes on the wire in the opposite bit order: 0x6F91 becomes
// 0x89F6.
uint16_t Reverse(uint16_t v) {
    uint16_t r = 0;
    for (int i = 0; i < 16; ++i) r = static_cast<uint16_t>(r | (((v >> i) & 1) << (15 - i)));
    return r;
}

// For seq 1, ack 2, reliable, no CRC, channel 5 and 300 bytes (0x12C), the bytes are 0x91, 0xC5
// and 0x12. Their sum 0x168 is cut to 0x68 and inverted to 0x97. Fields are not masked, so a seq
// above 7 would spill into the ack bits.
Bytes Header(const FrameFields& s) {
    const size_t n = s.payload.size();
    const uint8_t b0 = static_cast<uint8_t>(s.seq | (s.ack << 3) | (s.crc ? 0x40 : 0) | (s.reliable ? 0x80 : 0));
    const uint8_t b1 = static_cast<uint8_t>(s.channel | ((n & 0xF) << 4));
    const uint8_t b2 = static_cast<uint8_t>(n >> 4);
    return {b0, b1, b2, static_cast<uint8_t>(~(b0 + b1 + b2))};
}

}  // namespace

// After escaping, 0xC0 appears just at the two ends, so a reader can find frame boundaries without
// knowing lengths.
Bytes Slip(const Bytes& body) {
    Bytes out{0xC0};
    for (uint8_t b : body) {
        if (b == 0xC0) {
            out.insert(out.end(), {0xDB, 0xDC});
        } else if (b == 0xDB) {
            out.insert(out.end(), {0xDB, 0xDD});
        } else {
            out.push_back(b);
        }
    }
    out.push_back(0xC0);
    return out;
}

Bytes Frame(const FrameFields& fields) {
    Bytes body = Header(fields);
    body.insert(body.end(), fields.payload.begin(), fields.payload.end());
    if (fields.crc) {
        // The CRC covers header and payload before escaping. The header must therefore already
        // have its CRC flag set, and the CRC bytes themselves get escaped like the rest.
        const uint16_t crc = Reverse(Crc16(body));
        body.push_back(static_cast<uint8_t>(crc >> 8));
        body.push_back(static_cast<uint8_t>(crc));
    }
    return Slip(body);
}

// A damaged frame equals nothing, even when its fields match, so comparing against expected fields
// also checks integrity.
bool Parsed::operator==(const FrameFields& s) const {
    return checksumOk && crcOk && escapesOk && fields.seq == s.seq && fields.ack == s.ack && fields.crc == s.crc &&
           fields.reliable == s.reliable && fields.channel == s.channel && fields.payload == s.payload;
}

void PrintTo(const FrameFields& s, std::ostream* os) {
    *os << "{seq " << int{s.seq} << " ack " << int{s.ack} << (s.crc ? " crc" : "") << (s.reliable ? " reliable" : "")
        << " ch " << int{s.channel} << " len " << s.payload.size() << "}";
}

void PrintTo(const Parsed& p, std::ostream* os) {
    PrintTo(p.fields, os);
    if (!p.checksumOk || !p.crcOk || !p.escapesOk) *os << " (damaged)";
}

// Bytes after the last 0xC0 are not returned, so a frame still being sent does not appear until
// its end has been taken.
std::vector<Parsed> Deframe(const Bytes& stream) {
    std::vector<Parsed> frames;
    Bytes body;
    bool escapesOk = true;
    for (size_t i = 0; i < stream.size(); ++i) {
        const uint8_t b = stream[i];
        if (b != 0xC0) {
            if (b == 0xDB && i + 1 < stream.size()) {
                const uint8_t n = stream[++i];
                escapesOk = escapesOk && (n == 0xDC || n == 0xDD);
                // An unknown escape is stored as 0xDB and flagged, which keeps the frame visible
                // to the test as damaged.
                body.push_back(n == 0xDC ? 0xC0 : 0xDB);
            } else {
                body.push_back(b);
            }
            continue;
        }
        // Frames side by side leave an empty body between their delimiters. That, and anything too
        // short to hold a header, is skipped.
        if (body.size() >= 4) {
            Parsed p;
            p.escapesOk = escapesOk;
            const uint8_t b0 = body[0], b1 = body[1], b2 = body[2];
            p.checksumOk = body[3] == static_cast<uint8_t>(~(b0 + b1 + b2));
            p.fields.seq = b0 & 7;
            p.fields.ack = (b0 >> 3) & 7;
            p.fields.crc = (b0 & 0x40) != 0;
            p.fields.reliable = (b0 & 0x80) != 0;
            p.fields.channel = b1 & 0xF;
            const size_t n = (b1 >> 4) | (size_t{b2} << 4);
            const size_t crcBytes = p.fields.crc ? 2 : 0;
            if (body.size() == 4 + n + crcBytes) {
                p.fields.payload.assign(body.begin() + 4, body.begin() + 4 + static_cast<long>(n));
                if (p.fields.crc) {
                    const uint16_t crc = Reverse(Crc16(Bytes(body.begin(), body.begin() + 4 + static_cast<long>(n))));
                    p.crcOk = body[4 + n] == (crc >> 8) && body[5 + n] == (crc & 0xFF);
                }
            } else {
                p.crcOk = false;  // length disagrees with the header: a cut frame
                p.fields.payload.assign(body.begin() + 4, body.end());
            }
            frames.push_back(p);
        }
        body.clear();
        escapesOk = true;
    }
    return frames;
}

SingleEngine::SingleEngine(const EngineOptions& options, uint32_t start) : engine_(options), now_(start) {}

uint32_t SingleEngine::Step() {
    // As a host does: step again while the engine's wake slot was called
    // (requests posted from completions wait for the next step).
    uint64_t wakes;
    do {
        wakes = engine_.env().wakes;
        // Each pass overwrites the wake time, so the caller gets the one from the last pass, after
        // all requests were seen.
        next_ = BcspStep(engine_.get(), now_);
    } while (engine_.env().wakes != wakes);
    return next_;
}

// Moves the clock in one jump with a single call to Step, so tests that count timer expiries
// advance one period at a time.
void SingleEngine::Advance(uint32_t ms) {
    now_ += ms;
    Step();
}

void SingleEngine::Put(const Bytes& bytes) {
    BcspGiveRxBytes(engine_.get(), bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void SingleEngine::Give(const Bytes& bytes) {
    Put(bytes);
    Step();
}

Bytes SingleEngine::TakeBytes() {
    Bytes out(BcspTxBytesAvailable(engine_.get()));
    BcspTakeTxBytes(engine_.get(), out.data(), static_cast<uint32_t>(out.size()));
    // Taking bytes frees ring space, and this step lets the engine fill it. What it encodes now is
    // not in the returned bytes; a second call fetches it.
    Step();
    return out;
}

// The order follows the handshake: answer SYNC, wait tShy for the next message, then answer CONF.
// The final TakeBytes discards the handshake output so that tests see just their own frames.
void SingleEngine::EstablishLink() {
    const bool crc = engine_.config().sendCrc != 0;
    Step();
    Give(Frame({.crc = crc, .channel = 1, .payload = kSyncResp}));
    Advance(engine_.config().tShy);
    Give(Frame({.crc = crc, .channel = 1, .payload = kConfResp}));
    TakeBytes();
}

}  // namespace bcsp::testing
