// Test and benchmark support for the BCSP engine: a recording environment,
// an engine with its own pool, request traffic with completion records, a
// simulated serial line with fault injection, and two engines joined back to
// back under a driven clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_set>
#include <vector>

#include "bcsp.h"

namespace bcsp::testing {

// Environment that counts what the engine does with it. Allocation failures
// can be injected; a lock taken twice by one thread is recorded, not deadlocked.
class RecordingEnvironment {
public:
    RecordingEnvironment();
    RecordingEnvironment(const RecordingEnvironment&) = delete;
    RecordingEnvironment& operator=(const RecordingEnvironment&) = delete;

    const BcspEnvironment* table() const { return &table_; }
    void setTimeMask(uint32_t mask) { table_.timeMask = mask; }

    size_t liveAllocations() const;
    uint64_t allocations = 0;
    uint64_t wakes = 0;
    uint64_t linkFailures = 0;
    int failAllocations = 0;  // the next n payload allocations return null
    bool lockMisused = false;
    std::vector<BcspPacket*> freedPackets;
    std::function<void()> onWake;

private:
    static void* Alloc(void* user, size_t size);
    static void Free(void* user, void* pointer);
    static void Lock(void* user);
    static void Unlock(void* user);
    static void Wake(void* user);
    static void LinkFailure(void* user);
    static void FreePacket(void* user, BcspPacket* packet);

    BcspEnvironment table_;
    mutable std::mutex allocMutex_;
    std::unordered_set<void*> live_;
    std::mutex lock_;
    std::thread::id owner_;
};

struct EngineOptions {
    BcspConfig config = *BcspDefaultConfig();
    int poolSize = 10;
    uint32_t timeMask = 0xFFFFFFFFu;
};

// An engine in its own state with a pool of descriptors that it owns.
class TestEngine {
public:
    explicit TestEngine(const EngineOptions& options = {});
    ~TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    _Uartlink* get() { return state_.get(); }
    _Uartlink& state() { return *state_; }
    RecordingEnvironment& env() { return env_; }
    const BcspConfig& config() const { return config_; }
    int poolSize() const { return static_cast<int>(packets_.size()); }
    int poolFree() const;  // descriptors on the free list

    BcspChannel Open(uint8_t channel, bool reliable, bool copy = false);
    void Shutdown();
    bool isShutDown() const { return shutDown_; }
    // Each descriptor reached the free-packet slot exactly once.
    bool AllPacketsFreedOnce() const;

private:
    RecordingEnvironment env_;
    BcspConfig config_;
    std::unique_ptr<_Uartlink> state_;
    std::vector<std::unique_ptr<BcspPacket>> packets_;
    bool shutDown_ = false;
};

class Traffic;

// A request with its bytes and what the engine reported for it.
struct Tracked {
    BcspRequest request{};
    Traffic* traffic = nullptr;
    BcspChannel channel{};
    int index = 0;  // order of submission among sends or buffers
    bool repost = false;
    uint16_t size = 0;  // buffer size for each post
    int posts = 0;      // times the engine accepted it
    int completions = 0;
    uint32_t status = ~0u;  // of the last completion
    std::vector<uint8_t> bytes;
};

// Sends and receive buffers whose completions are recorded. A buffer posted
// with `repost` is posted again after each delivery, as a host does; the
// bytes delivered on each channel are kept in arrival order.
class Traffic {
public:
    Tracked* Send(const BcspChannel& channel, std::vector<uint8_t> payload);
    Tracked* Post(const BcspChannel& channel, uint16_t size, bool repost = false);

    const std::vector<std::vector<uint8_t>>& received(uint8_t channel) const { return received_[channel & 0xF]; }
    const std::vector<uint32_t>& statuses(uint8_t channel) const { return statuses_[channel & 0xF]; }
    const std::deque<std::unique_ptr<Tracked>>& sends() const { return sends_; }
    const std::deque<std::unique_ptr<Tracked>>& buffers() const { return buffers_; }
    size_t SendsCompleted(uint32_t status) const;
    // Every post and send that the engine accepted completed exactly once.
    bool EveryRequestCompletedOnce() const;

    std::vector<int> completionOrder;              // send indices, in completion order
    std::function<void(Tracked&)> onSendComplete;  // e.g. to keep a stream going
    uint64_t bytesReceived = 0;
    bool keepReceived = true;  // false: count bytes only

private:
    static void OnSend(BcspRequest* request, uint32_t status, void* context);
    static void OnReceive(BcspRequest* request, uint32_t status, void* context);

    std::deque<std::unique_ptr<Tracked>> sends_;
    std::deque<std::unique_ptr<Tracked>> buffers_;
    std::vector<std::vector<uint8_t>> received_[16];
    std::vector<uint32_t> statuses_[16];
};

// What a line does to the frames (C0 ... C0) it carries.
struct Faults {
    double dropFrame = 0;       // lose a whole frame
    double duplicateFrame = 0;  // deliver a frame twice
    double truncateFrame = 0;   // lose the tail of a frame, its closing C0 included
    double flipBit = 0;         // per byte: flip one bit
    // The sender abandons a frame part-way and starts it again: a C0 and up
    // to all but the last byte of the frame go out before the whole frame.
    double abandonFrame = 0;
};

// One direction of a serial line: bytes leave one engine's transmit ring and
// arrive in the other's receive ring after their time on the wire.
class Line {
public:
    // baud 0: the line is not a limit (bytes arrive at once). The sender's
    // driver queues at most `queueLimit` bytes that have not left yet, as the
    // serial port's output queue does (1000 bytes in this system).
    Line(uint32_t baud, Faults faults, uint64_t seed, size_t queueLimit = 1000);
    size_t Room(uint64_t nowNanos) const;  // bytes the driver queue accepts now
    void Write(const uint8_t* data, size_t n, uint64_t nowNanos);
    // Bytes that have arrived by `nowNanos`, at most `room`.
    size_t Read(uint8_t* data, size_t room, uint64_t nowNanos);
    bool Idle() const { return wire_.empty() && frame_.empty(); }
    uint64_t NextArrival() const { return wire_.empty() ? UINT64_MAX : wire_.front().arrival; }
    uint64_t bytesCarried = 0;
    uint64_t framesCarried = 0;  // whole frames, each counted once
    uint64_t framesAbandoned = 0;

private:
    struct InFlight {
        uint8_t byte;
        uint64_t arrival;  // nanoseconds
    };
    void Transmit(const std::vector<uint8_t>& bytes, uint64_t now);
    void EndFrame(uint64_t now);

    uint64_t nanosPerByte_;  // 0: no line limit
    size_t queueLimit_;
    Faults faults_;
    std::mt19937_64 rng_;
    std::uniform_real_distribution<double> chance_{0.0, 1.0};
    std::vector<uint8_t> frame_;
    bool inFrame_ = false;
    uint64_t busyUntil_ = 0;
    std::deque<InFlight> wire_;
};

// Two engines back to back over two lines, with a driven millisecond clock.
class EnginePair {
public:
    EnginePair(const EngineOptions& a, const EngineOptions& b, uint32_t baud = 0, Faults faults = {}, uint64_t seed = 1,
               uint32_t startTime = 0);

    TestEngine& a() { return *a_; }
    TestEngine& b() { return *b_; }
    Traffic& trafficA() { return trafficA_; }  // requests on engine a
    Traffic& trafficB() { return trafficB_; }
    Line& lineAB() { return ab_; }
    Line& lineBA() { return ba_; }
    uint32_t now() const { return static_cast<uint32_t>(startTime_ + nanos_ / kNanosPerMs); }
    uint64_t elapsedNanos() const { return nanos_; }

    // Steps both engines and moves bytes until nothing more happens at this time.
    void Settle();
    // Runs the clock forward by `ms`, settling at every event (timer or arrival).
    void RunFor(uint32_t ms);
    // Runs until `done` or until `limitMs` have passed; returns done().
    bool RunUntil(const std::function<bool()>& done, uint32_t limitMs);
    bool LinkUp() { return BcspLinkEstablished(a_->get()) && BcspLinkEstablished(b_->get()); }

private:
    bool Move(TestEngine& from, Line& line, TestEngine& to);
    uint64_t NextEvent() const;

    Traffic trafficA_;  // outlive the engines, whose shutdown completes their requests
    Traffic trafficB_;
    std::unique_ptr<TestEngine> a_;
    std::unique_ptr<TestEngine> b_;
    Line ab_;
    Line ba_;
    static constexpr uint64_t kNanosPerMs = 1000000;
    uint32_t startTime_;
    uint64_t nanos_ = 0;  // always a whole number of milliseconds
    uint32_t nextA_ = 0;
    uint32_t nextB_ = 0;
};

// Deterministic payload: a 4-byte little-endian index followed by bytes drawn
// from `seed` and the index.
std::vector<uint8_t> Payload(uint32_t index, size_t size, uint64_t seed = 0);
uint32_t PayloadIndex(const std::vector<uint8_t>& payload);

}  // namespace bcsp::testing
