/*
 * Holds every transport supplied as a test parameter to the same interface rules. Each test gets a
 * fresh harness and a caller opened on its device; the caller issues control codes while the
 * harness plays the far end. Where transports may differ, the expected result comes from the
 * traits instead of being fixed in the test. Tests that move packets open the link first, and wait
 * for a marker or an event before reading, since injected data may take time to arrive.
 */
#include "transport_conformance.h"

#include <cstring>

namespace transport_conformance {
namespace btd = host_testing::btd;
using host_testing::BtdEvent;

namespace {

constexpr DWORD kWait = 10000;

// A zero wait only polls, but on an auto-reset event it also takes the signal, so a second call
// could answer differently.
bool IsSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// The length byte always matches the payload: code 0x0E with length 10 gives 12 bytes in all.
Bytes Event(BYTE code, BYTE length, BYTE fill) {
    Bytes e = {code, length};
    e.insert(e.end(), length, fill);
    return e;
}

}  // namespace

// A failed assertion here skips the test body but not TearDown, which therefore has to cope with a
// missing caller.
void TransportConformance::SetUp() {
    harness_ = GetParam().make();
    std::string why;
    ASSERT_TRUE(harness_->Start(&why)) << why;
    caller_ = std::make_unique<host_testing::TransportCaller>(harness_->device());
    ASSERT_TRUE(caller_->opened());
}

// The caller was built on the harness's device, so it goes before the harness stops.
void TransportConformance::TearDown() {
    caller_.reset();
    if (harness_) harness_->Stop();
    harness_.reset();
}

// A transport with a clock scale of 2 gets 20000 ms instead of 10000.
DWORD TransportConformance::Wait() const { return static_cast<DWORD>(kWait * harness_->traits().clock_scale); }

// The ACL packet is a marker sent last: once it can be read, the events before it are taken to be
// queued. Its header announces one data byte, 0x4D. A failed assertion returns only from this
// helper, and the calling test goes on.
void TransportConformance::InjectEventsAndSettle(const std::vector<Bytes>& events) {
    for (const Bytes& e : events) harness_->InjectEvent(e);
    harness_->InjectAcl({0x01, 0x20, 0x01, 0x00, 0x4D});
    ASSERT_TRUE(caller_->ReadAcl(Wait()).has_value()) << "the marker after the events";
}

// Presets the buffer and the returned size to values a driver would not normally leave, so that a
// test can see what was written. The buffer keeps its full size; callers trim it to the returned
// count themselves.
BOOL TransportConformance::ReadInto(DWORD code, DWORD size, Bytes* out, DWORD* returned) {
    out->assign(size, 0xCC);
    *returned = 0xFFFFFFFF;
    return caller_->Control(code, nullptr, 0, size ? out->data() : nullptr, size, returned);
}

// IOCTL_BTD_OPEN takes exactly the 200-byte record.
TEST_P(TransportConformance, OpenRecordMustBe200Bytes) {
    Bytes record = caller_->OpenRecord();
    // Backs the 201-byte try with real memory.
    record.push_back(0);
    DWORD returned;
    for (DWORD size : {199u, 201u, 0u}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(caller_->Control(btd::kOpen, record.data(), size, nullptr, 0, &returned));
    }
    // The right size comes last, which also shows that refused tries do not block a later open.
    EXPECT_TRUE(caller_->Control(btd::kOpen, record.data(), btd::kOpenRecordSize, nullptr, 0, &returned));
}

// Reads never wait: an empty queue and a buffer too small answer at once,
// and a packet that did not fit stays queued, with its event set.
TEST_P(TransportConformance, SingleReadResults) {
    ASSERT_TRUE(caller_->OpenLink());
    Bytes out;
    DWORD returned;
    SetLastError(0);
    EXPECT_EQ(ReadInto(btd::kReadEvent, 64, &out, &returned), traits().empty_read_succeeds ? TRUE : FALSE);
    if (traits().empty_read_succeeds) {
        EXPECT_EQ(returned, 0u);
    }

    Bytes event = Event(0x0E, 10, 0x5A);
    InjectEventsAndSettle({event});
    SetLastError(0);
    // One byte short: 11 bytes of room for a 12-byte event.
    BOOL small = ReadInto(btd::kReadEvent, static_cast<DWORD>(event.size() - 1), &out, &returned);
    EXPECT_EQ(small, traits().small_read_succeeds ? TRUE : FALSE);
    if (small) {
        EXPECT_EQ(returned, 0u);
    }
    // An error of 0 in the traits means the code is not checked.
    if (!small && traits().small_read_error) {
        EXPECT_EQ(GetLastError(), traits().small_read_error);
    }
    EXPECT_EQ(out[0], 0xCC) << "nothing is copied when the packet does not fit";
    EXPECT_TRUE(IsSet(caller_->event(BtdEvent::kHciEvent))) << "the packet is still queued";

    // Reading the same event in full proves that the short read removed nothing.
    ASSERT_TRUE(ReadInto(btd::kReadEvent, 64, &out, &returned));
    ASSERT_EQ(returned, event.size());
    out.resize(returned);
    EXPECT_EQ(out, event);

    SetLastError(0);
    EXPECT_FALSE(caller_->Control(btd::kReadEvent, nullptr, 0, out.data(), 64, nullptr));
    EXPECT_EQ(GetLastError(), traits().missing_actual_error);
}

// Two packets queued: a read leaves the event set, the last read leaves it
// unset.
TEST_P(TransportConformance, EventsAreSetAgainWhileDataRemains) {
    ASSERT_TRUE(caller_->OpenLink());
    // The different codes show that packets come out in the order they went in.
    InjectEventsAndSettle({Event(0x0F, 4, 1), Event(0x13, 5, 2)});
    HANDLE ready = caller_->event(BtdEvent::kHciEvent);
    Bytes out;
    DWORD returned;
    ASSERT_TRUE(ReadInto(btd::kReadEvent, 64, &out, &returned));
    EXPECT_EQ(out[0], 0x0F);
    EXPECT_TRUE(IsSet(ready));
    ASSERT_TRUE(ReadInto(btd::kReadEvent, 64, &out, &returned));
    EXPECT_EQ(out[0], 0x13);
    EXPECT_FALSE(IsSet(ready));
}

// A gathering read copies whole items while they fit: room for one and a
// half items gives exactly one, and the event is set again for the rest.
TEST_P(TransportConformance, GatheringReadsTakeWholeItems) {
    ASSERT_TRUE(caller_->OpenLink());
    const DWORD code = traits().gather_code;
    Bytes out;
    DWORD returned;
    EXPECT_EQ(ReadInto(code, 4096, &out, &returned), traits().empty_gather_succeeds ? TRUE : FALSE);

    DWORD item = harness_->QueueGatherItems(2);
    // The event to wait on has to belong to the queue that the gathering code reads.
    BtdEvent kind = code == btd::kReadSarSco ? BtdEvent::kScoBlock
                    : code == btd::kReadAcls ? BtdEvent::kAcl
                                             : BtdEvent::kHciEvent;
    ASSERT_EQ(WaitForSingleObject(caller_->event(kind), Wait()), WAIT_OBJECT_0);
    if (traits().reassembles_sco) {
        // A transport that reassembles SCO may refuse the plain read or return no bytes, but must
        // not hand out data there.
        EXPECT_FALSE(ReadInto(btd::kReadSco, 4096, &out, &returned) && returned > 0)
            << "received SCO only comes as blocks";
    }

    EXPECT_EQ(ReadInto(code, item - 1, &out, &returned), traits().empty_gather_succeeds ? TRUE : FALSE)
        << "nothing fits";
    if (traits().empty_gather_succeeds) {
        EXPECT_EQ(returned, 0u);
    }

    // With items of 100 bytes the buffer holds 150, and the read must return 100.
    ASSERT_TRUE(ReadInto(code, item + item / 2, &out, &returned));
    EXPECT_EQ(returned, item) << "one whole item, never a part of the next";
    // The second item may still be on its way; once queued it reads whole.
    ASSERT_EQ(WaitForSingleObject(caller_->event(kind), Wait()), WAIT_OBJECT_0);
    ASSERT_TRUE(ReadInto(code, 4096, &out, &returned));
    EXPECT_EQ(returned, item);
}

TEST_P(TransportConformance, CodesOutsideTheSetAreRefused) {
    DWORD returned;
    BYTE out[64];
    SetLastError(0);
    EXPECT_FALSE(caller_->Control(traits().unsupported_code, nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    SetLastError(0);
    // The first code depends on the transport; this one must be refused by all of them.
    EXPECT_FALSE(caller_->Control(0xA710003B, nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // FREE_BUFFER frees only what the driver handed out: never the caller's
    // own memory (the sanitizer build would catch it).
    BYTE mine[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SetLastError(0);
    BOOL freed = caller_->Control(btd::kFreeBuffer, mine, sizeof mine, nullptr, 0, &returned);
    if (traits().free_buffer_supported) {
        EXPECT_TRUE(freed);
    } else {
        EXPECT_FALSE(freed);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    }
    // Touches the buffer after the call, so memory that had been freed would show up here.
    EXPECT_EQ(mine[7], 8);
}

// Sends accept their kind's lengths and refuse one byte less or more.
TEST_P(TransportConformance, SendLengthLimits) {
    ASSERT_TRUE(caller_->OpenLink());
    for (const TransportTraits::Limit& limit : traits().limits) {
        SCOPED_TRACE(testing::Message() << std::hex << limit.code);
        struct Try {
            DWORD size;
            bool accepted;
        };
        // Limits of 4 and 10 give tries of 4 and 10, accepted, and 11 and 3, refused. A minimum of
        // 0 gets no lower try, because the unsigned size would wrap.
        std::vector<Try> tries = {{limit.min, true}, {limit.max, true}, {limit.max + 1, false}};
        if (limit.min > 0) tries.push_back({limit.min - 1, false});
        for (const Try& t : tries) {
            SCOPED_TRACE(t.size);
            Bytes packet(t.size, 0x01);
            if (t.size >= 4 && limit.code == btd::kSendSarSco) packet[2] = packet[3] = 0;
            SetLastError(0);
            DWORD returned;
            // An empty packet goes with a null pointer. BTD_IOControl lets that pair through its
            // parameter check, so the answer comes from the send path.
            BOOL ok = caller_->Control(limit.code, t.size ? packet.data() : nullptr, t.size, nullptr, 0, &returned);
            EXPECT_EQ(ok, t.accepted ? TRUE : FALSE);
            if (!ok && limit.error) {
                EXPECT_EQ(GetLastError(), limit.error);
            }
        }
    }
}

// A send reaches the far end as it was given (a copy: the caller's buffer
// is free at once).
TEST_P(TransportConformance, SendsArriveUnchanged) {
    ASSERT_TRUE(caller_->OpenLink());
    Bytes command = {0x03, 0x0C, 0x00};
    // The length field 05 00 is little-endian and covers the five letters.
    Bytes acl = {0x2A, 0x20, 0x05, 0x00, 'h', 'e', 'l', 'l', 'o'};
    Bytes scratch = command;
    ASSERT_TRUE(caller_->SendCommand(scratch));
    // Overwrites the sent buffer at once: a driver that kept the pointer instead of a copy could
    // deliver 0xEE bytes, and the comparison with the untouched command would fail.
    std::memset(scratch.data(), 0xEE, scratch.size());
    ASSERT_TRUE(caller_->SendAcl(acl));
    // Each kind is fetched by its own code, so the order between the command and the ACL packet is
    // not tested.
    EXPECT_EQ(harness_->TakeSent(btd::kSendCommand, kWait), command);
    EXPECT_EQ(harness_->TakeSent(btd::kSendAcl, kWait), acl);
}

}  // namespace transport_conformance
