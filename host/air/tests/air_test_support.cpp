/*
 * Plays both stacks of an RFCOMM link in one process, so that a test can drive one side and watch
 * the other. Callbacks from the air become Event values in a Recorder's queue, and the test takes
 * them out with bounded waits. FakeHost gives each link it accepts a Recorder of its own and keeps
 * it beside the link end, where the test finds both by index. Reading consumes events, so a test
 * must wait for them in the order they arrive.
 */
#include "air_test_support.h"

#include <algorithm>

#include "air/configured_air.h"

#include <cstdlib>

namespace air_test {
namespace {

// These tests play the tool: a stack here starts on the air its settings
// enable.
[[maybe_unused]] const bool kAirInstalled = (host::air::InstallConfiguredAir(), true);

}  // namespace

// Copies the fields, data bytes included, because the command is freed with the parameter. The
// copy is made before the lock is taken, so the mutex covers only the push.
void Recorder::OnPrimitive(std::unique_ptr<CRfcCommand> p) {
    Event event;
    event.service = p->GetServiceType();
    event.primitive = p->GetPrimitive();
    event.channel = p->GetChannel();
    event.accept = p->GetAccept();
    event.frameSize = p->GetFrameSize();
    event.lines = {static_cast<BYTE>(p->GetDtr() != 0), static_cast<BYTE>(p->GetDsr() != 0),
                   static_cast<BYTE>(p->GetRts() != 0), static_cast<BYTE>(p->GetCts() != 0),
                   static_cast<BYTE>(p->GetRi() != 0),  static_cast<BYTE>(p->GetDcd() != 0)};
    if (p->HasField(RFC_FIELD_DATA)) {
        auto* data = static_cast<CRfcData*>(p.get());
        event.data.assign(data->GetData(), data->GetData() + data->GetLength());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    cv_.notify_all();
}

void Recorder::OnLinkLost() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(Event{true});
    cv_.notify_all();
}

// Takes the oldest event, whatever its kind. The predicate also covers an event queued before the
// wait began; on time-out the target is left as it was.
bool Recorder::Next(Event* event, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [&] { return !events_.empty(); })) return false;
    *event = std::move(events_.front());
    events_.pop_front();
    return true;
}

bool Recorder::WaitFor(DWORD service, Event* event, std::chrono::milliseconds timeout) {
    // One deadline spans the whole loop, so a stream of other events can't stretch the wait beyond
    // the time-out.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    Event e;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast drops fractions: with 0.4 ms left the count is 0 and the wait ends, even if an
        // event is queued.
        if (left.count() <= 0 || !Next(&e, left)) return false;
        // A loss event has service 0, so lost is tested before the services are compared.
        if (!e.lost && e.service == service) {
            if (event) *event = std::move(e);
            return true;
        }
    }
}

bool Recorder::WaitLost(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    Event e;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Next(&e, left)) return false;
        if (e.lost) return true;
    }
}

// Adds whole events, so the result may be longer than size: asked for 600 with two events of 500
// bytes, it returns 1000. On time-out it returns what came so far, and a lost link doesn't end the
// wait early.
Bytes Recorder::ReadData(size_t size, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes data;
    Event e;
    while (data.size() < size) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Next(&e, left)) break;
        if (!e.lost && e.service == RFC_SERVICE_DATA) data.insert(data.end(), e.data.begin(), e.data.end());
    }
    return data;
}

size_t Recorder::Pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}

namespace {

std::vector<CUuid> ClassIds(const CSdpService& service) {
    std::vector<CUuid> uuids;
    CSdpServiceClassIDList* list = service.GetServiceClassIDList();
    CSdpDataElementSequence* sequence = list != nullptr ? list->GetSequence() : nullptr;
    if (sequence == nullptr) return uuids;
    for (auto* node = sequence->GetSequence().GetHead(); node != nullptr; node = node->next)
        if (node->value->GetType() == SDP_TYPE_UUID)
            uuids.push_back(static_cast<CSdpDataElementUuid*>(node->value)->GetUuid());
    return uuids;
}

}  // namespace

void FakeHost::AnswerSdp(const CSdpService& request, corvex::SdpAnswer* answer) {
    answer->result = 0;
    if (!records.empty() && request.GetSearchType() == SDP_SEARCH_SERVICE_ATTRIBUTES) {
        std::vector<CUuid> pattern = ClassIds(request);
        for (const auto& record : records) {
            std::vector<CUuid> held = ClassIds(*record);
            // An empty pattern matches each record, since all_of is true for an empty range. With
            // no match the answer has result 0 and no services.
            bool all = std::all_of(pattern.begin(), pattern.end(), [&](const CUuid& uuid) {
                return std::find(held.begin(), held.end(), uuid) != held.end();
            });
            if (all) answer->services.emplace_back(record->Clone());
        }
        return;
    }
    auto record = std::make_unique<CSdpService>();
    record->SetSearchType(request.GetSearchType());
    record->SetRecordHandle(sdpRecordHandle);
    answer->services.push_back(std::move(record));
}

std::shared_ptr<corvex::RfcLinkListener> FakeHost::AcceptRfcLink(const CBdAddress& from,
                                                                 std::shared_ptr<corvex::RfcLinkEnd> toPeer) {
    if (refuseLinks) return nullptr;
    // The same recorder goes to the air as listener and into incoming_, so the test reads just
    // what this link delivers.
    auto recorder = std::make_shared<Recorder>();
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.push_back({from, recorder, std::move(toPeer)});
    cv_.notify_all();
    return recorder;
}

// n counts from 0 in order of acceptance. Entries stay in incoming_, so asking twice for the same
// n gives the same link.
bool FakeHost::Accepted(size_t n, std::shared_ptr<Recorder>* recorder, std::shared_ptr<corvex::RfcLinkEnd>* end,
                        CBdAddress* from) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::seconds(5), [&] { return incoming_.size() > n; })) return false;
    *recorder = incoming_[n].recorder;
    *end = incoming_[n].end;
    if (from) *from = incoming_[n].from;
    return true;
}

corvex::AirDevice Device(DWORD lap, const char16_t* name) {
    corvex::AirDevice device;
    device.address = CBdAddress(lap, 0x48, 0x00AE);
    device.name = name;
    device.classOfDevice = 0x100114;
    return device;
}

Handheld::Handheld(const TempFolder& folder, DWORD lap, const char16_t* name,
                   std::function<void(host::air::AirSettings&)> tweak)
    : host(Device(lap, name)) {
    host::air::AirSettings settings;
    settings.enabled = true;
    settings.local = host.LocalDevice();
    settings.rendezvous = folder.path();
    if (tweak) tweak(settings);
    std::string error;
    air = host::air::TcpAir::Start(&host, settings, keys, &error);
    EXPECT_TRUE(air) << error;
}

// Start was given a pointer to host, so the air goes first, while host still exists. After Stop
// this does nothing.
Handheld::~Handheld() { air.reset(); }

// Plays both sides in turn on the calling thread. An early return leaves the remaining pointers
// null, because EXPECT only records a failure.
AirPairTest::OpenChannel AirPairTest::Connect(BYTE channel) {
    OpenChannel open;
    b->air->SetServerChannels({channel});
    open.client = std::make_shared<Recorder>();
    open.clientEnd = a->air->OpenRfcLink(B(), open.client);
    EXPECT_TRUE(open.clientEnd);
    if (!open.clientEnd) return open;
    open.clientEnd->Send(std::make_unique<CRfcParameterNegotiationRequest>(channel, 512, TRUE, 7));
    open.clientEnd->Send(std::make_unique<CRfcEstablishmentRequest>(channel));
    // Index 0 is the first link B accepted in this test, so call Connect before another link to B
    // is made.
    EXPECT_TRUE(b->host.Accepted(0, &open.server, &open.serverEnd));
    if (!open.server) return open;
    Event event;
    // Negotiation must be awaited before establishment: WaitFor throws away earlier events, so the
    // other order would lose it.
    EXPECT_TRUE(open.server->WaitFor(RFC_SERVICE_PARAMETER_NEGOTIATION, &event));
    open.serverEnd->Send(std::make_unique<CRfcParameterNegotiationResponse>(channel, 512, TRUE, TRUE, 7));
    EXPECT_TRUE(open.server->WaitFor(RFC_SERVICE_ESTABLISHMENT, &event));
    EXPECT_EQ(event.primitive, DWORD(RFC_PRIMITIVE_REQUEST));
    EXPECT_EQ(event.channel, channel);
    open.serverEnd->Send(std::make_unique<CRfcEstablishmentResponse>(channel, TRUE));
    EXPECT_TRUE(open.client->WaitFor(RFC_SERVICE_ESTABLISHMENT, &event));
    EXPECT_TRUE(event.accept);
    return open;
}

std::shared_ptr<corvex::RfcLinkEnd> AirPairTest::Dial(Handheld& from, const CBdAddress& to, BYTE channel,
                                                      std::shared_ptr<Recorder>* client) {
    *client = std::make_shared<Recorder>();
    auto end = from.air->OpenRfcLink(to, *client);
    if (end) end->Send(std::make_unique<CRfcEstablishmentRequest>(channel));
    return end;
}

void SendData(corvex::RfcLinkEnd& end, BYTE channel, const Bytes& data) {
    // Pieces of 500 stay under the frame size of 512 that Connect negotiates: 1200 bytes go out as
    // 500, 500 and 200. Empty data sends nothing.
    for (size_t at = 0; at < data.size(); at += 500) {
        WORD n = static_cast<WORD>(std::min<size_t>(500, data.size() - at));
        end.Send(std::make_unique<CRfcDataRequest>(channel, n, data.data() + at));
    }
}

}  // namespace air_test
