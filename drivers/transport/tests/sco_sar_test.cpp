// The SCO segmentation and reassembly thread against a fake owner:
// fragmentation, reassembly, the control messages and the thread's life.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "btd_interface.h"
#include "host_testing/device.h"
#include "sco_sar.h"

namespace {

using Bytes = std::vector<BYTE>;

// Records what ScoSar sends and delivers; Send and Deliver can each be held
// at a gate.
class FakePath : public ScoPath {
public:
    // Both gates are manual-reset and start open, so calls pass freely until a test holds one, and
    // a release lets through whatever is waiting as well as later calls.
    FakePath()
        : gate_(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
          deliver_gate_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
    ~FakePath() {
        CloseHandle(gate_);
        CloseHandle(deliver_gate_);
    }
    DWORD Deliver(const BYTE* block, DWORD length) override {
        // Counted before the gate, so a test can tell that a call is inside and blocked. The lock
        // is taken after the gate; holding it while waiting would block PacketCount too.
        ++delivers_entered;
        WaitForSingleObject(deliver_gate_, INFINITE);
        std::lock_guard<std::mutex> guard(lock_);
        blocks.emplace_back(block, block + length);
        return 0;
    }
    DWORD Send(const BYTE* packet, DWORD length) override {
        ++sends_entered;
        WaitForSingleObject(gate_, INFINITE);
        std::lock_guard<std::mutex> guard(lock_);
        packets.emplace_back(packet, packet + length);
        return 0;
    }
    size_t PacketCount() {
        std::lock_guard<std::mutex> guard(lock_);
        return packets.size();
    }
    void Hold() { ResetEvent(gate_); }
    void Release() { SetEvent(gate_); }
    void HoldDeliveries() { ResetEvent(deliver_gate_); }
    void ReleaseDeliveries() { SetEvent(deliver_gate_); }

    // The tests index these vectors without the lock, so they do it at points where no further
    // call is expected to append: after a Stop or a join, or once the awaited count is there.
    std::vector<Bytes> blocks, packets;
    std::atomic<int> sends_entered{0};
    std::atomic<int> delivers_entered{0};

private:
    std::mutex lock_;
    HANDLE gate_;
    HANDLE deliver_gate_;
};

// Builds a block as Post takes it: two bytes of handle and two of data length, both low byte
// first, then the data. The data steps by 3 from 1 and wraps at 256, so a fragment taken from the
// wrong offset does not match: offset 0 holds 1, offset 60 holds 181.
Bytes Block(WORD handle, DWORD data) {
    Bytes b = {static_cast<BYTE>(handle), static_cast<BYTE>(handle >> 8), static_cast<BYTE>(data),
               static_cast<BYTE>(data >> 8)};
    for (DWORD i = 0; i < data; ++i) b.push_back(static_cast<BYTE>(i * 3 + 1));
    return b;
}

// Builds a single SCO packet: a two-byte handle, low byte first, a one-byte payload length, then
// bytes counting up from the seed. The seed marks which packet a byte in a joined block came from.
Bytes ScoPacket(WORD handle, BYTE payload, BYTE seed) {
    Bytes p = {static_cast<BYTE>(handle), static_cast<BYTE>(handle >> 8), payload};
    for (BYTE i = 0; i < payload; ++i) p.push_back(static_cast<BYTE>(seed + i));
    return p;
}

TEST(UartlinkScoSar, BlocksAreCutIntoFragments) {
    struct Case {
        BYTE fragment;
        DWORD data;
        std::vector<DWORD> payloads;
    } const kCases[] = {
        {60, 480, std::vector<DWORD>(8, 60)},
        {120, 480, std::vector<DWORD>(4, 120)},
        {60, 100, {60, 40}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int(c.fragment) << " " << c.data);
        // The owner is declared before the SAR that keeps working through its address, so it is
        // destroyed after it. The other tests follow the same order for their first owner.
        FakePath owner;
        ScoSar sar;
        ASSERT_EQ(sar.Create(BTD_SCO_BLOCK_MAX, c.fragment, &owner), 0u);
        Bytes block = Block(0x0123, c.data);
        ASSERT_EQ(sar.Post(block.data(), static_cast<DWORD>(block.size())), 0u);
        ASSERT_TRUE(host_testing::WaitUntil([&] { return owner.PacketCount() == c.payloads.size(); }));
        // Ends the sending thread before the packets are read without the lock.
        sar.Stop();
        // Skips the 4-byte block header. The offset then advances by payload sizes alone, because
        // the 3-byte header of each packet is not part of the block's data.
        size_t offset = 4;
        for (size_t i = 0; i < c.payloads.size(); ++i) {
            const Bytes& p = owner.packets[i];
            ASSERT_EQ(p.size(), c.payloads[i] + 3);
            EXPECT_EQ(p[0], 0x23);
            EXPECT_EQ(p[1], 0x01);
            EXPECT_EQ(p[2], c.payloads[i]);
            EXPECT_TRUE(std::equal(p.begin() + 3, p.end(), block.begin() + static_cast<std::ptrdiff_t>(offset)));
            offset += c.payloads[i];
        }
    }
}

TEST(UartlinkScoSar, PacketsAreJoinedIntoBlocks) {
    struct Case {
        BYTE payload;
        int delivered_on;  // the packet whose arrival delivers the first block
        DWORD data;
    } const kCases[] = {{60, 35, 2040}, {48, 43, 2016}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.payload));
        FakePath owner;
        ScoSar sar;
        ASSERT_EQ(sar.Create(BTD_SCO_BLOCK_MAX, 60, &owner), 0u);
        for (int i = 1; i <= c.delivered_on; ++i) {
            // Later packets carry another handle, so the check below can tell whose handle the
            // block header took.
            Bytes packet = ScoPacket(i == 1 ? 0x0042 : 0x0099, c.payload, static_cast<BYTE>(i));
            ASSERT_EQ(sar.Reassemble(packet.data(), static_cast<DWORD>(packet.size())), 0u);
            EXPECT_EQ(owner.blocks.size(), i == c.delivered_on ? 1u : 0u);
        }
        const Bytes& block = owner.blocks[0];
        ASSERT_EQ(block.size(), c.data + 4);
        EXPECT_EQ(block[0] | (block[1] << 8), 0x0042) << "the handle of the block's first packet";
        EXPECT_EQ(block[2] | (block[3] << 8), static_cast<int>(c.data));
        EXPECT_EQ(block[4], 1);
        EXPECT_EQ(block[4 + c.payload], 2);
    }
}

TEST(UartlinkScoSar, MalformedAndPatternPacketsAreDropped) {
    FakePath owner;
    ScoSar sar;
    EXPECT_EQ(sar.Reassemble(nullptr, 0), static_cast<DWORD>(SCOSAR_E_NO_BLOCK)) << "before Create";
    ASSERT_EQ(sar.Create(BTD_SCO_BLOCK_MAX, 60, &owner), 0u);
    Bytes pattern = {0x01, 0x00, 12, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD};
    Bytes short_pattern = {0x01, 0x00, 4, 0xAA, 0xBB, 0xCC, 0xDD};  // under 12 bytes: audio
    // The header promises 50 bytes but 3 follow.
    Bytes lying = {0x01, 0x00, 50, 1, 2, 3};
    Bytes huge = ScoPacket(1, 0, 0);
    // One byte more than a block's 2040 data bytes. A one-byte length field cannot express 2041,
    // so the header just says 255.
    huge.resize(3 + 2041, 7);
    huge[2] = 0xFF;
    for (const Bytes* p : {&pattern, &lying, &huge}) sar.Reassemble(p->data(), static_cast<DWORD>(p->size()));
    // Two bytes are less than the 3-byte packet header.
    sar.Reassemble(pattern.data(), 2);
    sar.Reassemble(short_pattern.data(), static_cast<DWORD>(short_pattern.size()));
    // Fill the block: only the short-pattern packet went in before.
    for (int i = 0; i < 40; ++i) {
        Bytes packet = ScoPacket(1, 60, static_cast<BYTE>(i));
        sar.Reassemble(packet.data(), static_cast<DWORD>(packet.size()));
    }
    ASSERT_FALSE(owner.blocks.empty());
    // After the 4 short-pattern bytes, 33 packets bring the block to 1984, and a 34th would reach
    // 2044, over the 2040 limit. Had the 12-byte pattern been joined as well, the total would be
    // 1996.
    EXPECT_EQ(owner.blocks[0][2] | (owner.blocks[0][3] << 8), 4 + 33 * 60);
}

// The transport's receive thread keeps reassembling until its port stops,
// which is after the SAR has stopped: a Stop must not free the block under
// a packet being joined.
TEST(UartlinkScoSar, StopWaitsForAReassemblyInProgress) {
    FakePath owner;
    ScoSar sar;
    ASSERT_EQ(sar.Create(BTD_SCO_BLOCK_MAX, 60, &owner), 0u);
    owner.HoldDeliveries();
    // Starts at a value other than success, so the 0 expected at the end must come from
    // Reassemble.
    std::atomic<DWORD> last_result{0xFFFFFFFF};
    std::thread receiver([&] {
        // The 35th 60-byte packet overflows the block: the full block is
        // delivered (held at the gate), then the packet starts the next one.
        for (int i = 1; i <= 35; ++i) {
            Bytes packet = ScoPacket(1, 60, static_cast<BYTE>(i));
            last_result = sar.Reassemble(packet.data(), static_cast<DWORD>(packet.size()));
        }
    });
    // Stop has to be called while the receiver is inside Reassemble, otherwise the test would
    // prove nothing. The result is kept for later instead of asserted here, because returning with
    // a joinable std::thread terminates the process.
    bool delivering = host_testing::WaitUntil([&] { return owner.delivers_entered == 1; });
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        sar.Stop();
        stopped = true;
    });
    // Only a wrong Stop returns here; the bound just gives it the chance.
    bool stopped_early = host_testing::WaitUntil([&] { return stopped.load(); }, std::chrono::milliseconds(100));
    // The gate must open before the joins: the receiver is blocked in Deliver, and Stop in turn
    // waits for the receiver's packet.
    owner.ReleaseDeliveries();
    receiver.join();
    stopper.join();
    EXPECT_TRUE(delivering);
    EXPECT_FALSE(stopped_early) << "Stop waits for the packet being joined";
    EXPECT_EQ(last_result.load(), 0u) << "the packet went into a block that was still there";
    EXPECT_EQ(owner.blocks.size(), 1u);
    Bytes packet = ScoPacket(1, 60, 1);
    EXPECT_EQ(sar.Reassemble(packet.data(), static_cast<DWORD>(packet.size())), static_cast<DWORD>(SCOSAR_E_NO_BLOCK))
        << "after the stop";
}

TEST(UartlinkScoSar, ControlMessagesTuneTheThread) {
    FakePath owner;
    ScoSar sar;
    ASSERT_EQ(sar.Create(BTD_SCO_BLOCK_MAX, 60, &owner), 0u);
    MSG msg;
    // Windows creates a thread's message queue on first use, and a reply posted before then would
    // fail.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
    // Asks the SAR thread for its state by sending this thread's id, then waits for the reply,
    // which brings the pacing in wParam and the state in lParam. Posted messages are handled in
    // order, so the answer also shows that control messages posted earlier have taken effect.
    auto state = [&](WPARAM* pacing) {
        EXPECT_TRUE(PostThreadMessageW(sar.ThreadId(), WM_SCOSAR_CONTROL, GetCurrentThreadId(), SCOSAR_FLAG_QUERY));
        // Other input can wake the wait too, so it loops until a state message is actually there.
        for (;;) {
            EXPECT_NE(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT), WAIT_TIMEOUT);
            if (PeekMessageW(&msg, nullptr, WM_SCOSAR_STATE, WM_SCOSAR_STATE, PM_REMOVE)) break;
        }
        *pacing = msg.wParam;
        return msg.lParam;
    };
    WPARAM pacing = 0;
    EXPECT_EQ(state(&pacing), SCOSAR_STATE_NORMAL + SCOSAR_STATE_RXPACE);
    EXPECT_EQ(pacing, static_cast<WPARAM>(SCOSAR_PACING_60));

    // With the RXPACE flag, wParam carries the new pacing value, which the query then reads back
    // as 5000.
    PostThreadMessageW(sar.ThreadId(), WM_SCOSAR_CONTROL, 5000, SCOSAR_FLAG_HIGHEST | SCOSAR_FLAG_RXPACE);
    EXPECT_EQ(state(&pacing), SCOSAR_STATE_HIGHEST + SCOSAR_STATE_RXPACE);
    EXPECT_EQ(pacing, 5000u);
    // NORMAL and HIGHEST together select time-critical priority. RXPACE is left out, and the state
    // no longer includes it.
    PostThreadMessageW(sar.ThreadId(), WM_SCOSAR_CONTROL, 0, SCOSAR_FLAG_NORMAL | SCOSAR_FLAG_HIGHEST);
    EXPECT_EQ(state(&pacing), SCOSAR_STATE_TIME_CRITICAL);

    // A fill fragment before every block, and no pacing.
    PostThreadMessageW(sar.ThreadId(), WM_SCOSAR_CONTROL, 0, SCOSAR_FLAG_FILL);
    Bytes block = Block(0x0007, 100);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(sar.Post(block.data(), static_cast<DWORD>(block.size())), 0u);
    // Each 100-byte block gives a fill packet plus fragments of 60 and 40, so two blocks make six
    // packets, with the fills at indexes 0 and 3.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return owner.PacketCount() == 6; }));
    for (size_t first : {0u, 3u}) {
        const Bytes& fill = owner.packets[first];
        ASSERT_EQ(fill.size(), 63u);
        EXPECT_EQ(fill[0], 0x07);
        EXPECT_EQ(fill[2], 60);
        EXPECT_TRUE(std::all_of(fill.begin() + 3, fill.end(), [](BYTE b) { return b == SCOSAR_FILL_BYTE; }));
    }
    // A query disarms the fill fragment.
    state(&pacing);
    ASSERT_EQ(sar.Post(block.data(), static_cast<DWORD>(block.size())), 0u);
    // Six packets from before plus the two data fragments; a fill would have made nine.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return owner.PacketCount() == 8; }));
    // Block starts its data with 1, so index 3, just past the packet header, tells data from fill.
    EXPECT_EQ(owner.packets[6][3], 1) << "data, not fill";
}

TEST(UartlinkScoSar, PostWaitsForAFreeBufferAndIsRefusedWhenNotRunning) {
    FakePath owner;
    ScoSar sar;
    Bytes block = Block(1, 60);
    EXPECT_EQ(sar.Post(block.data(), static_cast<DWORD>(block.size())), static_cast<DWORD>(SCOSAR_E_NOT_RUNNING));
    ASSERT_EQ(sar.Create(BTD_SCO_BLOCK_MAX, 60, &owner), 0u);
    // With the gate closed, the first block stays in its buffer while its send is stuck, and the
    // second takes the other buffer. A third Post then has nowhere to go until Release.
    owner.Hold();
    ASSERT_EQ(sar.Post(block.data(), static_cast<DWORD>(block.size())), 0u);
    ASSERT_EQ(sar.Post(block.data(), static_cast<DWORD>(block.size())), 0u);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return owner.sends_entered == 1; }));
    // The thread function is a captureless lambda, as CreateThread needs a plain function pointer,
    // so its arguments travel through this pair. The pair must stay alive until the poster has
    // ended, hence the wait below.
    std::pair<ScoSar*, Bytes*> args(&sar, &block);
    HANDLE poster = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* a = static_cast<std::pair<ScoSar*, Bytes*>*>(p);
            return a->first->Post(a->second->data(), static_cast<DWORD>(a->second->size()));
        },
        &args, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(poster, 50), WAIT_TIMEOUT) << "both buffers are busy";
    owner.Release();
    EXPECT_EQ(WaitForSingleObject(poster, 10000), WAIT_OBJECT_0);
    CloseHandle(poster);

    // A second Create replaces the thread and publishes its id.
    DWORD first = sar.ThreadId();
    FakePath other;
    ASSERT_EQ(sar.Create(BTD_SCO_BLOCK_MAX, 120, &other), 0u);
    EXPECT_NE(sar.ThreadId(), first);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\Audio", 0, 0, &key),
              ERROR_SUCCESS);
    DWORD id = 0, size = sizeof id, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"ScoSarThreadId", nullptr, &type, reinterpret_cast<BYTE*>(&id), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(id, sar.ThreadId());
    // The second owner was declared after the SAR and is destroyed before it, so the thread that
    // sends to it has to end here.
    sar.Stop();
    EXPECT_EQ(sar.Post(block.data(), static_cast<DWORD>(block.size())), static_cast<DWORD>(SCOSAR_E_NOT_RUNNING));
}

TEST(UartlinkScoSar, StopDuringAPacedBlockJoinsTheThread) {
    FakePath owner;
    ScoSar sar;
    ASSERT_EQ(sar.Create(BTD_SCO_BLOCK_MAX, 60, &owner), 0u);
    Bytes block = Block(1, 2040);
    ASSERT_EQ(sar.Post(block.data(), static_cast<DWORD>(block.size())), 0u);
    ASSERT_EQ(sar.Post(block.data(), static_cast<DWORD>(block.size())), 0u);
    // Waiting for two packets makes sure that Stop arrives in the middle of a block rather than
    // before any sending.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return owner.PacketCount() >= 2; }));
    sar.Stop();  // the buffers go only after the thread has ended
    size_t sent = owner.PacketCount();
    // Each block of 2040 bytes is 34 fragments of 60, so both together would have made 68.
    EXPECT_LT(sent, 68u) << "the rest of the blocks is dropped";
}

}  // namespace
