/*
 * Simulates the radio in memory: scripted devices stand in for remote ones, and the handheld can
 * also link to itself. A link is a pair of ends sharing one state; what is sent or dropped at one
 * end is posted to the air's single thread and reaches the listener of the other. Device state is
 * guarded by the air's mutex and each link by its own. The air's mutex may be held while a link's
 * is taken, but not the reverse, so listeners are called with no link lock held. Requests from the
 * handheld are answered by the device's Handle, while the Remote methods act from the device's
 * side.
 */
#include "loopback_air.h"

#include <algorithm>
#include <set>

#include "corvex.h"
#include "rfc_service.h"
#include "sdp_database.h"

namespace corvex {
namespace {

ULONGLONG Key(const CBdAddress& address) {
    return (static_cast<ULONGLONG>(address.GetNap()) << 32) | (address.GetUap() << 24) | address.GetLap();
}

// What a device collected for one channel, taken out.
template <typename T>
std::vector<T> TakeFrom(std::map<BYTE, std::vector<T>>& collected, BYTE channel) {
    // The swap leaves an empty list behind, so each item is handed out once. Looking up with find
    // keeps a question about an unused channel from adding an entry.
    std::vector<T> taken;
    if (auto it = collected.find(channel); it != collected.end()) taken.swap(it->second);
    return taken;
}

// The two ends of one link share this: who listens at each end, and
// whether the link still stands.
struct LinkState {
    // Guards both listeners and the closed flag. The listeners are weak, so a link keeps neither
    // side alive and a delivery to one that is gone is dropped.
    std::mutex mutex;
    std::weak_ptr<RfcLinkListener> listeners[2];
    bool closed = false;
};

// Side is 0 or 1 and the far side is 1 minus it. Both ends post to the same thread, which keeps
// one order for everything on the link.
class LoopbackEnd final : public RfcLinkEnd {
public:
    LoopbackEnd(std::shared_ptr<LinkState> state, int side, std::shared_ptr<CallbackThread> thread)
        : state_(std::move(state)), side_(side), thread_(std::move(thread)) {}

    // Takes the primitive over and returns before it is delivered. On a closed link it is simply
    // destroyed.
    void Send(std::unique_ptr<CRfcCommand> primitive) override {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->closed) return;
        }
        auto state = state_;
        int far = 1 - side_;
        // A shared pointer can be copied along with the closure, which a unique_ptr cannot. As it
        // cannot give up its object either, the listener gets a clone.
        std::shared_ptr<CRfcCommand> carried(primitive.release());
        // The closure holds the link's state and not this end, which may be destroyed first. The
        // listener is looked up on delivery, so one set by an Accept posted earlier is found.
        // Closing is not checked again: what was sent before a Drop still arrives.
        thread_->Post([state, far, carried] {
            std::shared_ptr<RfcLinkListener> listener;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                listener = state->listeners[far].lock();
            }
            if (listener) listener->OnPrimitive(std::unique_ptr<CRfcCommand>(carried->Clone()));
        });
    }

    // The first Drop from either end closes the link; later ones do nothing. Only the far end
    // hears OnLinkLost, so whoever drops must clear its own side.
    void Drop() override {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->closed) return;
            state_->closed = true;
        }
        auto state = state_;
        int far = 1 - side_;
        thread_->Post([state, far] {
            std::shared_ptr<RfcLinkListener> listener;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                listener = state->listeners[far].lock();
            }
            if (listener) listener->OnLinkLost();
        });
    }

    // Who hears what arrives at this end.
    void Listen(const std::shared_ptr<RfcLinkListener>& listener) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->listeners[side_] = listener;
    }

private:
    std::shared_ptr<LinkState> state_;
    int side_;
    std::shared_ptr<CallbackThread> thread_;
};

// The stack accepts a link from another device on the air thread, before
// anything sent on the link arrives; refusing it drops the link.
void Accept(AirHost* host, const CBdAddress& from, const std::shared_ptr<RfcLinkEnd>& hostEnd) {
    // Runs without the air's mutex, so the host can call into the air while it decides. The cast
    // holds because the ends passed here come from MakeLink.
    std::shared_ptr<RfcLinkListener> accepted = host->AcceptRfcLink(from, hostEnd);
    if (accepted)
        static_cast<LoopbackEnd&>(*hostEnd).Listen(accepted);
    else
        hostEnd->Drop();
}

}  // namespace

// A device scripted by a test: its records answer SDP queries, and it takes
// RFCOMM channels on its listed server channels, answering every request.
class ScriptedDevice {
public:
    explicit ScriptedDevice(const stack_control::RemoteDevice& script)
        : script(script), address(script.lap, script.uap, script.nap) {}

    stack_control::RemoteDevice script;
    CBdAddress address;
    SdpDatabase records;
    // Data from the handheld by channel, run together without packet borders. It outlasts the
    // link, so it can still be taken after a disconnect.
    std::map<BYTE, std::vector<BYTE>> received;
    // The handheld's modem status and port settings, per channel, in order.
    std::map<BYTE, std::vector<stack_control::ModemLines>> linesSeen;
    std::map<BYTE, std::vector<stack_control::RemotePortSettings>> settingsSeen;
    // Channels established on the current link, whichever side asked for them. It is emptied
    // whenever a link starts or ends.
    std::set<BYTE> open;
    std::shared_ptr<RfcLinkEnd> end;            // this device's end of its link to the handheld
    std::shared_ptr<RfcLinkListener> listener;  // what arrives on that link

    bool Accepts(BYTE channel) const {
        return std::find(script.rfcommChannels.begin(), script.rfcommChannels.end(), channel) !=
               script.rfcommChannels.end();
    }

    AirDevice Info() const {
        AirDevice info;
        info.address = address;
        info.name = script.name;
        info.classOfDevice = script.classOfDevice;
        info.pageScanRepetitionMode = script.pageScanRepetitionMode;
        info.pageScanPeriodMode = script.pageScanPeriodMode;
        info.pageScanMode = script.pageScanMode;
        info.clockOffset = script.clockOffset;
        return info;
    }

    // A raw primitive from the handheld (called with the air's lock held).
    void Handle(const CRfcCommand& raw) {
        DWORD service = raw.GetServiceType();
        BYTE channel = raw.GetChannel();
        // Responses are noted and not answered, or the two sides would reply to each other without
        // end.
        if (raw.GetPrimitive() == RFC_PRIMITIVE_RESPONSE) {
            // The handheld's answer to a channel this device opened.
            if (service == RFC_SERVICE_ESTABLISHMENT && raw.GetAccept()) open.insert(channel);
            // A refusal of either step leaves the channel closed. Erasing a channel that was not
            // in the set does no harm.
            if ((service == RFC_SERVICE_ESTABLISHMENT || service == RFC_SERVICE_PARAMETER_NEGOTIATION) &&
                !raw.GetAccept())
                open.erase(channel);
            return;
        }
        switch (service) {
            // Data is the one kind of request that is stored and gets no response of any sort
            // while the link goes on.
            case RFC_SERVICE_DATA: {
                auto& data = static_cast<const CRfcData&>(raw);
                auto& bytes = received[channel];
                bytes.insert(bytes.end(), data.GetData(), data.GetData() + data.GetLength());
                return;
            }
            case RFC_SERVICE_RELEASE:
                open.erase(channel);
                return;
            // The handheld ends the whole link. Resetting the listener is possible even though it
            // is running this call, because the posted closure holds a reference until it returns.
            case RFC_SERVICE_CLOSE:
                open.clear();
                end.reset();
                listener.reset();
                return;
            case RFC_SERVICE_CONTROL_PARAMETER:
                // Each signal is reduced to 0 or 1, in the order DTR, DSR, RTS, CTS, RI, DCD,
                // which RemoteSetLines uses as well.
                linesSeen[channel].push_back(
                    {static_cast<BYTE>(raw.GetDtr() != 0), static_cast<BYTE>(raw.GetDsr() != 0),
                     static_cast<BYTE>(raw.GetRts() != 0), static_cast<BYTE>(raw.GetCts() != 0),
                     static_cast<BYTE>(raw.GetRi() != 0), static_cast<BYTE>(raw.GetDcd() != 0)});
                break;  // and answered below
            case RFC_SERVICE_PORT_EMULATION:
                settingsSeen[channel].push_back(
                    {raw.GetPortSpeed(), raw.GetDataBits(), raw.GetParity(), raw.GetStopBits()});
                break;
        }
        std::unique_ptr<CRfcCommand> response(CRfcCommand::Create(service, RFC_PRIMITIVE_RESPONSE));
        // A service for which no response can be created is ignored, and so is a request when the
        // link has already gone.
        if (!response || !end) return;
        response->CopyFieldsFrom(raw);
        // Requests that name no channel concern the whole link and are accepted. With channels 1
        // and 3 listed, a request for 3 is accepted and one for 5 refused.
        bool fAccept = !raw.HasField(RFC_FIELD_CHANNEL) || Accepts(channel);
        response->SetAccept(fAccept);
        // The smaller frame wins: a proposal of 512 to a device limited to 127 is answered with
        // 127.
        if (service == RFC_SERVICE_PARAMETER_NEGOTIATION)
            response->SetFrameSize(std::min(raw.GetFrameSize(), script.maxFrameSize));
        end->Send(std::move(response));
        if (service == RFC_SERVICE_ESTABLISHMENT && fAccept) {
            // A serial device answers with its own signals (DSR, CTS, DCD).
            open.insert(channel);
            end->Send(std::make_unique<CRfcControlParameterRequest>(channel, FALSE, TRUE, FALSE, TRUE, FALSE, TRUE));
        }
    }
};

namespace {

// Passes what arrives on one link to its device. The device owns its listener, so the way back is
// a weak pointer; a strong one would keep both alive for good.
class ScriptedListener final : public RfcLinkListener {
public:
    ScriptedListener(std::mutex* airMutex, std::weak_ptr<ScriptedDevice> device)
        : airMutex_(airMutex), device_(std::move(device)) {}
    void OnPrimitive(std::unique_ptr<CRfcCommand> primitive) override {
        std::lock_guard<std::mutex> lock(*airMutex_);
        // Deliveries from an earlier link may still be queued after a new one has replaced it.
        // Comparing the listeners keeps them from reaching the new link's state.
        if (auto device = device_.lock(); device && device->listener.get() == this) device->Handle(*primitive);
    }
    void OnLinkLost() override {
        std::lock_guard<std::mutex> lock(*airMutex_);
        if (auto device = device_.lock(); device && device->listener.get() == this) {
            // Collected data, signals and settings stay for the test to take; just the link's own
            // state goes.
            device->open.clear();
            device->end.reset();
            device->listener.reset();
        }
    }

private:
    std::mutex* airMutex_;
    std::weak_ptr<ScriptedDevice> device_;
};

}  // namespace

std::unique_ptr<LoopbackAir> CreateLoopbackAir(AirHost* host) { return std::make_unique<LoopbackAir>(host); }

LoopbackAir::LoopbackAir(AirHost* host) : host_(host), thread_(std::make_shared<CallbackThread>()) {}

// The thread is closed before the members are destroyed, since what it runs uses the air's mutex
// and devices.
LoopbackAir::~LoopbackAir() { thread_->Close(); }

void LoopbackAir::SetLocal(const AirDevice& local) {
    std::lock_guard<std::mutex> lock(mutex_);
    local_ = local;
}

// Called with the mutex held, as is FindOpen; locking it again here would deadlock.
std::shared_ptr<ScriptedDevice> LoopbackAir::Find(const CBdAddress& address) {
    auto it = devices_.find(Key(address));
    return it != devices_.end() ? it->second : nullptr;
}

// What is sent on the first end reaches the second listener, and the other way round. A listener
// may be null and set later by Accept. The caller must keep the listeners alive, as the link does
// not.
std::pair<std::shared_ptr<RfcLinkEnd>, std::shared_ptr<RfcLinkEnd>> LoopbackAir::MakeLink(
    std::shared_ptr<RfcLinkListener> first, std::shared_ptr<RfcLinkListener> second) {
    auto state = std::make_shared<LinkState>();
    state->listeners[0] = first;
    state->listeners[1] = second;
    return {std::make_shared<LoopbackEnd>(state, 0, thread_), std::make_shared<LoopbackEnd>(state, 1, thread_)};
}

std::vector<AirDevice> LoopbackAir::Discover() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<AirDevice> found;
    for (auto& [key, device] : devices_) found.push_back(device->Info());
    return found;
}

// False leaves the name untouched, both for an unknown device and for one scripted not to answer.
bool LoopbackAir::RemoteName(const CBdAddress& address, std::u16string* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (address == local_.address) {
        *name = local_.name;
        return true;
    }
    auto device = Find(address);
    if (!device || !device->script.answersNameRequests) return false;
    *name = device->script.name;
    return true;
}

bool LoopbackAir::Reachable(const CBdAddress& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    return address == local_.address || Find(address) != nullptr;
}

void LoopbackAir::QuerySdp(const CBdAddress& address, const CSdpService& request, SdpAnswer* answer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (address != local_.address) {
            auto device = Find(address);
            if (device)
                device->records.Answer(request, answer);
            else
                answer->result = CORVEX_ERR_SDP_CONNECT;
            return;
        }
    }
    // The handheld's own records are answered by the host after the lock is released, so the host
    // is free to use the air meanwhile.
    host_->AnswerSdp(request, answer);
}

// Null if no such device exists. The caller can send at once on the end it gets, even before the
// other side has been told of the link.
std::shared_ptr<RfcLinkEnd> LoopbackAir::OpenRfcLink(const CBdAddress& address,
                                                     std::shared_ptr<RfcLinkListener> listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (address == local_.address) {
        // A link to this handheld itself.
        auto ends = MakeLink(listener, nullptr);
        CBdAddress from = local_.address;
        AirHost* host = host_;
        auto hostEnd = ends.second;
        // Posted before the end is returned, so the host has its listener in place when the first
        // primitive arrives. If the host refuses, the opener hears OnLinkLost.
        thread_->Post([host, from, hostEnd] { Accept(host, from, hostEnd); });
        return ends.first;
    }
    auto device = Find(address);
    if (!device) return nullptr;
    if (device->end) device->end->Drop();  // one link per device
    // The new listener also cuts off the old link: whatever is still queued for the old one no
    // longer matches.
    device->listener = std::make_shared<ScriptedListener>(&mutex_, device);
    device->open.clear();
    auto ends = MakeLink(listener, device->listener);
    device->end = ends.second;
    return ends.first;
}

// ---- Scripted devices ----------------------------------------------------------

void LoopbackAir::AddDevice(const stack_control::RemoteDevice& script) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = std::make_shared<ScriptedDevice>(script);
    auto& slot = devices_[Key(device->address)];
    // Adding an address again replaces the device together with its records and collected data.
    // The old link is dropped first so that the handheld hears of it.
    if (slot && slot->end) slot->end->Drop();
    slot = device;
}

DWORD LoopbackAir::AddRecord(const CBdAddress& address, CSdpService* record) {
    // Ownership is taken before any check, so the record is freed on the failure paths too.
    std::unique_ptr<CSdpService> owned(record);
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = Find(address);
    if (!device) return CORVEX_ERR_NO_LINK;
    if (!owned) return CORVEX_ERR_INVALID_PARAMETER;
    device->records.Add(std::move(owned));
    return 0;
}

void LoopbackAir::RemoveDevice(const CBdAddress& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(Key(address));
    if (it == devices_.end()) return;
    // Destroying an end tells nobody, so the link has to be dropped explicitly before the device
    // goes.
    if (it->second->end) it->second->end->Drop();
    devices_.erase(it);
}

void LoopbackAir::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, device] : devices_)
        if (device->end) device->end->Drop();
    devices_.clear();
}

std::vector<BYTE> LoopbackAir::TakeReceived(const CBdAddress& address, BYTE channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = Find(address);
    return device ? TakeFrom(device->received, channel) : std::vector<BYTE>();
}

bool LoopbackAir::ChannelOpen(const CBdAddress& address, BYTE channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindOpen(address, channel) != nullptr;
}

// Needs both a standing link and an established channel, so callers can use the end without
// testing it.
std::shared_ptr<ScriptedDevice> LoopbackAir::FindOpen(const CBdAddress& address, BYTE channel) {
    auto device = Find(address);
    return device && device->end && device->open.count(channel) != 0 ? device : nullptr;
}

DWORD LoopbackAir::RemoteSend(const CBdAddress& address, BYTE channel, const std::vector<BYTE>& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = FindOpen(address, channel);
    if (!device) return CORVEX_ERR_NO_LINK;
    // A primitive's length is a WORD, so longer data is split: 70000 bytes go out as 65535 and
    // 4465. Empty data sends nothing and succeeds.
    for (size_t first = 0; first < data.size(); first += 0xFFFF) {
        WORD cb = static_cast<WORD>(std::min<size_t>(data.size() - first, 0xFFFF));
        device->end->Send(std::make_unique<CRfcDataRequest>(channel, cb, data.data() + first));
    }
    return 0;
}

DWORD LoopbackAir::RemoteSetLines(const CBdAddress& address, BYTE channel, const stack_control::ModemLines& lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = FindOpen(address, channel);
    if (!device) return CORVEX_ERR_NO_LINK;
    device->end->Send(std::make_unique<CRfcControlParameterRequest>(channel, lines[0], lines[1], lines[2], lines[3],
                                                                    lines[4], lines[5]));
    return 0;
}

DWORD LoopbackAir::RemoteSendSettings(const CBdAddress& address, BYTE channel,
                                      const stack_control::RemotePortSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = FindOpen(address, channel);
    if (!device) return CORVEX_ERR_NO_LINK;
    // The request takes stop bits before parity, so the fields are passed by name in that order.
    device->end->Send(std::make_unique<CRfcPortEmulationRequest>(channel, settings.baudRate, settings.byteSize,
                                                                 settings.stopBits, settings.parity, 0));
    return 0;
}

std::vector<stack_control::ModemLines> LoopbackAir::TakeLines(const CBdAddress& address, BYTE channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = Find(address);
    return device ? TakeFrom(device->linesSeen, channel) : std::vector<stack_control::ModemLines>();
}

std::vector<stack_control::RemotePortSettings> LoopbackAir::TakeSettings(const CBdAddress& address, BYTE channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = Find(address);
    return device ? TakeFrom(device->settingsSeen, channel) : std::vector<stack_control::RemotePortSettings>();
}

DWORD LoopbackAir::RemoteDisconnect(const CBdAddress& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = Find(address);
    if (!device || !device->end) return CORVEX_ERR_NO_LINK;
    device->end->Drop();
    // Drop informs the handheld alone, so the device's side of the link is cleared here.
    device->end.reset();
    device->listener.reset();
    device->open.clear();
    return 0;
}

// Zero means that the attempt is under way, not that the handheld agreed. ChannelOpen turns true
// later, when its accepting response to the establishment has been handled. The channel need not
// be one of those the device itself accepts.
DWORD LoopbackAir::RemoteConnect(const CBdAddress& address, BYTE channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto device = Find(address);
    if (!device) return CORVEX_ERR_NO_LINK;
    if (device->end) device->end->Drop();
    device->listener = std::make_shared<ScriptedListener>(&mutex_, device);
    device->open.clear();
    auto ends = MakeLink(device->listener, nullptr);
    device->end = ends.first;
    auto hostEnd = ends.second;
    CBdAddress from = device->address;
    AirHost* host = host_;
    // Must be posted before the requests below. The host's end has no listener until Accept sets
    // it, and anything delivered earlier would be lost.
    thread_->Post([host, from, hostEnd] { Accept(host, from, hostEnd); });
    // The device opens the channel as a client would.
    WORD frame = device->script.maxFrameSize;
    // The three requests follow one another without waiting for answers. If the host refuses the
    // link they reach no listener and vanish.
    device->end->Send(std::make_unique<CRfcParameterNegotiationRequest>(channel, frame, TRUE, 7));
    device->end->Send(std::make_unique<CRfcEstablishmentRequest>(channel));
    // The device plays the client here and raises DTR and RTS, the counterparts of the signals it
    // gives when it is the one being called.
    device->end->Send(std::make_unique<CRfcControlParameterRequest>(channel, TRUE, FALSE, TRUE, FALSE, FALSE, FALSE));
    return 0;
}

}  // namespace corvex
