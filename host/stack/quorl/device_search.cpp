/*
 * Finds devices by running an inquiry, filtering the results, checking for a wanted service over
 * SDP and asking for names. The link reports through callbacks: SearchSink stores what they bring
 * and signals an event, while the calling thread blocks in Wait, so a search is synchronous and
 * can take many seconds. Each operation over the link builds its own sink and link. The sink is
 * declared first, so that the link, destroyed in reverse order, is released while the sink still
 * exists. The SDP search uses a separate client interface and leaves the sink alone.
 */
#include "device_search.h"

#include <memory>
#include <mutex>
#include <string>

#include "quorl.h"
#include "service_record.h"
#include "tandrel.h"

namespace quorl {
namespace {

constexpr DWORD kInquiryLength = 8;  // units of 1.28 s, the usual general inquiry
// Longer than the inquiry it has to cover, which runs 8 * 1.28 s = 10.24 s. It bounds each wait
// separately, so a search that finds many devices can take several times as long.
constexpr DWORD kAnswerWaitMs = 15000;
constexpr WORD kProtocolDescriptorList = 0x0004;
constexpr WORD kServiceClassIdList = 0x0001;

// What later steps need from an inquiry result: the class for the filter, and the page scan modes
// and clock offset that NameOf hands back to the stack, which help it reach the device sooner.
struct Inquired {
    CBdAddress address;
    DWORD classOfDevice = 0;
    BYTE pageScanRepetitionMode = 0;
    BYTE pageScanMode = 0;
    WORD clockOffset = 0;
};

// Collects the link's answers; each completion sets one auto-reset event.
class SearchSink final : public HcmEventSink {
public:
    // Auto-reset, so a successful wait consumes the signal and the same event can serve the
    // inquiry and then the name requests.
    SearchSink() : answered_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~SearchSink() override { CloseHandle(answered_); }
    SearchSink(const SearchSink&) = delete;
    SearchSink& operator=(const SearchSink&) = delete;

    // Results only pile up here without setting the event; Wait therefore returns at the
    // completion, not at the first device.
    DWORD OnInquiryResult(const HcmInquiryResult* r) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Inquired device;
        device.address = CBdAddress(r->Address);
        device.classOfDevice = r->ClassOfDevice.GetValue();
        device.pageScanRepetitionMode = r->PageScanRepetitionMode;
        device.pageScanMode = r->PageScanMode;
        device.clockOffset = r->ClockOffset;
        inquired_.push_back(device);
        return 0;
    }
    DWORD OnInquiryComplete(DWORD dwStatus, DWORD, const HcmInquiryResult*) override {
        Answer(dwStatus, nullptr);
        return 0;
    }
    DWORD OnRemoteName(BYTE bStatus, LPCWSTR pszName) override {
        Answer(bStatus, pszName);
        return 0;
    }
    DWORD OnWriteScanEnableComplete(DWORD dwStatus) override {
        Answer(dwStatus, nullptr);
        return 0;
    }

    // The status of the next completion; false when none came in time.
    bool Wait(DWORD* status, std::u16string* name = nullptr) {
        // On a timeout *status and *name keep what the caller put there.
        if (WaitForSingleObject(answered_, kAnswerWaitMs) != WAIT_OBJECT_0) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        *status = status_;
        if (name != nullptr) *name = name_;
        return true;
    }
    // Returns a copy, so SearchDevices can make blocking calls while looping over it without
    // holding the lock the callbacks need.
    std::vector<Inquired> Inquiries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return inquired_;
    }

private:
    void Answer(DWORD status, LPCWSTR name) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            status_ = status;
            // A completion without a name empties the stored one, so the name from an earlier
            // answer does not linger.
            name_ = name != nullptr ? name : u"";
        }
        // Set after the values are stored and the lock is released, so the woken thread finds them
        // in place and need not wait for this one to leave the mutex.
        SetEvent(answered_);
    }

    HANDLE answered_;
    std::mutex mutex_;
    std::vector<Inquired> inquired_;
    DWORD status_ = 0;
    std::u16string name_;
};

// A registered link to the stack whose events reach `sink`; released
// before the sink goes.
class HeldLink {
public:
    explicit HeldLink(HcmEventSink* sink) {
        // A failed call leaves link_ null, which Result and the destructor test for. operator->
        // has no such test, so Result must have given 0 before it is used.
        if (GetHcmInterface(&link_, sink, 0) != 0) link_ = nullptr;
        if (link_ != nullptr) result_ = link_->RegisterClient(0, 0, u"Quorl.dll");
    }
    // Also releases a link whose registration was refused, since the interface itself was
    // obtained.
    ~HeldLink() {
        if (link_ != nullptr) ReleaseHcmInterface(link_);
    }
    HeldLink(const HeldLink&) = delete;
    HeldLink& operator=(const HeldLink&) = delete;
    IHcmLink* operator->() { return link_; }
    // 0 when the link is registered.
    DWORD Result() const { return link_ == nullptr ? QR_ERR_STACK_DOWN : result_; }

private:
    IHcmLink* link_ = nullptr;
    DWORD result_ = QR_ERR_STACK_DOWN;
};

DWORD MapStackError(DWORD result) { return result == CORVEX_ERR_STACK_DOWN ? QR_ERR_STACK_DOWN : QR_ERR_SEARCH_FAILED; }

// A refused or failed request, a timeout and an empty name all fall back to the address text, so
// the device still has something to show in the list.
std::u16string NameOf(HeldLink& link, SearchSink& sink, const Inquired& device) {
    BD_ADDR address = device.address.GetAddress();
    if (link->RemoteNameRequest(&address, nullptr, device.pageScanRepetitionMode, device.pageScanMode,
                                device.clockOffset, 0, 0) != 0)
        return FormatAddressText(device.address);
    DWORD status = 0;
    std::u16string name;
    if (!sink.Wait(&status, &name) || status != 0 || name.empty()) return FormatAddressText(device.address);
    return name;
}

// Runs one SDP request and hands over the services found.
std::vector<std::unique_ptr<CSdpService>> Query(ISdpClient* client, DWORD handle, CSdpService* request) {
    std::vector<std::unique_ptr<CSdpService>> services;
    if (client->Request(handle, request) != 0 || client->Wait(handle, nullptr, kAnswerWaitMs) != 0) return services;
    DWORD count = 0;
    CSdpService** array = nullptr;
    client->GetResults(handle, &count, &array);
    // Each record passes to a unique_ptr; the array that carried the pointers is a separate block
    // and is freed on its own.
    for (DWORD i = 0; i < count; ++i) services.emplace_back(array[i]);
    if (array != nullptr) LocalFree(array);
    return services;
}

// Builds a search for one UUID that asks for two attributes: the class list, to confirm the class,
// and the protocol list, which carries the RFCOMM channel.
std::unique_ptr<CSdpService> SearchRequestFor(WORD serviceClass) {
    auto request = std::make_unique<CSdpService>();
    CSdpDataElementUuid uuid(CUuid::FromUuid16(serviceClass));
    CSdpDataElementSequence pattern;
    pattern.AppendElement(&uuid);
    request->SetServiceClassIDList(CSdpServiceClassIDList(pattern));
    request->SetSearchType(SDP_SEARCH_SERVICE_ATTRIBUTES);
    request->SetMaxRecordCount(16);
    SListToPointer<CSdpDataElement> ids;
    CSdpDataElementUnsignedInteger classIds, protocols;
    classIds.SetByte2(kServiceClassIdList);
    protocols.SetByte2(kProtocolDescriptorList);
    ids.AddTail(&classIds);
    ids.AddTail(&protocols);
    request->SetAttributeIDListForSearch(ids);  // copies
    return request;
}

}  // namespace

BYTE FindServiceChannel(const CBdAddress& device, WORD serviceClass) {
    ISdpClient* client = nullptr;
    if (GetSdpClientInterface(&client, 0) != 0 || client == nullptr) return 0;
    BYTE channel = 0;
    BD_ADDR address = device.GetAddress();
    DWORD handle = 0;
    if (client->Connect(&address, &handle) == 0) {
        std::unique_ptr<CSdpService> request = SearchRequestFor(serviceClass);
        for (auto& record : Query(client, handle, request.get())) {
            // SDP matches a UUID anywhere in a record, so a hit may mention the class in some
            // other attribute only.
            if (!RecordHasClass(*record, serviceClass)) continue;
            // 0 is no valid RFCOMM channel, so a record of the class without one does not end the
            // loop and the next record gets its turn.
            if ((channel = RfcommChannelOf(*record)) != 0) break;
        }
        client->Disconnect(handle);
    }
    ReleaseSdpClientInterface(client);
    return channel;
}

DWORD SearchDevices(const SearchRequest& request, std::vector<Candidate>* found) {
    found->clear();
    SearchSink sink;
    HeldLink link(&sink);
    if (DWORD result = link.Result(); result != 0) return MapStackError(result);
    if (DWORD result = link->Inquiry(nullptr, kInquiryLength, 0, 0, 0, 0, 0); result != 0) return MapStackError(result);
    DWORD status = 0;
    if (!sink.Wait(&status) || status != 0) return QR_ERR_SEARCH_FAILED;
    for (const Inquired& device : sink.Inquiries()) {
        // The cheapest test comes first: it needs no radio traffic, while the SDP search and the
        // name request both contact the device. The name comes last, so a device already ruled out
        // costs no request for it.
        if (!ClassPasses(request.classFilter, device.classOfDevice)) continue;
        Candidate candidate;
        candidate.address = device.address;
        candidate.classOfDevice = device.classOfDevice;
        if (request.serviceClass != 0) {
            candidate.channel = FindServiceChannel(device.address, static_cast<WORD>(request.serviceClass));
            if (candidate.channel == 0) continue;  // it does not offer the service
        }
        candidate.name = NameOf(link, sink, device);
        found->push_back(std::move(candidate));
    }
    return 0;
}

// Tries the stack by registering a link and dropping it again on return; no registration is kept.
DWORD StackUsable() {
    SearchSink sink;
    HeldLink link(&sink);
    DWORD result = link.Result();
    return result == 0 ? 0 : MapStackError(result);
}

DWORD WriteScanEnable(BYTE scan) {
    SearchSink sink;
    HeldLink link(&sink);
    if (DWORD result = link.Result(); result != 0) return MapStackError(result);
    // A 0 here means only that the request was accepted. The outcome comes with the completion, so
    // success needs both.
    if (DWORD result = link->WriteScanEnable(scan); result != 0) return MapStackError(result);
    DWORD status = 0;
    return sink.Wait(&status) && status == 0 ? 0 : QR_ERR_SEARCH_FAILED;
}

}  // namespace quorl
