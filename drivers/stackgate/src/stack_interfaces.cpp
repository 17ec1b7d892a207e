// The stack core's get and release entry points by interface type, and the
// helpers for what the stack hands out.
#include "stack_interfaces.h"

#include "hgw_protocol.h"
#include "stack_corvex.h"

namespace {

// Each row adapts one interface's pair of entry points to untyped pointers.
struct InterfaceRow {
    DWORD (*pfnGet)(void** ppInterface);
    DWORD (*pfnRelease)(void* pInterface);
};

// The entry points are template arguments, so the lambdas capture nothing and convert to plain
// function pointers. Each row casts to its own T, which lets interfaces of different types share
// one table.
template <typename T, DWORD (*Get)(T**, DWORD), DWORD (*Release)(T*)>
constexpr InterfaceRow Row() {
    return {[](void** pp) -> DWORD {
                // A typed local is needed because a void** cannot stand in for a T**. It is copied
                // out even when the get fails, and is null unless the stack wrote to it.
                T* p = nullptr;
                DWORD dwResult = Get(&p, 0);
                *pp = p;
                return dwResult;
            },
            [](void* p) -> DWORD { return Release(static_cast<T*>(p)); }};
}

// The SCO PCM release takes the address of the caller's pointer.
DWORD ReleaseScoPcm(IScoPcm* p) { return ReleaseScoPcmInterface(&p, 0); }

// By type, 1-7.
const InterfaceRow kInterfaces[] = {
    Row<IBtv, GetBtvInterface, ReleaseBtvInterface>(),
    Row<IRfc, GetRfcInterface, ReleaseRfcInterface>(),
    Row<IL2c, GetL2cInterface, ReleaseL2cInterface>(),
    Row<IHci, GetHciInterface, ReleaseHciInterface>(),
    Row<ISdpClient, GetSdpClientInterface, ReleaseSdpClientInterface>(),
    Row<ISdpServer, GetSdpServerInterface, ReleaseSdpServerInterface>(),
    Row<IScoPcm, GetScoPcmInterface, ReleaseScoPcm>(),
};
// Fails the build when a type is added without a row. It checks only the number of rows, so their
// order must be kept by hand.
static_assert(sizeof kInterfaces / sizeof kInterfaces[0] == HGW_INTERFACE_SCO_PCM);

const InterfaceRow* RowOf(DWORD dwType) {
    if (dwType < HGW_INTERFACE_BTV || dwType > HGW_INTERFACE_SCO_PCM) return nullptr;
    // Types start at 1 and the array at 0: type 5, the SDP client, is row 4.
    return &kInterfaces[dwType - HGW_INTERFACE_BTV];
}

}  // namespace

DWORD HgwGetInterface(DWORD dwType, void** ppInterface) {
    *ppInterface = nullptr;
    const InterfaceRow* pRow = RowOf(dwType);
    return pRow != nullptr ? pRow->pfnGet(ppInterface) : HGW_CLIENT_BAD_TYPE;
}

// The type must be the one the pointer was got with, since the row casts it without a check.
DWORD HgwReleaseInterface(DWORD dwType, void* pInterface) {
    const InterfaceRow* pRow = RowOf(dwType);
    return pRow != nullptr ? pRow->pfnRelease(pInterface) : HGW_CLIENT_BAD_TYPE;
}

void HgwCloseBtvUser(void* pBtv, DWORD dwHandle) { static_cast<IBtv*>(pBtv)->Close(dwHandle); }

void HgwFreeAclArray(CHciAcl** ppPackets, DWORD cPackets) {
    if (ppPackets == nullptr) return;
    // The packets are C++ objects and the array is a LocalAlloc block, so each needs its own way
    // of freeing. Null entries are harmless to delete.
    for (DWORD i = 0; i < cPackets; ++i) delete ppPackets[i];
    LocalFree(ppPackets);
}

void HgwFreeSdpResults(CSdpService** ppServices, DWORD cServices) {
    if (ppServices == nullptr) return;
    for (DWORD i = 0; i < cServices; ++i) delete ppServices[i];
    LocalFree(ppServices);
}

BD_ADDR HgwAddressAt(const FramedCall& call, DWORD dwOffset) {
    BD_ADDR address = {};
    HgwLoadAddress(call.InBytes(dwOffset), &address.LAP, &address.UAP, &address.NAP);
    return address;
}

void HgwPutAddress(BYTE* p, const BD_ADDR& address) { HgwStoreAddress(p, address.LAP, address.UAP, address.NAP); }
