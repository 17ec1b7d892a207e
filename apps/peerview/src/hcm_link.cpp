/*
 * Holds the single link to the host controller manager and forwards its events to the search,
 * whose waiting threads they wake. AcquireHcmLink must run before HcmLink can return anything but
 * null.
 */
#include "hcm_link.h"

#include "search.h"

namespace {

// The events discovery needs; they arrive on the stack's threads.
class DeviceWindowSink : public HcmEventSink {
public:
    DWORD OnRemoteName(BYTE bStatus, LPCWSTR pszName) override {
        HandleRemoteName(bStatus, pszName);
        return 0;
    }
    DWORD OnModeChange(BYTE, WORD, BYTE, WORD) override { return 0; }
    DWORD OnWriteScanEnableComplete(DWORD dwStatus) override {
        // The flag tells the two completions apart: true for write scan enable, false for
        // authentication enable.
        HandleCompletion(dwStatus, true);
        return 0;
    }
    DWORD OnWriteAuthenticationEnableComplete(DWORD dwStatus) override {
        HandleCompletion(dwStatus, false);
        return 0;
    }
    DWORD OnInquiryComplete(DWORD dwStatus, DWORD dwCount, const HcmInquiryResult* pResults) override {
        HandleInquiryComplete(dwStatus, dwCount, pResults);
        return 0;
    }
};

DeviceWindowSink g_sink;
IHcmLink* g_link = nullptr;

}  // namespace

IHcmLink* HcmLink() { return g_link; }

void AcquireHcmLink() {
    // A second call keeps the link already held, and a failed one leaves null.
    if (g_link == nullptr && GetHcmInterface(&g_link, &g_sink, 0) != 0) g_link = nullptr;
}

void ReleaseHcmLink() {
    if (g_link != nullptr) ReleaseHcmInterface(g_link);
    g_link = nullptr;
}
