// What another handheld (or anything that connects to the air's ports) can
// send: a byte stream cut into frames, each decoded as its type says (and
// read as a turned-away TCP client's first request); and the text of a
// rendezvous entry. The first byte picks which, and how the
// stream is split into reads.
#include <cstddef>
#include <cstdint>

#include "air/busy_answer.h"
#include "air/pairing.h"
#include "air/rendezvous.h"
#include "air/wire.h"

using namespace host::air;

namespace {

void DecodeAsPeer(const Frame& frame) {
    Hello hello;
    OpenChannel open;
    corvex::SdpAnswer answer;
    Nonce nonce;
    Digest proof;
    PairStatus status;
    switch (frame.type) {
        case FrameType::kHello:
            DecodeHello(frame.body, &hello);
            break;
        case FrameType::kPrimitive:
            if (auto primitive = DecodePrimitive(frame.body)) EncodePrimitive(*primitive);
            break;
        case FrameType::kOpenChannel:
            DecodeOpenChannel(frame.body, &open);
            break;
        case FrameType::kSdpRequest:
            if (auto request = DecodeSdpRequest(frame.body)) EncodeSdpRequest(*request);
            break;
        case FrameType::kSdpAnswer:
            if (DecodeSdpAnswer(frame.body, &answer)) EncodeSdpAnswer(answer);
            break;
        case FrameType::kPairStart:
        case FrameType::kPairChallenge:
            DecodeNonce(frame.body, &nonce);
            break;
        case FrameType::kPairProof:
        case FrameType::kPairConfirm:
            DecodeProof(frame.body, &proof);
            break;
        case FrameType::kPairResult:
            DecodePairResult(frame.body, &status);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode & 1) {
        PeerEntry entry;
        ParseEntry(std::string(reinterpret_cast<const char*>(data), size), &entry);
        return 0;
    }
    size_t step = (mode >> 1) + 1;
    // A plain TCP client turned away: its bytes read for its first request.
    BusyAnswer busy;
    for (size_t at = 0; at < size; at += step)
        if (busy.Take(data + at, std::min(step, size - at)) == BusyAnswer::Step::kGiveUp) break;
    FrameReader reader;
    for (size_t at = 0; at < size && !reader.Failed(); at += step) {
        reader.Feed(data + at, std::min(step, size - at));
        Frame frame;
        while (reader.Next(&frame)) DecodeAsPeer(frame);
    }
    return 0;
}
