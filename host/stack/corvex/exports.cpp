// Corvex's exports: the seven interfaces' get and release calls, and the
// entries that Tandrel and Parlex reach the stack through.
#include <atomic>
#include <string>

#include "interfaces.h"
#include "stack.h"
#include "status.h"

namespace corvex {
namespace {

// The pointer is stored as it is, with no copy and no release here, so the object must outlive its
// use by readers. It is null until installed, and being atomic it can be set and read without the
// stack's lock.
std::atomic<const AirBonding*> g_airBonding{nullptr};  // the air above installs it

// Builds the name under which a call is made: client "Tandrel" and call "GetBtvInterface" give
// "Tandrel:GetBtvInterface", while a null or empty client gives the bare call name.
std::string Name(const char* client, const char* call) {
    return client != nullptr && *client != 0 ? std::string(client) + ":" + call : std::string(call);
}

// Common path of the typed getters. A failure reported by Call comes first, then a null pp, then a
// stack that is not running; an object is created only after all three checks. Past a non-null pp,
// each early return leaves *pp null.
template <typename I>
DWORD GetInterface(const char* client, const char* op, DWORD type, I* (*create)(), I** pp) {
    std::string name = Name(client, op);
    // Call is given a raw character pointer, so the string must be a named local declared before
    // it and outlive it.
    Call call(name.c_str(), {});
    if (pp != nullptr) *pp = nullptr;
    if (call.Failure()) return call.Return(call.Failure());
    if (pp == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
    if (!Stack::Get().Running()) return call.Return(CORVEX_ERR_STACK_DOWN);
    I* p = create();
    if (p == nullptr) return call.Return(CORVEX_ERR_NO_MEMORY);
    Stack::Get().Expose(p, dynamic_cast<InterfaceObject*>(p));
    call.Arg(reinterpret_cast<ULONG_PTR>(p));
    *pp = p;
    return call.Return(0);
}

// Takes the pointer out of the exposed set before releasing the object, so a null pointer or one
// without a matching entry ends as an invalid parameter. There is no running check, so interfaces
// can still be given back after a stop.
DWORD ReleaseInterface(const char* client, const char* op, DWORD type, const void* p) {
    std::string name = Name(client, op);
    Call call(name.c_str(), {reinterpret_cast<ULONG_PTR>(p)});
    if (call.Failure()) return call.Return(call.Failure());
    InterfaceObject* object = p != nullptr ? Stack::Get().TakeExposed(p, type) : nullptr;
    if (object == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
    Stack::Get().Release(object);
    return call.Return(0);
}

struct Family {
    const char* get;
    const char* release;
};
// Indexed directly by interface type, so the rows must keep the order of the CORVEX_INTERFACE_
// values; the empty first row fills index 0.
const Family kFamilies[] = {
    {},
    {"GetBtvInterface", "ReleaseBtvInterface"},
    {"GetRfcInterface", "ReleaseRfcInterface"},
    {"GetL2cInterface", "ReleaseL2cInterface"},
    {"GetHciInterface", "ReleaseHciInterface"},
    {"GetSdpClientInterface", "ReleaseSdpClientInterface"},
    {"GetSdpServerInterface", "ReleaseSdpServerInterface"},
    {"GetScoPcmInterface", "ReleaseScoPcmInterface"},
};

template <typename I>
DWORD Get(const char* client, DWORD type, I* (*create)(), I** pp) {
    return GetInterface(client, kFamilies[type].get, type, create, pp);
}

}  // namespace

// Any interface by type, for the client library.
DWORD AcquireByType(const char* client, DWORD type, void** pp) {
    // A null pp is refused here before any Call is made, whatever the state of the stack.
    if (pp == nullptr) return CORVEX_ERR_INVALID_PARAMETER;
    switch (type) {
        case CORVEX_INTERFACE_BTV:
            // The cast lets the getter write the typed interface pointer straight into the
            // caller's slot, so the caller must read it back as that same interface type, here
            // IBtv.
            return Get(client, type, NewBtvInterface, reinterpret_cast<IBtv**>(pp));
        case CORVEX_INTERFACE_RFC:
            return Get(client, type, NewRfcInterface, reinterpret_cast<IRfc**>(pp));
        case CORVEX_INTERFACE_L2C:
            return Get(client, type, NewL2cInterface, reinterpret_cast<IL2c**>(pp));
        case CORVEX_INTERFACE_HCI:
            return Get(client, type, NewHciInterface, reinterpret_cast<IHci**>(pp));
        case CORVEX_INTERFACE_SDP_CLIENT:
            return Get(client, type, NewSdpClientInterface, reinterpret_cast<ISdpClient**>(pp));
        case CORVEX_INTERFACE_SDP_SERVER:
            return Get(client, type, NewSdpServerInterface, reinterpret_cast<ISdpServer**>(pp));
        case CORVEX_INTERFACE_SCO_PCM:
            return Get(client, type, NewScoPcmInterface, reinterpret_cast<IScoPcm**>(pp));
    }
    *pp = nullptr;
    return CORVEX_ERR_INVALID_PARAMETER;
}

DWORD ReleaseByType(const char* client, DWORD type, const void* p) {
    // Guards the table index below, and keeps out type 0, whose row has no names.
    if (type < CORVEX_INTERFACE_BTV || type > CORVEX_INTERFACE_SCO_PCM) return CORVEX_ERR_INVALID_PARAMETER;
    return ReleaseInterface(client, kFamilies[type].release, type, p);
}

}  // namespace corvex

using namespace corvex;

// The handed-out pointer is the interface subobject; releases look it up as such.
extern "C" {

// The null client makes the call name the plain GetBtvInterface. The unnamed second parameter is
// ignored, as in the other getters.
DWORD GetBtvInterface(IBtv** pp, DWORD) {
    return AcquireByType(nullptr, CORVEX_INTERFACE_BTV, reinterpret_cast<void**>(pp));
}
DWORD ReleaseBtvInterface(IBtv* p) { return ReleaseByType(nullptr, CORVEX_INTERFACE_BTV, p); }
DWORD GetRfcInterface(IRfc** pp, DWORD) {
    return AcquireByType(nullptr, CORVEX_INTERFACE_RFC, reinterpret_cast<void**>(pp));
}
DWORD ReleaseRfcInterface(IRfc* p) { return ReleaseByType(nullptr, CORVEX_INTERFACE_RFC, p); }
DWORD GetL2cInterface(IL2c** pp, DWORD) {
    return AcquireByType(nullptr, CORVEX_INTERFACE_L2C, reinterpret_cast<void**>(pp));
}
DWORD ReleaseL2cInterface(IL2c* p) { return ReleaseByType(nullptr, CORVEX_INTERFACE_L2C, p); }
DWORD GetHciInterface(IHci** pp, DWORD) {
    return AcquireByType(nullptr, CORVEX_INTERFACE_HCI, reinterpret_cast<void**>(pp));
}
DWORD ReleaseHciInterface(IHci* p) { return ReleaseByType(nullptr, CORVEX_INTERFACE_HCI, p); }
DWORD GetSdpClientInterface(ISdpClient** pp, DWORD) {
    return AcquireByType(nullptr, CORVEX_INTERFACE_SDP_CLIENT, reinterpret_cast<void**>(pp));
}
DWORD ReleaseSdpClientInterface(ISdpClient* p) { return ReleaseByType(nullptr, CORVEX_INTERFACE_SDP_CLIENT, p); }
DWORD GetSdpServerInterface(ISdpServer** pp, DWORD) {
    return AcquireByType(nullptr, CORVEX_INTERFACE_SDP_SERVER, reinterpret_cast<void**>(pp));
}
DWORD ReleaseSdpServerInterface(ISdpServer* p) { return ReleaseByType(nullptr, CORVEX_INTERFACE_SDP_SERVER, p); }
DWORD GetScoPcmInterface(IScoPcm** pp, DWORD) {
    return AcquireByType(nullptr, CORVEX_INTERFACE_SCO_PCM, reinterpret_cast<void**>(pp));
}
DWORD ReleaseScoPcmInterface(IScoPcm** pp, DWORD) {
    // A null pp is passed on as a null interface, so the refusal still goes through a Call like
    // other failed releases.
    if (pp == nullptr) return ReleaseByType(nullptr, CORVEX_INTERFACE_SCO_PCM, nullptr);
    DWORD result = ReleaseByType(nullptr, CORVEX_INTERFACE_SCO_PCM, *pp);
    // Cleared only on success; after a failed release the caller still has its pointer.
    if (result == 0) *pp = nullptr;
    return result;
}

// ---- For the client library (Tandrel) and the message-class library (Parlex).

__declspec(dllexport) DWORD CorvexAcquireInterface(const char* pszClient, DWORD dwType, void** ppInterface) {
    return AcquireByType(pszClient, dwType, ppInterface);
}
__declspec(dllexport) DWORD CorvexReleaseInterface(const char* pszClient, DWORD dwType, void* pInterface) {
    return ReleaseByType(pszClient, dwType, pInterface);
}
__declspec(dllexport) DWORD CorvexRegisterStatusCallback(PFN_STATUS_CALLBACK pfn, DWORD* pdwCookie) {
    Call call("Tandrel:RegisterQuorlStatusCallback", {reinterpret_cast<ULONG_PTR>(pfn)});
    // Cleared ahead of the checks, so a call refused by them leaves cookie 0 rather than an old
    // value.
    if (pdwCookie != nullptr) *pdwCookie = 0;
    if (call.Failure()) return call.Return(call.Failure());
    if (pfn == nullptr || pdwCookie == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
    DWORD result = RegisterStatusCallback(pfn, pdwCookie);
    // The cookie is known only after registering, so it joins the call's arguments late.
    call.Arg(*pdwCookie);
    return call.Return(result);
}
__declspec(dllexport) DWORD CorvexUnregisterStatusCallback(DWORD dwCookie) {
    Call call("Tandrel:UnregisterQuorlStatusCallback", {dwCookie});
    if (call.Failure()) return call.Return(call.Failure());
    return call.Return(UnregisterStatusCallback(dwCookie));
}
// This entry and the next three make no Call, so a failure set for calls does not reach them.
__declspec(dllexport) DWORD CorvexInstallAir(PFN_CREATE_AIR pfnCreate, void* pvContext) {
    return Stack::Get().InstallAir(pfnCreate, pvContext);
}
__declspec(dllexport) DWORD CorvexSetStartAir(PFN_START_AIR pfnStart) {
    Stack::SetStartAir(pfnStart);
    return 0;
}
// Replaces whatever was installed before; null takes it away again.
__declspec(dllexport) DWORD CorvexSetAirBonding(const AirBonding* pBonding) {
    g_airBonding.store(pBonding);
    return 0;
}
__declspec(dllexport) const AirBonding* CorvexGetAirBonding() { return g_airBonding.load(); }
// The sink is kept as a raw pointer and called later from another thread, so the caller must keep
// it alive for as long as the link can still call it.
__declspec(dllexport) DWORD CorvexCreateHcmLink(IHcmLink** ppLink, HcmEventSink* pSink) {
    Call call("GetHcmInterface", {reinterpret_cast<ULONG_PTR>(pSink)});
    if (ppLink != nullptr) *ppLink = nullptr;
    if (call.Failure()) return call.Return(call.Failure());
    if (ppLink == nullptr || pSink == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
    return call.Return(NewHcmLink(ppLink, pSink));
}
__declspec(dllexport) DWORD CorvexReleaseHcmLink(IHcmLink* pLink) {
    Call call("ReleaseHcmInterface", {reinterpret_cast<ULONG_PTR>(pLink)});
    if (call.Failure()) return call.Return(call.Failure());
    InterfaceObject* object = pLink != nullptr ? Stack::Get().TakeExposed(pLink, kInterfaceHcm) : nullptr;
    if (object == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
    Stack::Get().Release(object);
    return call.Return(0);
}

}  // extern "C"
