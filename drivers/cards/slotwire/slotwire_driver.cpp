// Slotwire: the stream driver (prefix BTD_) for a Bluetooth radio on an SDIO
// card with the Type-A transport. The SD bus driver loads it for the card;
// BTD_Init brings the card up, packets are received from then on, and the
// stack reaches them through the transport interface's control codes.
// Calls run side by side; the transport counts them in flight.
#include <windows.h>

#include "btd_interface.h"
#include "lgx_client.h"
#include "sdio_transport.h"
#include "tagged_alloc.h"
#include "type_a.h"

namespace {

// BTD_Init hands this address out as the device context, so BTD_Deinit and BTD_Open check a
// context by comparing it with this pointer.
SdioTransport* g_instance = NULL;

// Maps an open context to the transport. The number comes from the caller, so the transport is
// asked whether it is one of its opens; NULL comes back for a zero or unknown context, or when no
// transport is up.
SdioTransport* OwnerOf(DWORD_PTR openContext) {
    SdioOpen* open = reinterpret_cast<SdioOpen*>(openContext);
    return g_instance != NULL && open != NULL && g_instance->IsOpen(open) ? g_instance : NULL;
}

// Runs one control code between the Enter and Leave of BTD_IOControl. The caller has already set
// the byte count to 0, so codes that are not passed `actual` report 0 bytes.
BOOL Dispatch(SdioTransport* t, DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize, PDWORD actual) {
    switch (code) {
        case IOCTL_BTD_OPEN:
            return t->OpenLink(in, inSize);
        case IOCTL_BTD_SEND_COMMAND:
            return t->SendKind(TYPE_A_SERVICE_COMMAND, in, inSize, actual);
        case IOCTL_BTD_SEND_ACL:
            return t->SendKind(TYPE_A_SERVICE_ACL, in, inSize, actual);
        case IOCTL_BTD_SEND_SCO:
            return t->SendKind(TYPE_A_SERVICE_SCO, in, inSize, actual);
        case IOCTL_BTD_SEND_SAR_SCO:
            return t->SendBlock(in, inSize);
        case IOCTL_BTD_READ_EVENT:
            return t->ReadOne(t->EventRing(), out, outSize, actual);
        case IOCTL_BTD_READ_ACL:
            return t->ReadOne(t->AclRing(), out, outSize, actual);
        case IOCTL_BTD_READ_SCO:
            return t->ReadOne(t->ScoRing(), out, outSize, actual);
        case IOCTL_BTD_READ_SAR_SCO:
            return t->ReadBlocks(out, outSize, actual);
        // The driver hands out no buffers, so there is nothing of its own to free.
        case IOCTL_BTD_FREE_BUFFER:
            return TRUE;
        default:
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
    }
}

}  // namespace

extern "C" {

// A table that cannot be allocated does not fail the load, because the allocator also works
// without one.
__declspec(dllexport) BOOL WINAPI DllMain(HANDLE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) TaggedAllocAttach();
    if (reason == DLL_PROCESS_DETACH) TaggedAllocDetach();
    return TRUE;
}

__declspec(dllexport) DWORD_PTR BTD_Init(LPCWSTR activeKey, LPCVOID) {
    // This early return skips LgxDeinit, unlike the failure path below, which undoes the call made
    // here.
    if (LgxInit(activeKey, 0, NULL) == LGX_ALREADY_OPEN) return 0;
    SdioTransport* transport = new SdioTransport;
    // Deleting NULL does nothing, so one branch serves both a failed allocation and a failed Init.
    if (transport == NULL || !SD_API_SUCCESS(transport->Init(activeKey))) {
        delete transport;
        LgxDeinit();
        return 0;
    }
    // Published after Init has succeeded; until then, opens and control calls find NULL and are
    // refused.
    g_instance = transport;
    return reinterpret_cast<DWORD_PTR>(transport);
}

__declspec(dllexport) BOOL BTD_Deinit(DWORD_PTR context) {
    if (g_instance == NULL || context != reinterpret_cast<DWORD_PTR>(g_instance)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SdioTransport* transport = g_instance;
    // The order matters: shut down first, then wait for the calls counted by Enter, and delete
    // last, or a call still inside Dispatch would be using freed memory.
    transport->Shutdown();
    transport->WaitIdle();
    g_instance = NULL;
    delete transport;
    LgxDeinit();
    return TRUE;
}

__declspec(dllexport) DWORD_PTR BTD_Open(DWORD_PTR context, DWORD access, DWORD) {
    if (g_instance == NULL || context != reinterpret_cast<DWORD_PTR>(g_instance)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The share mode is ignored, and a NULL from Open becomes 0, the stream interface's failed
    // open.
    return reinterpret_cast<DWORD_PTR>(g_instance->Open(access));
}

__declspec(dllexport) BOOL BTD_Close(DWORD_PTR openContext) {
    if (g_instance == NULL || !g_instance->Close(reinterpret_cast<SdioOpen*>(openContext))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

__declspec(dllexport) BOOL
    BTD_IOControl(DWORD_PTR openContext, DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize, PDWORD actual) {
    SdioTransport* transport = OwnerOf(openContext);
    if (transport == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Required for every code, even those that return no data. This check comes before Enter, so
    // returning here needs no Leave.
    if (actual == NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *actual = 0;
    // Dispatch returns to this one place whatever its result, so each Enter gets its Leave and
    // WaitIdle in BTD_Deinit can finish.
    transport->Enter();
    BOOL ok = Dispatch(transport, code, in, inSize, out, outSize, actual);
    transport->Leave();
    return ok;
}

// Packets travel through BTD_IOControl, so the plain stream calls move nothing and report 0.
__declspec(dllexport) DWORD BTD_Read(DWORD_PTR, LPVOID, DWORD) { return 0; }
__declspec(dllexport) DWORD BTD_Write(DWORD_PTR, LPCVOID, DWORD) { return 0; }
__declspec(dllexport) DWORD BTD_Seek(DWORD_PTR, LONG, WORD) { return 0; }
__declspec(dllexport) void BTD_PowerUp(DWORD_PTR) {}
__declspec(dllexport) void BTD_PowerDown(DWORD_PTR) {}

}  // extern "C"
