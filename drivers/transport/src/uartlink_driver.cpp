// Uartlink: the stream driver (prefix BTD_) that serves the transport
// interface over a BCSP link on a serial port. One device instance; the
// first open makes the transport object, IOCTL_BTD_OPEN brings the link up.
#include <pkfuncs.h>

#include <new>

#include "btd_interface.h"
#include "btd_transport.h"
#include "lgx_client.h"
#include "reg_key.h"
#include "uartlink_codes.h"

namespace {

const WCHAR kProcessIdValue[] = TEXT("ProcessId");
const DWORD kKeyBytes = 510;

struct BtdDevice {
    CRITICAL_SECTION lock;
    HANDLE mutex;  // held by every Open, Close and IOControl
    BOOL open;
    BtdTransport* transport;
    WCHAR key[kKeyBytes / sizeof(WCHAR) + 1];  // the driver's own registry key
};

BtdDevice* g_device = NULL;

BtdDevice* DeviceOf(DWORD_PTR context) {
    BtdDevice* device = reinterpret_cast<BtdDevice*>(context);
    return device != NULL && device == g_device ? device : NULL;
}

void ReadKey(LPCWSTR activeKey, LPWSTR key) {
    RegKey active(HKEY_LOCAL_MACHINE, activeKey);
    if (active) active.ReadString(TEXT("Key"), key, kKeyBytes / sizeof(WCHAR) + 1);
}

BOOL ProcessRuns(DWORD processId) {
    HANDLE process = OpenProcess(0, FALSE, processId);
    if (process == NULL) return FALSE;
    DWORD code = 0;
    BOOL running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// The link belongs to the process recorded in ProcessId while that process
// runs; a record of a process that has ended counts as free.
BOOL OwnedByAnotherProcess(const BtdDevice* device) {
    DWORD owner = 0;
    if (device->key[0] == 0 || !RegKey(HKEY_LOCAL_MACHINE, device->key).ReadDword(kProcessIdValue, &owner))
        return FALSE;
    return owner != HandleToUlong(GetOwnerProcess()) && ProcessRuns(owner);
}

// Copies one event name of the open record, bounded to its field.
void NameField(const BYTE* record, int index, LPWSTR name) {
    memcpy(name, record + index * BTD_EVENT_NAME_CHARS * sizeof(WCHAR), BTD_EVENT_NAME_CHARS * sizeof(WCHAR));
    name[BTD_EVENT_NAME_CHARS] = 0;
}

DWORD OpenLink(BtdDevice* device, const BYTE* in, DWORD inSize) {
    if (in == NULL || inSize != sizeof(BtdOpenRecord)) return BTD_E_OPEN_RECORD;
    if (device->transport == NULL) return BTD_E_NO_TRANSPORT;
    WCHAR names[4][BTD_EVENT_NAME_CHARS + 1];
    LPCWSTR pointers[4];
    for (int i = 0; i < 4; ++i) {
        NameField(in, i, names[i]);
        pointers[i] = names[i];
    }
    return device->transport->Open(pointers);
}

DWORD SendPacket(BtdDevice* device, const BYTE* in, DWORD inSize, DWORD kind) {
    if (device->transport == NULL) return BTD_E_NO_TRANSPORT;
    if (kind == BTD_KIND_COMMAND && inSize >= 2 && in[0] == BTD_VENDOR_OPCODE_LOW && in[1] == BTD_VENDOR_OPCODE_HIGH) {
        // A vendor command: the rest after its four-byte prefix goes to BCCMD.
        if (inSize <= BTD_VENDOR_PREFIX) return BTD_E_EMPTY;
        return device->transport->Send(in + BTD_VENDOR_PREFIX, inSize - BTD_VENDOR_PREFIX, BTD_KIND_VENDOR);
    }
    return device->transport->Send(in, inSize, kind);
}

DWORD ReadPackets(BtdDevice* device, BYTE* out, DWORD outSize, PDWORD actual, DWORD kind) {
    if (device->transport == NULL) return BTD_E_NO_TRANSPORT;
    DWORD length = outSize;
    DWORD result = device->transport->Read(out, &length, kind);
    if (result == BTD_OK) *actual = length;
    return result;
}

}  // namespace

extern "C" {

__declspec(dllexport) DWORD_PTR BTD_Init(LPCWSTR activeKey, LPCVOID) {
    if (g_device != NULL) return 0;
    BtdDevice* device = new BtdDevice();
    device->mutex = CreateMutexW(NULL, FALSE, NULL);
    if (device->mutex == NULL) {
        delete device;
        return 0;
    }
    InitializeCriticalSection(&device->lock);
    ReadKey(activeKey, device->key);
    LgxInit(activeKey, 0, NULL);
    g_device = device;
    return reinterpret_cast<DWORD_PTR>(device);
}

__declspec(dllexport) BOOL BTD_Close(DWORD_PTR context);

__declspec(dllexport) BOOL BTD_Deinit(DWORD_PTR context) {
    BtdDevice* device = DeviceOf(context);
    if (device == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BTD_Close(context);
    CloseHandle(device->mutex);
    DeleteCriticalSection(&device->lock);
    g_device = NULL;
    delete device;
    LgxDeinit();
    return TRUE;
}

__declspec(dllexport) DWORD_PTR BTD_Open(DWORD_PTR context, DWORD, DWORD) {
    BtdDevice* device = DeviceOf(context);
    if (device == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (OwnedByAnotherProcess(device)) return 0;
    // Lock order everywhere: the mutex, then the critical section.
    WaitForSingleObject(device->mutex, INFINITE);
    EnterCriticalSection(&device->lock);
    BOOL ok = TRUE;
    if (!device->open) {
        device->transport = new (std::nothrow) BtdTransport();
        ok = device->transport != NULL;
        device->open = ok;
    }
    LeaveCriticalSection(&device->lock);
    ReleaseMutex(device->mutex);
    return ok ? context : 0;
}

// Wakes the waits of calls in progress, so that the close that follows
// does not wait for a link that will not come.
__declspec(dllexport) void BTD_PreClose(DWORD_PTR context) {
    BtdDevice* device = DeviceOf(context);
    if (device == NULL) return;
    EnterCriticalSection(&device->lock);
    if (device->transport != NULL) device->transport->Abort();
    LeaveCriticalSection(&device->lock);
}

__declspec(dllexport) void BTD_PreDeinit(DWORD_PTR context) { BTD_PreClose(context); }

__declspec(dllexport) BOOL BTD_Close(DWORD_PTR context) {
    BtdDevice* device = DeviceOf(context);
    if (device == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!device->open) return TRUE;
    // Every control call holds the mutex while it runs: the transport is
    // never freed under one.
    WaitForSingleObject(device->mutex, INFINITE);
    EnterCriticalSection(&device->lock);
    BtdTransport* transport = device->transport;
    device->transport = NULL;
    device->open = FALSE;
    LeaveCriticalSection(&device->lock);
    if (transport != NULL) {
        transport->Shutdown();
        delete transport;
    }
    ReleaseMutex(device->mutex);
    return TRUE;
}

__declspec(dllexport) DWORD BTD_Read(DWORD_PTR, LPVOID, DWORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

__declspec(dllexport) DWORD BTD_Write(DWORD_PTR, LPCVOID, DWORD) { return 0; }

__declspec(dllexport) DWORD BTD_Seek(DWORD_PTR, LONG, WORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
}

__declspec(dllexport) void BTD_PowerUp(DWORD_PTR) {}
__declspec(dllexport) void BTD_PowerDown(DWORD_PTR) {}

__declspec(dllexport) BOOL
    BTD_IOControl(DWORD_PTR context, DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize, PDWORD actual) {
    BtdDevice* device = DeviceOf(context);
    if (device == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BOOL send = code == IOCTL_BTD_SEND_COMMAND || code == IOCTL_BTD_SEND_ACL || code == IOCTL_BTD_SEND_SCO ||
                code == IOCTL_BTD_SEND_SAR_SCO;
    BOOL read = code == IOCTL_BTD_READ_EVENT || code == IOCTL_BTD_READ_ACL || code == IOCTL_BTD_READ_SCO ||
                code == IOCTL_BTD_READ_SAR_SCO;
    // Pointers the caller did not give are never used: a send needs its
    // input, a read its output and the actual-size pointer.
    if ((send && in == NULL && inSize > 0) || (read && (actual == NULL || (out == NULL && outSize > 0)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WaitForSingleObject(device->mutex, INFINITE);
    if (actual != NULL) *actual = 0;
    DWORD result;
    switch (code) {
        case IOCTL_BTD_OPEN:
            result = OpenLink(device, in, inSize);
            break;
        case IOCTL_BTD_SEND_COMMAND:
            result = SendPacket(device, in, inSize, BTD_KIND_COMMAND);
            break;
        case IOCTL_BTD_SEND_ACL:
            result = SendPacket(device, in, inSize, BTD_KIND_ACL);
            break;
        case IOCTL_BTD_SEND_SCO:
            result = SendPacket(device, in, inSize, BTD_KIND_SCO);
            break;
        case IOCTL_BTD_SEND_SAR_SCO:
            result = SendPacket(device, in, inSize, BTD_KIND_SCO_BLOCK);
            break;
        case IOCTL_BTD_READ_EVENT:
            result = ReadPackets(device, out, outSize, actual, BTD_KIND_COMMAND);
            break;
        case IOCTL_BTD_READ_ACL:
            result = ReadPackets(device, out, outSize, actual, BTD_KIND_ACL);
            break;
        case IOCTL_BTD_READ_SCO:
            result = ReadPackets(device, out, outSize, actual, BTD_KIND_SCO);
            break;
        case IOCTL_BTD_READ_SAR_SCO:
            result = ReadPackets(device, out, outSize, actual, BTD_KIND_SCO_BLOCK);
            break;
        case IOCTL_BTD_FREE_BUFFER:
            // Nothing in this interface hands out driver buffers: nothing to free.
            result = BTD_OK;
            break;
        default:
            SetLastError(ERROR_NOT_SUPPORTED);
            result = BTD_E_CODE;
            break;
    }
    ReleaseMutex(device->mutex);
    return result == BTD_OK;
}

}  // extern "C"
