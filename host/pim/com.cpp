// COM's apartment calls and object creation. Each thread keeps its own
// initialisation count; the only class the device carries is Pocket
// Outlook's application object.
#include <pimstore.h>

#include "pim/outlook_app.h"
#include "pim/hooks/pim_hooks.h"

namespace {

// CoInitializeEx and CoUninitialize raise and lower a count held per thread, and CoCreateInstance
// refuses to work while the calling thread's count is 0. The model is fixed by the first
// initialisation and can change only once the count is back to 0.
struct ThreadCom {
    int count = 0;
    DWORD model = 0;
};
thread_local ThreadCom t_com;

constexpr DWORD kModelMask = COINIT_APARTMENTTHREADED;

}  // namespace

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    if (pvReserved != nullptr) return E_INVALIDARG;
    // Only the apartment bit is compared, so calls that differ in other flags do not clash.
    DWORD model = dwCoInit & kModelMask;
    if (t_com.count > 0 && t_com.model != model) return RPC_E_CHANGED_MODE;
    t_com.model = model;
    return t_com.count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize(void) {
    // Surplus calls are ignored, so the count cannot go negative.
    if (t_com.count > 0) --t_com.count;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (t_com.count == 0) return CO_E_NOTINITIALIZED;
    if (!IsEqualCLSID(rclsid, CLSID_Application) || (dwClsContext & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    if (HRESULT fault = host::pim::CurrentPimFaults().create; FAILED(fault)) return fault;
    IPOutlookApp* app = host::pim::NewOutlookApp();
    if (app == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = app->QueryInterface(riid, ppv);
    // Drops the creation reference. On success the caller's reference from QueryInterface remains;
    // on failure nothing else holds the object.
    app->Release();
    return hr;
}
