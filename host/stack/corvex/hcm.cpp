// Host-controller-manager links (handed out through Parlex): discovery and
// name resolution over the air, answered through the caller's event sink
// on the link's own thread.
#include <functional>
#include <new>
#include <vector>

#include "control_hooks.h"
#include "interfaces.h"
#include "parlex/utf8.h"
#include "stack.h"

namespace corvex {
namespace {

constexpr BYTE kPageTimeout = 0x04;
constexpr DWORD kGeneralInquiry = 0x9E8B33;

// State of the links, guarded by the stack's lock. A map entry exists from a link's construction
// until its owner is dropped, and posted work takes a missing entry to mean that the link is gone.
class HcmService final : public Service {
public:
    struct Link {
        HcmEventSink* sink;
        bool registered = false;
        bool inquiring = false;
        std::function<void()> held;  // the end of an inquiry held by the script
    };
    std::map<InterfaceObject*, Link> links;

    // Erasing the entry also silences work already posted for the link, since PostToSink looks it
    // up before calling the sink.
    void DropOwner(InterfaceObject* owner) override { links.erase(owner); }
    // A stopped stack forgets its clients; the links themselves stay.
    void DropAll() override {
        for (auto& [owner, link] : links) {
            link.registered = link.inquiring = false;
            // A held inquiry is forgotten along with the registration, so letting inquiries go
            // later does not deliver results from before the stop.
            link.held = nullptr;
        }
    }
};

HcmService& Hcm() {
    static HcmService* service = new HcmService;
    return *service;
}

class HcmLinkObject final : public IHcmLink, public InterfaceObject {
public:
    // Takes the stack's lock, which is not recursive, so a link must not be constructed while
    // holding it.
    explicit HcmLinkObject(HcmEventSink* sink) : InterfaceObject(kInterfaceHcm) {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        Hcm().links[this].sink = sink;
    }

    // Has no running check: a stop has already cleared the flag, so a call after it answers not
    // registered.
    DWORD UnregisterClient() override {
        Call call("IHcmLink::UnregisterClient", {});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        HcmService::Link& link = Hcm().links[this];
        if (!link.registered) return call.Return(HCM_ERR_NOT_REGISTERED);
        link.registered = false;
        return call.Return(0);
    }

    DWORD RegisterClient(DWORD dwKind, DWORD dwFlags, LPCWSTR pszModule) override {
        Call call("IHcmLink::RegisterClient", {dwKind, dwFlags});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        // Registering twice is no error. Kind and flags only become call arguments, and the module
        // name is unused.
        Hcm().links[this].registered = true;
        (void)pszModule;
        return call.Return(0);
    }

    DWORD GetLocalDeviceAddress(BD_ADDR* pAddress) override {
        Call call("IHcmLink::GetLocalDeviceAddress", {});
        if (call.Failure()) return call.Return(call.Failure());
        if (pAddress == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        *pAddress = Stack::Get().LocalDeviceLocked().address.GetAddress();
        return call.Return(0);
    }

    // Returns once the inquiry is accepted; results and completion reach the sink later. The
    // sequence is to claim the link under the lock, ask the air without it, then post the end or
    // hold it.
    DWORD Inquiry(CHciLap* pLap, DWORD dwLength, DWORD dwMaxResponses, DWORD, DWORD, LONG, LONG) override {
        DWORD lap = pLap != nullptr ? pLap->GetValue() : kGeneralInquiry;
        Call call("IHcmLink::Inquiry", {lap, dwLength, dwMaxResponses});
        if (call.Failure()) return call.Return(call.Failure());
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            if (DWORD result = CheckLocked()) return call.Return(result);
            if (Hcm().links[this].inquiring) return call.Return(CORVEX_ERR_BUSY);
            // Set under the same lock as the test above, so two threads cannot both start an
            // inquiry. It stays set while the end is held, and a further inquiry gets busy until
            // then.
            Hcm().links[this].inquiring = true;
        }
        // Every device in range answers the general and limited access codes.
        std::vector<AirDevice> found = Stack::Get().TheAir().Discover();
        // A maximum of 0 keeps all devices; with 5 found and a maximum of 3, the first 3 are
        // reported.
        if (dwMaxResponses != 0 && found.size() > dwMaxResponses) found.resize(dwMaxResponses);
        std::vector<HcmInquiryResult> results;
        for (const AirDevice& device : found) {
            HcmInquiryResult r{};
            r.Address = device.address.GetAddress();
            r.PageScanRepetitionMode = device.pageScanRepetitionMode;
            r.PageScanPeriodMode = device.pageScanPeriodMode;
            r.PageScanMode = device.pageScanMode;
            r.ClassOfDevice.SetValue(device.classOfDevice);
            r.ClockOffset = device.clockOffset;
            results.push_back(r);
        }
        // Runs after Inquiry has returned, so it owns a copy of the results. The sink is called
        // without the lock, which leaves it free to call back into the link.
        auto end = [results, this](HcmEventSink* sink) {
            for (const HcmInquiryResult& r : results) sink->OnInquiryResult(&r);
            {
                std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
                // Uses find because indexing would create a new entry for a link that has been
                // dropped.
                auto it = Hcm().links.find(this);
                // Cleared before the completion is reported, so the sink can start its next
                // inquiry from within OnInquiryComplete.
                if (it != Hcm().links.end()) it->second.inquiring = false;
            }
            sink->OnInquiryComplete(0, static_cast<DWORD>(results.size()), results.empty() ? nullptr : results.data());
        };
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            if (Stack::Get().HoldInquiriesLocked()) {
                // Keeps the end for SetHoldInquiries(false) to run; the caller sees success either
                // way.
                Hcm().links[this].held = [this, end] { PostToSink(end); };
                return call.Return(0);
            }
        }
        PostToSink(end);
        return call.Return(0);
    }

    // Ends a running inquiry without its results or inquiry-complete event.
    DWORD InquiryCancel() override {
        // The cancel completion is posted first, and if the call is refused the held inquiry is
        // left untouched.
        DWORD result =
            Completion("IHcmLink::InquiryCancel", {}, [](HcmEventSink* sink) { sink->OnInquiryCancelComplete(0); });
        if (result != 0) return result;
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        auto& link = Hcm().links[this];
        if (link.held) {
            link.held = nullptr;
            // The held end would have cleared this flag; since it will not run now, leaving it set
            // would make the next Inquiry answer busy.
            link.inquiring = false;
        }
        return 0;
    }

    DWORD WriteScanEnable(BYTE bScanEnable) override {
        DWORD result = Completion("IHcmLink::WriteScanEnable", {bScanEnable},
                                  [](HcmEventSink* sink) { sink->OnWriteScanEnableComplete(0); });
        // Other devices find and reach this handheld as the scan enable says.
        if (result == 0) Stack::Get().TheAir().SetScanEnable(bScanEnable);
        return result;
    }

    DWORD WriteAuthenticationEnable(BYTE bEnable) override {
        return Completion("IHcmLink::WriteAuthenticationEnable", {bEnable},
                          [](HcmEventSink* sink) { sink->OnWriteAuthenticationEnableComplete(0); });
    }

    DWORD GetLocalName(LPWSTR pszName, DWORD cchName) override {
        Call call("IHcmLink::GetLocalName", {cchName});
        if (call.Failure()) return call.Return(call.Failure());
        // A zero length is refused since there would be no room even for a terminator.
        if (pszName == nullptr || cchName == 0) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        parlex::CopyText(Stack::Get().LocalDeviceLocked().name, pszName, cchName);
        return call.Return(0);
    }

    // The unnamed buffer parameter is not filled; the name arrives through OnRemoteName. An
    // unanswered request still returns 0 here and reports a page timeout with an empty name to the
    // sink.
    DWORD RemoteNameRequest(const BD_ADDR* pAddress, LPWSTR, BYTE bPageScanRepetitionMode, BYTE bPageScanMode,
                            WORD wClockOffset, LONG, LONG) override {
        Call call("IHcmLink::RemoteNameRequest", {});
        if (pAddress != nullptr) {
            call.Arg(pAddress->LAP);
            call.Arg(pAddress->UAP);
            call.Arg(pAddress->NAP);
        }
        call.Arg(bPageScanRepetitionMode);
        call.Arg(bPageScanMode);
        call.Arg(wClockOffset);
        if (call.Failure()) return call.Return(call.Failure());
        if (pAddress == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            if (DWORD result = CheckLocked()) return call.Return(result);
        }
        std::u16string name;
        bool fAnswered = Stack::Get().TheAir().RemoteName(CBdAddress(*pAddress), &name);
        // The job holds its own copy of the name, so the pointer given to the sink is good only
        // during the callback.
        PostToSink([fAnswered, name](HcmEventSink* sink) {
            sink->OnRemoteName(fAnswered ? 0 : kPageTimeout, fAnswered ? name.c_str() : u"");
        });
        return call.Return(0);
    }

    // Posts a call of the sink, made only while the link lives.
    template <typename Job>
    void PostToSink(Job job) {
        // The link may be released before the job runs, so this serves only as a map key here. The
        // sink is read under the lock but called without it, because a sink that calls a link
        // method would otherwise deadlock.
        Callbacks().Post([this, job] {
            HcmEventSink* sink = nullptr;
            {
                std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
                auto it = Hcm().links.find(this);
                if (it == Hcm().links.end()) return;
                sink = it->second.sink;
            }
            job(sink);
        });
    }

private:
    // The stopped stack is tested first, because a stop clears the registration and would
    // otherwise be reported as not registered. The lock must be held.
    DWORD CheckLocked() {
        if (!Stack::Get().RunningLocked()) return CORVEX_ERR_STACK_DOWN;
        return Hcm().links[this].registered ? 0 : HCM_ERR_NOT_REGISTERED;
    }

    // Shared path of requests that just succeed: check under the lock, let it go, then post the
    // completion. A refused request posts nothing, so the sink hears only of those that returned
    // 0.
    template <typename Job>
    DWORD Completion(const char* name, std::initializer_list<ULONG_PTR> args, Job job) {
        Call call(name, args);
        if (call.Failure()) return call.Return(call.Failure());
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            if (DWORD result = CheckLocked()) return call.Return(result);
        }
        PostToSink(job);
        return call.Return(0);
    }
};

}  // namespace

Service& HcmServiceInstance() { return Hcm(); }

void Stack::SetHoldInquiries(bool hold) {
    // The ends are gathered under the lock and run after it is let go, as each one posts work to
    // the callback thread.
    std::vector<std::function<void()>> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdInquiries_ = hold;
        // Holding affects only inquiries that reach their hold test later; ends already posted
        // still run.
        if (hold) return;
        for (auto& [owner, link] : Hcm().links) {
            if (link.held) released.push_back(std::move(link.held));
            // A moved-from std::function has an unspecified state, so it is emptied explicitly;
            // otherwise the link could still seem to hold an inquiry.
            link.held = nullptr;
        }
    }
    for (auto& end : released) end();
}

DWORD NewHcmLink(IHcmLink** ppLink, HcmEventSink* pSink) {
    auto* link = new (std::nothrow) HcmLinkObject(pSink);
    if (link == nullptr) return CORVEX_ERR_NO_MEMORY;
    // Exposed under its IHcmLink address, the same pointer the caller gets and later passes to
    // CorvexReleaseHcmLink.
    Stack::Get().Expose(static_cast<IHcmLink*>(link), link);
    *ppLink = link;
    return 0;
}

// Posts an unrequested completion to each registered link. The caller holds the lock that guards
// the map; other slots are refused, and with no registered link the result is still 0.
DWORD FireHcmCompletionLocked(DWORD slot, DWORD status) {
    if (slot != 15 && slot != 19 && slot != 22 && slot != 24) return CORVEX_ERR_INVALID_PARAMETER;
    for (auto& [owner, link] : Hcm().links) {
        if (!link.registered) continue;
        // The downcast holds because entries are only ever made by HcmLinkObject under its own
        // address. The job takes the stack's lock when it runs, so it must be posted and not
        // called here.
        static_cast<HcmLinkObject*>(owner)->PostToSink([slot, status](HcmEventSink* sink) {
            switch (slot) {
                case 15:
                    sink->OnWriteScanEnableComplete(status);
                    break;
                case 19:
                    sink->OnWriteAuthenticationEnableComplete(status);
                    break;
                case 22:
                    sink->OnInquiryCancelComplete(status);
                    break;
                case 24:
                    sink->OnPeriodicInquiryComplete(status);
                    break;
            }
        });
    }
    return 0;
}

}  // namespace corvex
