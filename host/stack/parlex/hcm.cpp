// The host-controller-manager link. The link itself is the stack core's:
// this library finds the core (Corvex) by name when a link is asked for,
// the way a device library reaches the stack's process.
#include "parlex_hcm.h"

#include <mutex>

namespace {

typedef DWORD (*PFN_CREATE_LINK)(IHcmLink** ppLink, HcmEventSink* pSink);
typedef DWORD (*PFN_RELEASE_LINK)(IHcmLink* pLink);

// Either pointer can be null on its own, when the core is absent or lacks that export, so each
// caller tests the one it is about to use.
struct CoreEntries {
    PFN_CREATE_LINK create = nullptr;
    PFN_RELEASE_LINK release = nullptr;
};

// The core stays loaded for the life of the process once found.
const CoreEntries& Core() {
    static CoreEntries entries;
    static std::once_flag once;
    // call_once makes concurrent first callers wait until both entries are filled in. A missing
    // core counts as a finished run too: the lambda returns normally, so the load is not tried
    // again and later calls keep seeing null entries.
    std::call_once(once, [] {
        HMODULE hCore = LoadLibraryW(u"Corvex.dll");
        if (hCore == nullptr) return;
        entries.create = reinterpret_cast<PFN_CREATE_LINK>(GetProcAddress(hCore, "CorvexCreateHcmLink"));
        entries.release = reinterpret_cast<PFN_RELEASE_LINK>(GetProcAddress(hCore, "CorvexReleaseHcmLink"));
    });
    return entries;
}

}  // namespace

HcmEventSink::~HcmEventSink() = default;
// The base handlers ignore their arguments and return 0, so a derived sink needs to supply only
// the notifications it cares about.
DWORD HcmEventSink::OnInquiryResult(const HcmInquiryResult*) { return 0; }
DWORD HcmEventSink::OnConnectionComplete(BYTE, WORD, const BD_ADDR*) { return 0; }
DWORD HcmEventSink::OnConnectionRequest(const BD_ADDR*, const CHciClassOfDevice*) { return 0; }
DWORD HcmEventSink::OnDisconnectionComplete(BYTE, WORD, BYTE) { return 0; }
DWORD HcmEventSink::OnRemoteName(BYTE, LPCWSTR) { return 0; }
DWORD HcmEventSink::OnAuthenticationComplete(BYTE, WORD) { return 0; }
DWORD HcmEventSink::OnEncryptionChange(BYTE, WORD, BYTE) { return 0; }
DWORD HcmEventSink::OnPinCodeRequest(const BD_ADDR*) { return 0; }
DWORD HcmEventSink::OnLinkKeyRequest(const BD_ADDR*) { return 0; }
DWORD HcmEventSink::OnLinkKeyNotification(const BD_ADDR*, const BYTE*) { return 0; }
DWORD HcmEventSink::OnModeChange(BYTE, WORD, BYTE, WORD) { return 0; }
DWORD HcmEventSink::OnRoleChange(BYTE, const BD_ADDR*, BYTE) { return 0; }
DWORD HcmEventSink::OnHardwareError(BYTE) { return 0; }
DWORD HcmEventSink::OnReadLocalNameComplete(DWORD, LPCWSTR) { return 0; }
DWORD HcmEventSink::OnWriteScanEnableComplete(DWORD) { return 0; }
DWORD HcmEventSink::OnWritePageTimeoutComplete(DWORD) { return 0; }
DWORD HcmEventSink::OnWriteClassOfDeviceComplete(DWORD) { return 0; }
DWORD HcmEventSink::OnWriteLocalNameComplete(DWORD) { return 0; }
DWORD HcmEventSink::OnWriteAuthenticationEnableComplete(DWORD) { return 0; }
DWORD HcmEventSink::OnWriteEncryptionModeComplete(DWORD) { return 0; }
DWORD HcmEventSink::OnReadClockOffsetComplete(BYTE, WORD, WORD) { return 0; }
DWORD HcmEventSink::OnInquiryCancelComplete(DWORD) { return 0; }
DWORD HcmEventSink::OnInquiryComplete(DWORD, DWORD, const HcmInquiryResult*) { return 0; }
DWORD HcmEventSink::OnPeriodicInquiryComplete(DWORD) { return 0; }
DWORD HcmEventSink::OnCommandStatus(DWORD, WORD) { return 0; }
DWORD HcmEventSink::OnQosViolation(WORD) { return 0; }

// Hands the sink to the core and returns the core's own result. The third argument is unnamed and
// has no effect.
extern "C" DWORD GetHcmInterface(IHcmLink** ppLink, HcmEventSink* pSink, DWORD) {
    if (ppLink == nullptr) return ERROR_INVALID_PARAMETER;
    *ppLink = nullptr;
    // The out pointer is cleared before this test, so a caller that passes no sink gets a null
    // link along with the error.
    if (pSink == nullptr) return ERROR_INVALID_PARAMETER;
    const CoreEntries& core = Core();
    // The same error covers a core that could not be loaded and one that loaded without the create
    // export.
    if (core.create == nullptr) return ERROR_MOD_NOT_FOUND;
    return core.create(ppLink, pSink);
}

// The link was made by the core, so it goes back there to be released and must not be deleted by
// the caller. The core's result is passed on unchanged.
extern "C" DWORD ReleaseHcmInterface(IHcmLink* pLink) {
    if (pLink == nullptr) return ERROR_INVALID_PARAMETER;
    const CoreEntries& core = Core();
    if (core.release == nullptr) return ERROR_MOD_NOT_FOUND;
    return core.release(pLink);
}
