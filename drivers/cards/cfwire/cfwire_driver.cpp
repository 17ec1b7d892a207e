// Cfwire: the stream driver (prefix BTD_) for a Bluetooth radio on a CF or
// PC Card with a 16550-style UART. It serves the older part of the
// transport interface: commands, events and ACL data, single and gathering
// reads, and statistics. The card is found and card services are bound at
// BTD_Init, the card comes up with the first read-write open and is released
// with the last close. Every control code and open runs under the instance
// mutex; the receive path runs on card services' interrupt thread.
#include <windows.h>

#include "btd_interface.h"
#include "card_services_binding.h"
#include "cf_bringup.h"
#include "cf_card_state.h"
#include "cf_uart.h"
#include "lgx_client.h"

#ifndef CFWIRE_CE30_BUILD
#define CFWIRE_CE30_BUILD 0  // 1: bind the 24 entry points of Windows CE 3.0
#endif

namespace {

const BYTE kStatisticsStamp[4] = {2, 0, 5, 2};
const BYTE kOpenControl[2] = {0x07, 0x00};
constexpr DWORD kReleaseWaitMs = 100;

// One per successful BTD_Open. Its address is the handle the caller gets.
struct CfOpen {
    BOOL readWrite;
    CfOpen* next;
};

// The one instance behind g_driver, allocated zeroed. `references` counts BTD_Init calls and
// `openCount` the live opens, the first of which brings the card up. `bound` records that card
// services and the byte-ring locks were set up, and so whether BTD_Deinit must undo them.
struct CfDriver {
    CRITICAL_SECTION lock;
    HANDLE mutex;  // every open, close and control code
    LONG references;
    DWORD openCount;
    BOOL readWriteOpen;
    CfOpen* opens;
    CfCardContext* card;
    // NULL until the first IOCTL_BTD_OPEN and again after Release, which makes reads fail with
    // ERROR_INVALID_PARAMETER.
    CfPacketRing* eventRing;  // set by IOCTL_BTD_OPEN
    CfPacketRing* aclRing;
    BOOL bound;
    CardServices services;
    CfCardState state;
};

CfDriver* g_driver = NULL;

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

void FreeRings(CfCardContext* card) {
    CfPacketRingFree(&card->events);
    CfPacketRingFree(&card->acl);
    CfPacketRingFree(&card->control);
}

// The first read-write open: rings, card, statistics. Under the lock and the
// mutex; the rings exist before the interrupt can run.
BOOL BringUp(CfDriver* d) {
    CfCardContext* card = d->card;
    // BTD_Init leaves `card` NULL when the slot, the binding or the memory was not to be had. The
    // instance still exists, and the failure surfaces here at the first read-write open.
    if (card == NULL) return Fail(ERROR_DEVICE_IN_USE);
    EnterCriticalSection(&card->lock);
    BOOL ok = CfPacketRingCreate(&card->events, CF_EVENT_RING_SIZE) &&
              CfPacketRingCreate(&card->acl, CF_ACL_RING_SIZE) &&
              CfPacketRingCreate(&card->control, CF_CONTROL_RING_SIZE);
    if (ok) {
        memset(&card->stats, 0, sizeof(card->stats));
        memcpy(card->stats.stamp, kStatisticsStamp, sizeof(kStatisticsStamp));
        // Bytes left from an earlier session are dropped before CfCardUp, as the interrupt
        // callback may use these offsets from then on.
        d->state.transmit.read = d->state.transmit.write = 0;
        d->state.receive.read = d->state.receive.write = 0;
        ok = CfCardUp(&d->state);
    }
    // Also right when only some rings were created: the others have a NULL start, which LocalFree
    // accepts.
    if (!ok) FreeRings(card);
    LeaveCriticalSection(&card->lock);
    return ok ? TRUE : Fail(ERROR_DEVICE_IN_USE);
}

// The last close (or the driver's end): card released, events closed, rings
// freed. Under the mutex, so no control code still holds a ring.
void Release(CfDriver* d) {
    CfCardContext* card = d->card;
    if (card == NULL || !d->state.up) return;
    EnterCriticalSection(&card->lock);
    // The interrupt callback does not take the card's lock, so it can keep running during this
    // wait.
    Sleep(kReleaseWaitMs);
    CfCardRelease(&d->state);  // no interrupt callback runs after this
    // Complete signals these handles from the callback, so they are closed only after the card is
    // released. The control ring is left out because OpenLink gives it no event.
    for (CfPacketRing* ring : {&card->events, &card->acl}) {
        if (ring->event != NULL) CloseHandle(ring->event);
        ring->event = NULL;
    }
    FreeRings(card);
    d->eventRing = d->aclRing = NULL;
    LeaveCriticalSection(&card->lock);
}

// Compares addresses without dereferencing `open`, so a handle that was already closed is simply
// not found.
BOOL IsOpen(CfDriver* d, CfOpen* open) {
    for (CfOpen* o = d->opens; o != NULL; o = o->next)
        if (o == open) return TRUE;
    return FALSE;
}

// Critical section first, then mutex. Control codes take the mutex alone and never the critical
// section afterwards, so the two cannot deadlock.
void Lock(CfDriver* d) {
    EnterCriticalSection(&d->lock);
    WaitForSingleObject(d->mutex, INFINITE);
}

void Unlock(CfDriver* d) {
    ReleaseMutex(d->mutex);
    LeaveCriticalSection(&d->lock);
}

// ---- Control codes (under the mutex) ---------------------------------------

BOOL OpenLink(CfDriver* d, const BYTE* record, DWORD size) {
    CfCardContext* card = d->card;
    // The record is two fixed-width names back to back, first for events, then for ACL data, and
    // its size must match exactly.
    if (record == NULL || size != sizeof(BtdOpenRecord) || card == NULL || !d->state.up)
        return Fail(ERROR_INVALID_PARAMETER);
    HANDLE events[2];
    for (int i = 0; i < 2; ++i) {
        WCHAR name[BTD_EVENT_NAME_CHARS + 1];  // each name bounded by its field
        memcpy(name, record + i * BTD_EVENT_NAME_CHARS * sizeof(WCHAR), BTD_EVENT_NAME_CHARS * sizeof(WCHAR));
        name[BTD_EVENT_NAME_CHARS] = 0;
        // Auto-reset and initially not signaled. If an event of that name already exists,
        // CreateEventW opens it, which is how client and driver come to share one.
        events[i] = CreateEventW(NULL, FALSE, FALSE, name);
    }
    // Both or neither: on failure the events already in use stay in place.
    if (events[0] == NULL || events[1] == NULL) {
        for (HANDLE e : events)
            if (e != NULL) CloseHandle(e);
        return Fail(ERROR_GEN_FAILURE);
    }
    // The receive path sets these under the receive lock.
    EnterCriticalSection(&d->state.receive.lock);
    HANDLE old[2] = {card->events.event, card->acl.event};
    card->events.event = events[0];
    card->acl.event = events[1];
    LeaveCriticalSection(&d->state.receive.lock);
    // Closed only after the swap: Complete signals under the receive lock, so once that lock has
    // been held here it can no longer pick up an old handle. A repeated IOCTL_BTD_OPEN replaces
    // its events this way.
    for (HANDLE e : old)
        if (e != NULL) CloseHandle(e);
    d->eventRing = &card->events;
    d->aclRing = &card->acl;
    // The head is built here because CfFrameAndSend offers only the command, ACL and SCO types.
    BYTE head[CF_FRAME_HEAD] = {CF_FRAME_CONTROL, 0, sizeof(kOpenControl), 0};
    CfSendPacket(&d->state, head, kOpenControl, sizeof(kOpenControl));
    return TRUE;
}

BOOL SendFrame(CfDriver* d, DWORD kind, const BYTE* in, DWORD inSize) {
    if (in == NULL || inSize < 2 || inSize > CF_FRAME_MAX_PAYLOAD) return Fail(ERROR_INVALID_PARAMETER);
    if (!d->state.up) return Fail(ERROR_IO_DEVICE);
    // The error code doubles as the result: 0 means queued, and anything else is passed to
    // SetLastError.
    DWORD error = CfFrameAndSend(&d->state, kind, in, inSize);
    return error == 0 ? TRUE : Fail(error);
}

BOOL Read(CfPacketRing* ring, BOOL gather, BYTE* out, DWORD outSize, DWORD* actual) {
    if (out == NULL || outSize == 0 || ring == NULL) return Fail(ERROR_INVALID_PARAMETER);
    *actual = CfReadPackets(ring, gather, out, outSize);
    // TRUE does not mean data: an empty ring, or an oldest entry longer than `out`, also ends here
    // with *actual at 0.
    return TRUE;
}

BOOL Statistics(CfDriver* d, BYTE* out, DWORD outSize, DWORD* actual) {
    if (out == NULL || d->card == NULL || outSize < sizeof(BtdStatistics)) return Fail(ERROR_INVALID_PARAMETER);
    memcpy(out, &d->card->stats, sizeof(BtdStatistics));
    *actual = sizeof(BtdStatistics);
    return TRUE;
}

// Kinds 0 and 1 select the command and ACL frame types in CfFrameAndSend; the BOOL given to Read
// chooses between one entry and as many as fit.
BOOL Dispatch(CfDriver* d, DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize, PDWORD actual) {
    switch (code) {
        case IOCTL_BTD_OPEN:
            return OpenLink(d, in, inSize);
        case IOCTL_BTD_SEND_COMMAND:
            return SendFrame(d, 0, in, inSize);
        case IOCTL_BTD_SEND_ACL:
            return SendFrame(d, 1, in, inSize);
        case IOCTL_BTD_READ_EVENT:
            return Read(d->eventRing, FALSE, out, outSize, actual);
        case IOCTL_BTD_READ_ACL:
            return Read(d->aclRing, FALSE, out, outSize, actual);
        case IOCTL_BTD_READ_EVENTS:
            return Read(d->eventRing, TRUE, out, outSize, actual);
        case IOCTL_BTD_READ_ACLS:
            return Read(d->aclRing, TRUE, out, outSize, actual);
        case IOCTL_BTD_GET_STATISTICS:
            return Statistics(d, out, outSize, actual);
        default:
            return Fail(ERROR_NOT_SUPPORTED);
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) DWORD_PTR BTD_Init(LPCWSTR activeKey, LPCVOID) {
    if (g_driver != NULL) {
        // Each further BTD_Init needs its own BTD_Deinit: after two calls, the first deinit takes
        // the count from 2 to 1 and leaves everything running.
        ++g_driver->references;  // one instance, shared
        return reinterpret_cast<DWORD_PTR>(g_driver);
    }
    CfDriver* d = static_cast<CfDriver*>(LocalAlloc(LPTR, sizeof(CfDriver)));
    if (d == NULL) return 0;
    LgxInit(activeKey, 0, NULL);
    InitializeCriticalSection(&d->lock);
    d->mutex = CreateMutexW(NULL, FALSE, NULL);
    // Failure here does not fail the call. The instance is returned without a card, and BTD_Open
    // reports the error later.
    if (CfFindCardSlot(&d->state.slot) && CfBindCardServices(&d->services, CFWIRE_CE30_BUILD)) {
        d->bound = TRUE;
        CfByteRingInit(&d->state.transmit);
        CfByteRingInit(&d->state.receive);
        d->state.services = &d->services;
        d->card = static_cast<CfCardContext*>(LocalAlloc(LPTR, sizeof(CfCardContext)));
        if (d->card != NULL)
            InitializeCriticalSection(&d->card->lock);
        else
            SetLastError(ERROR_OUTOFMEMORY);
        d->state.context = d->card;
    }
    d->references = 1;
    g_driver = d;
    return reinterpret_cast<DWORD_PTR>(d);
}

__declspec(dllexport) BOOL BTD_Deinit(DWORD_PTR context) {
    CfDriver* d = g_driver;
    if (d == NULL || context != reinterpret_cast<DWORD_PTR>(d)) return Fail(ERROR_INVALID_HANDLE);
    if (--d->references > 0) return TRUE;
    LgxDeinit();
    Lock(d);
    // Comes before the teardown below because it enters the card's lock and still needs the card
    // context and the bound services.
    Release(d);  // whatever opens are still counted
    while (d->opens != NULL) {
        CfOpen* open = d->opens;
        d->opens = open->next;
        LocalFree(open);
    }
    Unlock(d);
    if (d->card != NULL) {
        DeleteCriticalSection(&d->card->lock);
        LocalFree(d->card);
    }
    // The interrupt callback enters the byte-ring locks, so they can be deleted only now that the
    // card is released.
    if (d->bound) {
        CfUnbindCardServices(&d->services);
        CfByteRingDelete(&d->state.transmit);
        CfByteRingDelete(&d->state.receive);
    }
    DeleteCriticalSection(&d->lock);
    CloseHandle(d->mutex);
    LocalFree(d);
    g_driver = NULL;
    return TRUE;
}

__declspec(dllexport) DWORD_PTR BTD_Open(DWORD_PTR context, DWORD access, DWORD) {
    CfDriver* d = g_driver;
    if (d == NULL || context != reinterpret_cast<DWORD_PTR>(d)) return Fail(ERROR_INVALID_HANDLE);
    if ((access & GENERIC_READ) == 0) return Fail(ERROR_INVALID_ACCESS);
    BOOL readWrite = (access & GENERIC_WRITE) != 0;
    CfOpen* open = NULL;
    Lock(d);
    // One read-write open at a time, and a read-only open is let in only beside it. If the
    // read-write handle closes first, remaining read-only opens keep the card up, and a new
    // read-write open joins without another BringUp.
    BOOL allowed = readWrite ? !d->readWriteOpen : d->readWriteOpen;
    if (!allowed)
        SetLastError(ERROR_ACCESS_DENIED);
    else if (d->openCount == 0 && !BringUp(d))
        allowed = FALSE;
    if (allowed) open = static_cast<CfOpen*>(LocalAlloc(LPTR, sizeof(CfOpen)));
    if (open != NULL) {
        open->readWrite = readWrite;
        open->next = d->opens;
        d->opens = open;
        if (readWrite) d->readWriteOpen = TRUE;
        ++d->openCount;
    } else if (allowed) {
        // BringUp has just succeeded but no open will hold the card, so it goes down again. The
        // error is set afterwards because calls inside Release could change it.
        if (d->openCount == 0) Release(d);
        SetLastError(ERROR_OUTOFMEMORY);
    }
    Unlock(d);
    return reinterpret_cast<DWORD_PTR>(open);
}

__declspec(dllexport) BOOL BTD_Close(DWORD_PTR context) {
    CfDriver* d = g_driver;
    if (d == NULL) return Fail(ERROR_INVALID_HANDLE);
    CfOpen* open = reinterpret_cast<CfOpen*>(context);
    Lock(d);
    // `link` addresses the pointer to rewrite, so removing the first open needs no special case.
    CfOpen** link = &d->opens;
    while (*link != NULL && *link != open) link = &(*link)->next;
    BOOL found = *link != NULL;
    if (found) {
        *link = open->next;
        if (open->readWrite) d->readWriteOpen = FALSE;
        // Only the last close reaches Release; with one read-write and one read-only open, the
        // count goes from 2 to 1 and the card stays up.
        if (--d->openCount == 0) Release(d);
        LocalFree(open);
    }
    Unlock(d);
    return found ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

__declspec(dllexport) BOOL
    BTD_IOControl(DWORD_PTR context, DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize, PDWORD actual) {
    CfDriver* d = g_driver;
    if (d == NULL) return Fail(ERROR_INVALID_HANDLE);
    // Held for the whole call, so a send waiting for the card's ready indication or for ring space
    // also holds up other control codes, opens and closes.
    WaitForSingleObject(d->mutex, INFINITE);
    BOOL ok;
    // Looked up under the mutex, so a handle closed while this call was waiting is refused.
    if (!IsOpen(d, reinterpret_cast<CfOpen*>(context))) {
        ok = Fail(ERROR_INVALID_HANDLE);
    } else if (actual == NULL) {
        ok = Fail(ERROR_INVALID_PARAMETER);
    } else {
        *actual = 0;
        ok = Dispatch(d, code, in, inSize, out, outSize, actual);
    }
    ReleaseMutex(d->mutex);
    return ok;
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

}  // extern "C"
