/*
 * Runs protocol engines on simulated time and records everything a test needs to judge them.
 * TestEngine wires an engine to a RecordingEnvironment, whose static callbacks find their object
 * through the user pointer. EnginePair joins two engines with one Line per direction: Settle steps
 * both and moves bytes until nothing changes, then NextEvent picks how far the clock jumps. Line
 * turns bytes into timed arrivals and injects faults from a seeded generator. Traffic owns the
 * requests and their buffers and counts completions against accepted posts.
 */
#include "bcsp_harness.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace bcsp::testing {

// --- RecordingEnvironment ----------------------------------------------------

RecordingEnvironment::RecordingEnvironment()
    : table_{Alloc, Free, Lock, Unlock, Wake, LinkFailure, FreePacket, 0xFFFFFFFFu, this} {}

size_t RecordingEnvironment::liveAllocations() const {
    std::lock_guard<std::mutex> guard(allocMutex_);
    return live_.size();
}

void* RecordingEnvironment::Alloc(void* user, size_t size) {
    auto* self = static_cast<RecordingEnvironment*>(user);
    std::lock_guard<std::mutex> guard(self->allocMutex_);
    // A countdown of allocations still to fail: at 2, the next two calls return null and the third
    // succeeds. Failed calls are not counted in allocations.
    if (self->failAllocations > 0) {
        --self->failAllocations;
        return nullptr;
    }
    void* p = std::malloc(size);
    self->live_.insert(p);
    ++self->allocations;
    return p;
}

void RecordingEnvironment::Free(void* user, void* pointer) {
    auto* self = static_cast<RecordingEnvironment*>(user);
    std::lock_guard<std::mutex> guard(self->allocMutex_);
    if (self->live_.erase(pointer) == 0) std::abort();  // freed twice, or never allocated here
    std::free(pointer);
}

void RecordingEnvironment::Lock(void* user) {
    auto* self = static_cast<RecordingEnvironment*>(user);
    // Locking again from the owning thread is recorded and leaves lock_ alone. After such a nested
    // pair the first Unlock releases the mutex and the second finds no owner, so it sets
    // lockMisused as well.
    if (self->owner_ == std::this_thread::get_id()) {
        self->lockMisused = true;
        return;
    }
    self->lock_.lock();
    self->owner_ = std::this_thread::get_id();
}

void RecordingEnvironment::Unlock(void* user) {
    auto* self = static_cast<RecordingEnvironment*>(user);
    if (self->owner_ != std::this_thread::get_id()) {
        self->lockMisused = true;
        return;
    }
    // Cleared while the mutex is still held: once it is released another thread may store its own
    // id, which a later clear would wipe out.
    self->owner_ = {};
    self->lock_.unlock();
}

void RecordingEnvironment::Wake(void* user) {
    auto* self = static_cast<RecordingEnvironment*>(user);
    ++self->wakes;
    if (self->onWake) self->onWake();
}

void RecordingEnvironment::LinkFailure(void* user) { ++static_cast<RecordingEnvironment*>(user)->linkFailures; }

void RecordingEnvironment::FreePacket(void* user, BcspPacket* packet) {
    // Only records the pointer, since the packets belong to TestEngine's packets_; deleting one
    // here would free it twice.
    static_cast<RecordingEnvironment*>(user)->freedPackets.push_back(packet);
}

// --- TestEngine ----------------------------------------------------------------

TestEngine::TestEngine(const EngineOptions& options) : config_(options.config), state_(new _Uartlink) {
    env_.setTimeMask(options.timeMask);
    BcspInit(state_.get());
    BcspSetEnvironment(state_.get(), env_.table());
    // The engine reads its configuration through a pointer, so it gets the member, which outlives
    // the options passed in.
    BcspSetConfig(state_.get(), &config_);
    for (int i = 0; i < options.poolSize; ++i) {
        // Each packet has its own heap block because the engine links packets by address, and
        // growth of packets_ must not move them.
        packets_.push_back(std::make_unique<BcspPacket>());
        BcspAddPacket(state_.get(), packets_.back().get());
    }
}

// Runs before the members are destroyed, so callbacks made during shutdown still reach a live
// environment and live packets.
TestEngine::~TestEngine() { Shutdown(); }

int TestEngine::poolFree() const {
    int n = 0;
    for (const BcspPacket* p = state_->pool.free.head; p != nullptr; p = p->next) ++n;
    return n;
}

BcspChannel TestEngine::Open(uint8_t channel, bool reliable, bool copy) {
    BcspChannel handle{};
    if (!BcspOpenChannel(&handle, state_.get(), channel, reliable ? 1 : 0, copy ? 1 : 0)) std::abort();
    return handle;
}

void TestEngine::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    BcspShutdown(state_.get());
}

// Order does not matter, but repeats do: with packets A and B, a freed list of A, A has the right
// length and still fails.
bool TestEngine::AllPacketsFreedOnce() const {
    std::vector<BcspPacket*> expected;
    for (const auto& p : packets_) expected.push_back(p.get());
    std::vector<BcspPacket*> freed = env_.freedPackets;
    std::sort(expected.begin(), expected.end());
    std::sort(freed.begin(), freed.end());
    return expected == freed;
}

// --- Traffic -------------------------------------------------------------------

Tracked* Traffic::Send(const BcspChannel& channel, std::vector<uint8_t> payload) {
    auto t = std::make_unique<Tracked>();
    t->traffic = this;
    t->channel = channel;
    t->index = static_cast<int>(sends_.size());
    t->bytes = std::move(payload);
    // The request holds raw pointers to the bytes and to the Tracked object. Both live on the
    // heap, so moving the unique_ptr into sends_, or growing sends_, leaves them valid.
    BcspInitRequest(&t->request, t->bytes.data(), static_cast<uint16_t>(t->bytes.size()), OnSend, t.get());
    sends_.push_back(std::move(t));
    Tracked* tracked = sends_.back().get();
    // Adds the call's result, so a submission refused with zero is not expected to complete.
    tracked->posts += BcspSubmitSend(&channel, &tracked->request);
    return tracked;
}

Tracked* Traffic::Post(const BcspChannel& channel, uint16_t size, bool repost) {
    auto t = std::make_unique<Tracked>();
    t->traffic = this;
    t->channel = channel;
    t->index = static_cast<int>(buffers_.size());
    t->repost = repost;
    t->size = size;
    // Sized before its address is taken; a later resize could move the buffer away from under the
    // request.
    t->bytes.resize(size);
    BcspInitRequest(&t->request, t->bytes.data(), size, OnReceive, t.get());
    buffers_.push_back(std::move(t));
    Tracked* tracked = buffers_.back().get();
    tracked->posts += BcspPostReceive(&channel, &tracked->request);
    return tracked;
}

void Traffic::OnSend(BcspRequest*, uint32_t status, void* context) {
    auto* t = static_cast<Tracked*>(context);
    ++t->completions;
    t->status = status;
    t->traffic->completionOrder.push_back(t->index);
    if (t->traffic->onSendComplete) t->traffic->onSendComplete(*t);
}

void Traffic::OnReceive(BcspRequest* request, uint32_t status, void* context) {
    auto* t = static_cast<Tracked*>(context);
    Traffic& traffic = *t->traffic;
    ++t->completions;
    t->status = status;
    const uint8_t channel = t->channel.channel & 0xF;
    traffic.statuses_[channel].push_back(status);
    // An aborted buffer leaves its status behind but adds no bytes and is not posted again, even
    // with repost set.
    if (status == kBcspAborted) return;
    traffic.bytesReceived += request->length;
    if (traffic.keepReceived)
        traffic.received_[channel].emplace_back(t->bytes.begin(), t->bytes.begin() + request->length);
    if (t->repost) {
        // The request's length now tells how much arrived, so the full size is restored first.
        // Otherwise a 100-byte buffer that received 10 bytes would be offered as 10.
        BcspSetRequestBuffer(request, t->bytes.data(), t->size);
        t->posts += BcspPostReceive(&t->channel, request);
    }
}

size_t Traffic::SendsCompleted(uint32_t status) const {
    // The completion count keeps out sends still in flight, whose initial status could equal the
    // one asked for.
    return static_cast<size_t>(std::count_if(
        sends_.begin(), sends_.end(), [status](const auto& t) { return t->completions > 0 && t->status == status; }));
}

// Compares with posts rather than with one, since a reposted buffer completes repeatedly: three
// accepted posts need three completions. A buffer still waiting makes this false.
bool Traffic::EveryRequestCompletedOnce() const {
    for (const auto* list : {&sends_, &buffers_})
        for (const auto& t : *list)
            if (t->completions != t->posts) return false;
    return true;
}

// --- Line ----------------------------------------------------------------------

Line::Line(uint32_t baud, Faults faults, uint64_t seed, size_t queueLimit)
    // A UART byte is 10 bits on the wire (start, 8 data, stop).
    : nanosPerByte_(baud == 0 ? 0 : 10'000'000'000ull / baud), queueLimit_(queueLimit), faults_(faults), rng_(seed) {}

size_t Line::Room(uint64_t now) const {
    if (nanosPerByte_ == 0) return SIZE_MAX;
    // Bytes still to leave: those arriving later than one byte time from now.
    const auto first = std::upper_bound(wire_.begin(), wire_.end(), now + nanosPerByte_,
                                        [](uint64_t t, const InFlight& b) { return t < b.arrival; });
    // At 100 ns per byte and time 0, arrivals at 100, 200 and 300 leave two queued, as the first
    // byte is already being sent. The binary search relies on arrivals never decreasing, which
    // busyUntil_ ensures.
    const size_t queued = static_cast<size_t>(wire_.end() - first);
    // The queue can exceed its limit, because Write holds a frame back and then sends it whole;
    // the test keeps the unsigned subtraction from wrapping.
    return queued >= queueLimit_ ? 0 : queueLimit_ - queued;
}

void Line::Write(const uint8_t* data, size_t n, uint64_t now) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = data[i];
        // Bytes are gathered from one C0 to the next so that faults can hit whole frames. An
        // unfinished frame stays in frame_ across calls and does not reach the wire until its
        // closing C0 comes.
        if (!inFrame_) {
            if (b == 0xC0) {
                inFrame_ = true;
                frame_.assign(1, b);
            } else {
                Transmit({b}, now);
            }
            continue;
        }
        frame_.push_back(b);
        if (b == 0xC0) EndFrame(now);
    }
}

void Line::EndFrame(uint64_t now) {
    inFrame_ = false;
    // Each fault tests its rate before drawing, so a disabled one uses up no random numbers.
    if (faults_.dropFrame > 0 && chance_(rng_) < faults_.dropFrame) return;
    // Sends a prefix and then the whole frame, like a sender that gave up and started over. The
    // size test also avoids a modulo by zero for an empty frame of two C0s; a 10-byte frame gives
    // a prefix of 1 to 8 bytes.
    if (faults_.abandonFrame > 0 && frame_.size() > 2 && chance_(rng_) < faults_.abandonFrame) {
        const size_t written = 1 + rng_() % (frame_.size() - 2);  // the C0 and 0 to all but one byte of the body
        Transmit(std::vector<uint8_t>(frame_.begin(), frame_.begin() + static_cast<long>(written)), now);
        ++framesAbandoned;
    }
    if (faults_.truncateFrame > 0 && frame_.size() > 2 && chance_(rng_) < faults_.truncateFrame) {
        // At least two bytes go, so the closing C0 is always lost and the receiver meets the next
        // frame's opening C0 instead.
        frame_.resize(1 + rng_() % (frame_.size() - 2));
    }
    Transmit(frame_, now);
    ++framesCarried;
    // The copy repeats any truncation, but its bit flips are drawn afresh in Transmit.
    if (faults_.duplicateFrame > 0 && chance_(rng_) < faults_.duplicateFrame) Transmit(frame_, now);
}

void Line::Transmit(const std::vector<uint8_t>& bytes, uint64_t now) {
    for (uint8_t b : bytes) {
        if (faults_.flipBit > 0 && chance_(rng_) < faults_.flipBit) b ^= static_cast<uint8_t>(1u << (rng_() % 8));
        // A byte starts when the line is free, or now if it is idle. At 100 ns per byte and busy
        // until 500, a byte written at 300 arrives at 600; one written at 700 arrives at 800.
        busyUntil_ = std::max(busyUntil_, now) + nanosPerByte_;
        wire_.push_back({b, busyUntil_});
        ++bytesCarried;
    }
}

size_t Line::Read(uint8_t* data, size_t room, uint64_t now) {
    size_t n = 0;
    while (n < room && !wire_.empty() && wire_.front().arrival <= now) {
        data[n++] = wire_.front().byte;
        wire_.pop_front();
    }
    return n;
}

// --- EnginePair -----------------------------------------------------------------

EnginePair::EnginePair(const EngineOptions& a, const EngineOptions& b, uint32_t baud, Faults faults, uint64_t seed,
                       uint32_t startTime)
    : a_(std::make_unique<TestEngine>(a)),
      b_(std::make_unique<TestEngine>(b)),
      ab_(baud, faults, seed),
      ba_(baud, faults, seed * 7919 + 1),
      startTime_(startTime) {}

bool EnginePair::Move(TestEngine& from, Line& line, TestEngine& to) {
    uint8_t buffer[kRingSize];
    // Takes no more than the line has room for; the rest stays in the engine's transmit ring, so a
    // slow line holds the sender back.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(BcspTxBytesAvailable(from.get()), line.Room(nanos_)));
    BcspTakeTxBytes(from.get(), buffer, n);
    line.Write(buffer, n, nanos_);
    // Reading after writing lets bytes cross within one call when the line has no delay.
    const size_t m = line.Read(buffer, BcspRxRoom(to.get()), nanos_);
    BcspGiveRxBytes(to.get(), buffer, static_cast<uint32_t>(m));
    return n != 0 || m != 0;
}

void EnginePair::Settle() {
    for (;;) {
        // A wake during a step means requests wait in the hand-over queues.
        const uint64_t wakes = a_->env().wakes + b_->env().wakes;
        nextA_ = BcspStep(a_->get(), now());
        nextB_ = BcspStep(b_->get(), now());
        // Both ways move every step (no short circuit).
        const bool movedAB = Move(*a_, ab_, *b_);
        const bool movedBA = Move(*b_, ba_, *a_);
        const bool moved = movedAB || movedBA;
        const bool woken = a_->env().wakes + b_->env().wakes != wakes;
        // Moving bytes can unblock tasks after the step that last ran them, so a quiet round also
        // needs both engines blocked. Time stands still throughout the loop.
        if (!moved && !woken && BcspAllTasksBlocked(a_->get()) && BcspAllTasksBlocked(b_->get())) return;
    }
}

uint64_t EnginePair::NextEvent() const {
    const uint32_t nowMs = now();
    auto timer = [&](uint32_t next, TestEngine& e) {
        const uint32_t mask = e.env().table()->timeMask;
        // Masking carries the difference across a clock wrap: with mask 0xFFFF, from 0xFFF0 to
        // 0x0010 is 32 ms. A result above half the range is a deadline already past and counts as
        // now.
        const uint32_t delta = (next - nowMs) & mask;
        return delta > (mask >> 1) ? nanos_ : nanos_ + delta * kNanosPerMs;
    };
    uint64_t next = std::min(timer(nextA_, *a_), timer(nextB_, *b_));
    // A waiting transmit ring moves on as the driver queue drains, byte by byte.
    if (BcspTxBytesAvailable(a_->get()) > 0) next = std::min(next, ab_.NextArrival());
    if (BcspTxBytesAvailable(b_->get()) > 0) next = std::min(next, ba_.NextArrival());
    // Arrivals count only while the receiving ring has room, since otherwise Line::Read could hand
    // over nothing.
    if (BcspRxRoom(b_->get()) > 0) next = std::min(next, ab_.NextArrival());
    if (BcspRxRoom(a_->get()) > 0) next = std::min(next, ba_.NextArrival());
    // Engines count whole milliseconds: round up, and always move on.
    next = (next + kNanosPerMs - 1) / kNanosPerMs * kNanosPerMs;
    return std::max(next, nanos_ + kNanosPerMs);
}

void EnginePair::RunFor(uint32_t ms) {
    const uint64_t end = nanos_ + ms * kNanosPerMs;
    // Handles work submitted before the call and refreshes nextA_ and nextB_, which NextEvent
    // reads.
    Settle();
    while (nanos_ < end) {
        nanos_ = std::min(NextEvent(), end);
        Settle();
    }
}

bool EnginePair::RunUntil(const std::function<bool()>& done, uint32_t limitMs) {
    const uint64_t end = nanos_ + limitMs * kNanosPerMs;
    Settle();
    while (!done() && nanos_ < end) {
        nanos_ = std::min(NextEvent(), end);
        Settle();
    }
    // Asked again after the last Settle, so a condition met exactly at the limit still succeeds.
    return done();
}

// --- payloads --------------------------------------------------------------------

std::vector<uint8_t> Payload(uint32_t index, size_t size, uint64_t seed) {
    std::vector<uint8_t> p(size);
    // The bytes depend only on index, size and seed, so a test can rebuild the expected payload.
    // Adding one keeps index 0 from starting at the bare seed.
    uint64_t x = seed ^ (0x9E3779B97F4A7C15ull * (index + 1));
    for (size_t i = 0; i < size; ++i) {
        x += 0x9E3779B97F4A7C15ull;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        p[i] = static_cast<uint8_t>(z ^ (z >> 31));
    }
    // Stamps the index over the first bytes, lowest byte first: 0x01020304 becomes 04 03 02 01. A
    // 2-byte payload keeps only the low 16 bits.
    for (size_t i = 0; i < 4 && i < size; ++i) p[i] = static_cast<uint8_t>(index >> (8 * i));
    return p;
}

uint32_t PayloadIndex(const std::vector<uint8_t>& payload) {
    uint32_t index = 0;
    // Absent bytes count as zero, so an empty payload reads as index 0.
    for (size_t i = 0; i < 4 && i < payload.size(); ++i) index |= uint32_t{payload[i]} << (8 * i);
    return index;
}

}  // namespace bcsp::testing
