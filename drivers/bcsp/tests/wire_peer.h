// An independent BCSP wire peer for tests: builds and parses frames from the
// published framing rules (bitwise CRC, plain SLIP), so that the engine's
// bytes are checked against code that shares nothing with it.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "bcsp_harness.h"

namespace bcsp::testing {

using Bytes = std::vector<uint8_t>;

struct FrameFields {
    uint8_t seq = 0;
    uint8_t ack = 0;
    bool crc = false;
    bool reliable = false;
    uint8_t channel = 0;
    Bytes payload;
};

// Link-establishment payloads.
extern const Bytes kSync, kSyncResp, kConf, kConfResp;

uint16_t Crc16(const Bytes& data);       // CRC-16, polynomial 0x8408 reflected, initial 0xFFFF
Bytes Slip(const Bytes& body);           // C0, escaped body, C0
Bytes Frame(const FrameFields& fields);  // header, payload, CRC when asked, SLIP-framed

struct Parsed {
    FrameFields fields;
    bool checksumOk = false;
    bool crcOk = true;
    bool escapesOk = true;
    bool operator==(const FrameFields& s) const;
};

void PrintTo(const FrameFields& s, std::ostream* os);
void PrintTo(const Parsed& p, std::ostream* os);

// Splits a byte stream at C0 and parses every non-empty frame.
std::vector<Parsed> Deframe(const Bytes& stream);

// One engine under a driven clock, with its wire exposed to the test.
class SingleEngine {
public:
    explicit SingleEngine(const EngineOptions& options = {}, uint32_t start = 0);
    TestEngine& engine() { return engine_; }
    Traffic& traffic() { return traffic_; }
    _Uartlink& state() { return engine_.state(); }
    uint32_t now() const { return now_; }
    uint32_t next() const { return next_; }

    uint32_t Step();
    void Advance(uint32_t ms);      // steps once at the later time
    void Put(const Bytes& bytes);   // into the receive ring, without a step
    void Give(const Bytes& bytes);  // Put, then Step
    Bytes TakeBytes();
    std::vector<Parsed> TakeFrames() { return Deframe(TakeBytes()); }
    // Completes link establishment with scripted responses; frames sent on the way are dropped.
    void EstablishLink();

private:
    Traffic traffic_;  // outlives the engine, whose shutdown completes its requests
    TestEngine engine_;
    uint32_t now_;
    uint32_t next_ = 0;
};

}  // namespace bcsp::testing
