// Tandrel: the stack's interfaces for programs, reached through the stack
// core (so that programs and drivers share the one stack of the handheld),
// the core's version and the status callbacks.
#include "tandrel.h"

// The stack core's entries for its client library.
extern "C" {
// These four are declared by hand with C linkage, so the linker matches them by name alone. A
// parameter list that differs from the core's definition would still link and then pass wrong
// arguments.
DWORD CorvexAcquireInterface(const char* pszClient, DWORD dwType, void** ppInterface);
DWORD CorvexReleaseInterface(const char* pszClient, DWORD dwType, void* pInterface);
DWORD CorvexRegisterStatusCallback(PFN_QUORL_STATUS_CALLBACK pfn, DWORD* pdwCookie);
DWORD CorvexUnregisterStatusCallback(DWORD dwCookie);
}

namespace {

constexpr char kClient[] = "Tandrel";

// The template cannot tell whether `type` belongs to `I`; the cast to void** hides any mismatch.
// Each wrapper below has to pair the right constant with its pointer type, and use the same
// constant for its release.
template <typename I>
DWORD Get(DWORD type, I** pp) {
    return CorvexAcquireInterface(kClient, type, reinterpret_cast<void**>(pp));
}

}  // namespace

extern "C" {

DWORD GetBtvInterface(IBtv** pp, DWORD) { return Get(CORVEX_INTERFACE_BTV, pp); }
DWORD ReleaseBtvInterface(IBtv* p) { return CorvexReleaseInterface(kClient, CORVEX_INTERFACE_BTV, p); }
DWORD GetRfcInterface(IRfc** pp, DWORD) { return Get(CORVEX_INTERFACE_RFC, pp); }
DWORD ReleaseRfcInterface(IRfc* p) { return CorvexReleaseInterface(kClient, CORVEX_INTERFACE_RFC, p); }
DWORD GetL2cInterface(IL2c** pp, DWORD) { return Get(CORVEX_INTERFACE_L2C, pp); }
DWORD ReleaseL2cInterface(IL2c* p) { return CorvexReleaseInterface(kClient, CORVEX_INTERFACE_L2C, p); }
DWORD GetHciInterface(IHci** pp, DWORD) { return Get(CORVEX_INTERFACE_HCI, pp); }
DWORD ReleaseHciInterface(IHci* p) { return CorvexReleaseInterface(kClient, CORVEX_INTERFACE_HCI, p); }
DWORD GetSdpClientInterface(ISdpClient** pp, DWORD) { return Get(CORVEX_INTERFACE_SDP_CLIENT, pp); }
DWORD ReleaseSdpClientInterface(ISdpClient* p) {
    return CorvexReleaseInterface(kClient, CORVEX_INTERFACE_SDP_CLIENT, p);
}
DWORD GetSdpServerInterface(ISdpServer** pp, DWORD) { return Get(CORVEX_INTERFACE_SDP_SERVER, pp); }
DWORD ReleaseSdpServerInterface(ISdpServer* p) {
    return CorvexReleaseInterface(kClient, CORVEX_INTERFACE_SDP_SERVER, p);
}
DWORD GetScoPcmInterface(IScoPcm** pp, DWORD) { return Get(CORVEX_INTERFACE_SCO_PCM, pp); }
// Takes the address of the pointer, unlike the other releases, and clears it only when the core
// reports success. After a failure the caller still holds the interface pointer.
DWORD ReleaseScoPcmInterface(IScoPcm** pp, DWORD) {
    if (pp == nullptr) return CORVEX_ERR_INVALID_PARAMETER;
    DWORD result = CorvexReleaseInterface(kClient, CORVEX_INTERFACE_SCO_PCM, *pp);
    if (result == 0) *pp = nullptr;
    return result;
}

// Either pointer may be null, and the return value carries both numbers anyway: major in the high
// word, minor in the low one. Major 2 and minor 5 would give 0x00020005.
DWORD GetCorvexVersion(DWORD* pdwMajor, DWORD* pdwMinor) {
    if (pdwMajor != nullptr) *pdwMajor = CORVEX_VERSION_MAJOR;
    if (pdwMinor != nullptr) *pdwMinor = CORVEX_VERSION_MINOR;
    return static_cast<DWORD>(MAKELONG(CORVEX_VERSION_MINOR, CORVEX_VERSION_MAJOR));
}

// The cookie written here is what UnregisterQuorlStatusCallback needs later, so the caller has to
// keep it as long as the callback is in place.
DWORD RegisterQuorlStatusCallback(PFN_QUORL_STATUS_CALLBACK pfnCallback, DWORD* pdwCookie) {
    return CorvexRegisterStatusCallback(pfnCallback, pdwCookie);
}

DWORD UnregisterQuorlStatusCallback(DWORD dwCookie) { return CorvexUnregisterStatusCallback(dwCookie); }

}  // extern "C"
