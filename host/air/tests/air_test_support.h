// Test doubles for the air: a stack stand-in that records what reaches it,
// a private rendezvous folder per test, and two handhelds in one process.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <host_testing/air_bytes.h>
#include <host_testing/air_settings.h>

#include "air/tcp_air.h"
#include "corvex.h"

namespace air_test {

using host::air::Bytes;

// What reached a listener.
struct Event {
    bool lost = false;
    DWORD service = 0;
    DWORD primitive = 0;
    BYTE channel = 0;
    BOOL accept = FALSE;
    WORD frameSize = 0;
    std::array<BYTE, 6> lines{};  // DTR, DSR, RTS, CTS, RI, DCD of a control-parameter primitive
    Bytes data;
};

// Records primitives and link loss; the test waits for them (bounded).
class Recorder final : public corvex::RfcLinkListener {
public:
    void OnPrimitive(std::unique_ptr<CRfcCommand> p) override;
    void OnLinkLost() override;

    // Waits for the next event that `match` accepts, skipping none; false on time-out.
    bool Next(Event* event, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits for an event of this service (earlier others are dropped).
    bool WaitFor(DWORD service, Event* event = nullptr, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool WaitLost(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Collects channel data until `size` bytes are in.
    Bytes ReadData(size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    size_t Pending();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Event> events_;
};

// The stack of one test handheld: accepts every incoming link with a
// recorder and answers SDP with its one record.
class FakeHost final : public corvex::AirHost {
public:
    explicit FakeHost(corvex::AirDevice local) : local_(std::move(local)) {}
    corvex::AirDevice LocalDevice() override { return local_; }
    void AnswerSdp(const CSdpService& request, corvex::SdpAnswer* answer) override;
    std::shared_ptr<corvex::RfcLinkListener> AcceptRfcLink(const CBdAddress& from,
                                                           std::shared_ptr<corvex::RfcLinkEnd> toPeer) override;

    // The n-th accepted link (waits for it).
    bool Accepted(size_t n, std::shared_ptr<Recorder>* recorder, std::shared_ptr<corvex::RfcLinkEnd>* end,
                  CBdAddress* from = nullptr);
    bool refuseLinks = false;
    WORD sdpRecordHandle = 0x1234;
    // With records, a service search with attributes finds those whose
    // class ID list holds every UUID of the request's pattern (set before
    // the handheld is asked).
    std::vector<std::shared_ptr<CSdpService>> records;

private:
    corvex::AirDevice local_;
    std::mutex mutex_;
    std::condition_variable cv_;
    struct Incoming {
        CBdAddress from;
        std::shared_ptr<Recorder> recorder;
        std::shared_ptr<corvex::RfcLinkEnd> end;
    };
    std::vector<Incoming> incoming_;
};

// A private rendezvous folder, removed afterwards.
using host_testing::TempFolder;

corvex::AirDevice Device(DWORD lap, const char16_t* name);

// One test handheld: its host and its air.
struct Handheld {
    Handheld(const TempFolder& folder, DWORD lap, const char16_t* name,
             std::function<void(host::air::AirSettings&)> tweak = nullptr);
    ~Handheld();
    void Stop() { air.reset(); }
    FakeHost host;
    std::shared_ptr<host::air::MemoryKeyStore> keys = std::make_shared<host::air::MemoryKeyStore>();
    std::unique_ptr<host::air::TcpAir> air;
};

// Two handhelds sharing one rendezvous.
class AirPairTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::unique_ptr<Handheld> a = std::make_unique<Handheld>(folder, 0x00A001, u"Alpha");
    std::unique_ptr<Handheld> b = std::make_unique<Handheld>(folder, 0x00B002, u"Bravo");
    CBdAddress A() const { return a->host.LocalDevice().address; }
    CBdAddress B() const { return b->host.LocalDevice().address; }

    // A opens a link to B and a channel on it, which B accepts: A's recorder
    // and end, B's recorder and end.
    struct OpenChannel {
        std::shared_ptr<Recorder> client;
        std::shared_ptr<corvex::RfcLinkEnd> clientEnd;
        std::shared_ptr<Recorder> server;
        std::shared_ptr<corvex::RfcLinkEnd> serverEnd;
    };
    OpenChannel Connect(BYTE channel);
    // `from` opens a link to `to` and asks for `channel` on it.
    std::shared_ptr<corvex::RfcLinkEnd> Dial(Handheld& from, const CBdAddress& to, BYTE channel,
                                             std::shared_ptr<Recorder>* client);
};

using host_testing::Pattern;
void SendData(corvex::RfcLinkEnd& end, BYTE channel, const Bytes& data);

}  // namespace air_test
