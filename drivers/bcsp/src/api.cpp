// The engine's public calls: set-up, channels, requests and shutdown.
#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "wire.h"

namespace {

using namespace bcsp;

// Lets a host set up the engine, open channels, hand over requests and tear everything down. Sends
// and receive buffers share one path: Enqueue marks the request, links it into a hand-over queue
// under the environment lock, then wakes the pump, whose next step picks it up. BcspShutdown
// gathers what was handed over, refuses further requests, aborts what the queues and the window
// still hold, and only then releases the descriptors that this put back in the pool.
void* HeapAlloc(void*, size_t size) { return std::malloc(size); }
void HeapFree(void*, void* pointer) { std::free(pointer); }
void Nothing(void*) {}
void DeletePacket(void*, BcspPacket* packet) { delete packet; }

// The lock slots do nothing here, so a host that submits from several threads needs its own table.
constexpr BcspEnvironment kDefaultEnvironment = {
    HeapAlloc, HeapFree, Nothing, Nothing, Nothing, Nothing, DeletePacket, 0xFFFFFFFFu, nullptr,
};

constexpr BcspConfig kDefaultConfig = {
    250,  // resend timeout
    20,   // retry limit
    300,  // Tshy
    300,  // Tconf
    4,    // window size
    0,    // send CRC
    0,    // adaptive resend
};

constexpr uint8_t kFirstHostChannel = 2;

class EnvironmentLock {
public:
    explicit EnvironmentLock(_Uartlink& u) : env_(u.environment) { env_->lock(env_->userData); }
    ~EnvironmentLock() { env_->unlock(env_->userData); }
    EnvironmentLock(const EnvironmentLock&) = delete;
    EnvironmentLock& operator=(const EnvironmentLock&) = delete;

private:
    // Kept so that unlock goes to the same table that was locked.
    const BcspEnvironment* env_;
};

// Hand-over queues carry no waiters: they are drained at the start of a step.
void HandOver(Fifo<BcspRequest>& q, BcspRequest* request) {
    request->next = nullptr;
    // Emptiness is judged by head alone; tail means nothing while head is null.
    if (q.head == nullptr) {
        q.head = request;
    } else {
        q.tail->next = request;
    }
    q.tail = request;
}

int Enqueue(const BcspChannel* handle, BcspRequest* request, Fifo<BcspRequest> _Uartlink::*queue) {
    _Uartlink& u = *handle->engine;
    {
        EnvironmentLock lock(u);
        if (u.shutDown) return 0;
        // Written before linking and under the lock: once it is released, the pump may complete
        // the request at any moment. A refused request is left untouched.
        request->state = kBcspQueued;
        request->channel = handle->channel;
        HandOver(u.*queue, request);
    }
    // Called after the lock is released, so a wake callback may take that lock itself.
    u.environment->wake(u.environment->userData);
    return 1;
}

void AbortPacket(_Uartlink& u, BcspPacket* packet, PoolClass cls) {
    if (BcspRequest* request = packet->request) {
        // Unlinked first, because the completion may reuse the request at once.
        packet->request = nullptr;
        Complete(u, request, kBcspAborted);
    }
    ReturnPacket(u, packet, cls);
}

void AbortQueue(_Uartlink& u, Fifo<BcspPacket>& q, PoolClass cls) {
    while (BcspPacket* packet = Pop(q)) AbortPacket(u, packet, cls);
}

// Pop has already read and cleared the link when the completion runs, so the completion may reuse
// the request.
void AbortRequests(_Uartlink& u, Fifo<BcspRequest>& q) {
    while (BcspRequest* request = Pop(q)) Complete(u, request, kBcspAborted);
}

}  // namespace

// Resets the environment and configuration to the defaults, so a host's own tables must be set
// afterwards.
void BcspInit(_Uartlink* engine) {
    std::memset(engine, 0, sizeof *engine);
    engine->environment = &kDefaultEnvironment;
    engine->config = &kDefaultConfig;
    engine->window.size = kDefaultConfig.windowSize;
}

const BcspEnvironment* BcspDefaultEnvironment() { return &kDefaultEnvironment; }
const BcspConfig* BcspDefaultConfig() { return &kDefaultConfig; }
const BcspEnvironment* BcspGetEnvironment(const _Uartlink* engine) { return engine->environment; }
void BcspSetEnvironment(_Uartlink* engine, const BcspEnvironment* environment) { engine->environment = environment; }

void BcspSetConfig(_Uartlink* engine, const BcspConfig* config) {
    // Only the pointer is kept, so the record must outlive its use by the engine; the window size
    // alone is copied.
    engine->config = config;
    // Go-back-N with 3-bit sequence numbers holds at most 7 unacknowledged packets.
    const uint8_t size = config->windowSize;
    // A size of 0 becomes 1 and 9 becomes 7.
    engine->window.size = size < 1 ? 1 : size > 7 ? 7 : size;
}

int BcspOpenChannel(BcspChannel* handle, _Uartlink* engine, uint8_t channel, int reliable, int copy) {
    if (channel < kFirstHostChannel || channel >= kChannelCount) return 0;
    EnvironmentLock lock(*engine);
    // Tested under the lock, so that of two threads opening the same channel only one succeeds.
    // The handle is filled on success alone.
    if ((engine->channelFlags[channel] & kChannelOpen) != 0) return 0;
    const uint8_t flags = kChannelOpen | (reliable ? kChannelReliable : 0) | (copy ? kChannelCopy : 0);
    // Pairs with the acquire load in ChannelFlags, which takes no lock. A reliable copy channel
    // stores 0x86.
    StoreShared(engine->channelFlags[channel], flags);
    handle->engine = engine;
    handle->channel = channel;
    return 1;
}

void BcspInitRequest(BcspRequest* request, uint8_t* data, uint16_t length, BcspCompletion completion, void* context) {
    request->data = data;
    request->length = length;
    request->completion = completion;
    request->context = context;
}

// Needed before a receive buffer is posted again, since delivery overwrites the length: a 100-byte
// buffer that received 30 bytes would otherwise offer only 30.
void BcspSetRequestBuffer(BcspRequest* request, uint8_t* data, uint16_t length) {
    request->data = data;
    request->length = length;
}

int BcspSubmitSend(const BcspChannel* handle, BcspRequest* request) {
    // The header's 12-bit length field cannot describe more.
    if (request->length > kMaxPayload) return 0;
    return Enqueue(handle, request, &_Uartlink::sendHandOver);
}

// Packets are delivered from one queue in arrival order, so a channel left without a buffer also
// holds up later packets of other channels.
int BcspPostReceive(const BcspChannel* handle, BcspRequest* request) {
    return Enqueue(handle, request, &_Uartlink::receiveHandOver);
}

bool BcspLinkEstablished(const _Uartlink* engine) { return LinkUp(*engine); }

void BcspShutdown(_Uartlink* engine) {
    _Uartlink& u = *engine;
    if (u.shutDown) return;
    // A null destination discards the bytes.
    RingRead(u, u.tx, nullptr, u.tx.count);
    RingRead(u, u.rx, nullptr, u.rx.count);
    BcspStep(engine, 0);
    {
        // From here on requests are refused, so that completions that post
        // again cannot leave anything behind.
        EnvironmentLock lock(u);
        u.shutDown = 1;
    }
    // Remembered because a reliable packet being encoded also sits in the window, and must not be
    // returned twice.
    BcspPacket* encoding = u.encoding;
    u.encoding = nullptr;
    u.encoder.step = 0;
    if (encoding != nullptr) AbortPacket(u, encoding, kTransmit);
    AbortQueue(u, u.unreliableTx, kTransmit);
    AbortQueue(u, u.reliableTx, kTransmit);
    AbortQueue(u, u.delivery, kReceive);
    AbortQueue(u, u.linkReceived, kReceive);
    AbortQueue(u, u.received, kReceive);
    if (BcspPacket* decoding = u.decoder.packet) {
        u.decoder.packet = nullptr;
        AbortPacket(u, decoding, kReceive);
    }
    AbortRequests(u, u.sendList);
    for (auto& list : u.receiveLists) AbortRequests(u, list);
    // Requests handed over by completions of the step above; their own
    // completions run without the lock, like every other.
    Fifo<BcspRequest> sends{};
    Fifo<BcspRequest> receives{};
    {
        EnvironmentLock lock(u);
        sends = u.sendHandOver;
        receives = u.receiveHandOver;
        u.sendHandOver = {};
        u.receiveHandOver = {};
    }
    AbortRequests(u, sends);
    AbortRequests(u, receives);
    Window& w = u.window;
    // The slots wrap at the window size, not at kWindowSlots: with size 4, head 3 and two packets
    // held, slots 3 and 0 are emptied.
    for (; w.inWindow > 0; --w.inWindow, w.head = w.head + 1 == w.size ? 0 : w.head + 1) {
        BcspPacket* packet = w.slots[w.head];
        w.slots[w.head] = nullptr;
        if (packet != encoding) AbortPacket(u, packet, kTransmit);
    }
    w.toSend = 0;
    // Must come last, as the aborts above put their descriptors on this list.
    while (BcspPacket* packet = Pop(u.pool.free)) {
        --u.pool.total;
        u.environment->freePacket(u.environment->userData, packet);
    }
}
