/*
 * Carries HCI packets between the caller and BCSP channels on a serial link. Open builds the
 * events, rings and SCO thread, brings up the link, opens four channels and then posts one receive
 * buffer for each. Outgoing packets are copied into requests that their completion callbacks free.
 * Incoming ones land in a staging buffer, from which ReceiveDone moves them to a ring or, for SCO,
 * to reassembly. A packet that finds its ring full stays parked until Read frees a slot and Unpark
 * posts the channel again.
 */
#include "btd_transport.h"

#include <pkfuncs.h>

#include "btd_interface.h"
#include "lgx_client.h"
#include "reg_key.h"
#include "port_settings.h"
#include "uartlink_codes.h"

namespace {

const WCHAR kSerialName[] = TEXT("Bluetooth Serial");
const WCHAR kBcspName[] = TEXT("BCSP");
const WCHAR kConfigValue[] = TEXT("config");
const WCHAR kProcessIdValue[] = TEXT("ProcessId");
const WCHAR kVendorEventName[] = TEXT("MGMT_HC_EVENT");

const BYTE kChannelVendor = 2;
const BYTE kChannelHci = 5;
const BYTE kChannelAcl = 6;
const BYTE kChannelSco = 7;

// Ring sizes: packets x slot bytes.
const DWORD kEventPackets = 16, kEventSlot = 340;
const DWORD kAclPackets = 64, kAclSlot = 512;
const DWORD kScoBlockPackets = 100;
const BYTE kScoFragment = 60;

HANDLE CreateNamedEvent(LPCWSTR name) {
    return CreateEventW(NULL, FALSE, FALSE, name != NULL && name[0] ? name : NULL);
}

// The channel a packet kind travels on.
BOOL ChannelOfKind(DWORD kind, BYTE* channel) {
    // Indexed by kind, so the order must match the numeric values of the BTD_KIND_ constants. SCO
    // blocks are refused below because they travel through m_sar.
    static const BYTE kChannels[] = {kChannelHci, kChannelAcl, kChannelSco, 0, kChannelVendor};
    if (kind > BTD_KIND_VENDOR || kind == BTD_KIND_SCO_BLOCK) return FALSE;
    *channel = kChannels[kind];
    return TRUE;
}

// A send request and its copy of the packet, in one allocation.
BcspRequest* NewSendRequest(const BYTE* data, DWORD length) {
    // The packet bytes start right after the request structure, so freeing the request frees the
    // copy too.
    BcspRequest* request = static_cast<BcspRequest*>(LocalAlloc(LPTR, sizeof(BcspRequest) + length));
    if (request != NULL) memcpy(reinterpret_cast<BYTE*>(request + 1), data, length);
    return request;
}

}  // namespace

BtdTransport::BtdTransport()
    : m_hciEvent(NULL),
      m_aclEvent(NULL),
      m_scoEvent(NULL),
      m_scoSemaphore(NULL),
      m_scoBlockEvent(NULL),
      m_vendorEvent(NULL),
      m_reassembly(NULL),
      m_table(),
      m_paths(),
      m_linkUp(FALSE),
      m_shutDown(FALSE),
      m_parkCount(0) {
    static const BYTE kPathChannels[kPathCount] = {kChannelVendor, kChannelHci, kChannelAcl, kChannelSco};
    // Vendor replies share the event ring because StoreLocked turns them into HCI events. The null
    // ring marks the SCO path, whose packets go to reassembly.
    PacketRing* rings[kPathCount] = {&m_events, &m_events, &m_acl, NULL};
    static const DWORD kStaging[kPathCount] = {BTD_VENDOR_REPLY_MAX, kEventSlot, kAclSlot, BTD_SCO_BLOCK_MAX};
    for (int i = 0; i < kPathCount; ++i) {
        m_paths[i].owner = this;
        m_paths[i].channel = kPathChannels[i];
        m_paths[i].ring = rings[i];
        m_paths[i].stagingSize = kStaging[i];
    }
}

BtdTransport::~BtdTransport() {
    Shutdown();
    m_sar.Stop();
}

// Receive buffers are posted last because their channels exist only after StartLink. A failed step
// returns at once and leaves what was built for Shutdown.
DWORD BtdTransport::Open(LPCWSTR names[4]) {
    // The link runs once per transport object; a second open while its
    // threads run would start a second pump on the same engine.
    if (m_port.threadsStarted() || m_shutDown) return BTD_E_NO_TRANSPORT;
    DWORD result = CreateObjects(names);
    if (result != BTD_OK) return result;
    result = m_sar.Create(BTD_SCO_BLOCK_MAX, kScoFragment, this);
    if (result != BTD_OK) return result;
    result = StartLink();
    if (result != BTD_OK) return result;
    return PostReceiveBuffers();
}

// Keeps handles and buffers that already exist, so a repeated call does not leak them. The rings
// are different: PacketRing::Create empties and rebuilds them.
DWORD BtdTransport::CreateObjects(LPCWSTR names[4]) {
    if (m_hciEvent == NULL) m_hciEvent = CreateNamedEvent(names[0]);
    if (m_aclEvent == NULL) m_aclEvent = CreateNamedEvent(names[1]);
    if (m_scoEvent == NULL) m_scoEvent = CreateNamedEvent(names[2]);
    if (m_scoBlockEvent == NULL) m_scoBlockEvent = CreateNamedEvent(names[3]);
    if (m_vendorEvent == NULL) m_vendorEvent = CreateNamedEvent(kVendorEventName);
    if (m_scoSemaphore == NULL) m_scoSemaphore = CreateSemaphoreW(NULL, 1, 1, NULL);
    if (m_reassembly == NULL) m_reassembly = static_cast<BYTE*>(LocalAlloc(LPTR, BTD_SCO_BLOCK_MAX));
    if (m_hciEvent == NULL || m_aclEvent == NULL || m_scoEvent == NULL || m_scoBlockEvent == NULL ||
        m_vendorEvent == NULL || m_scoSemaphore == NULL || m_reassembly == NULL)
        return BTD_E_NO_EVENT;
    for (int i = 0; i < kPathCount; ++i) {
        ReceivePath& path = m_paths[i];
        if (path.ring == NULL) {
            path.staging = m_reassembly;
        } else if (path.staging == NULL) {
            path.staging = static_cast<BYTE*>(LocalAlloc(LPTR, path.stagingSize));
            if (path.staging == NULL) return BTD_E_NO_MEMORY;
        }
    }
    // The rings get the same names as the events above, so with a non-empty name both handles
    // refer to one event, and a stored packet wakes a thread waiting on that name.
    DWORD result = m_events.Create(kEventPackets, kEventSlot, names[0]);
    if (result == BTD_OK) result = m_acl.Create(kAclPackets, kAclSlot, names[1]);
    if (result == BTD_OK) result = m_scoBlocks.Create(kScoBlockPackets, BTD_SCO_BLOCK_MAX, names[3]);
    return result;
}

// Fails only when neither a port nor a process key was found; StartLink reports a missing port
// alone with its own code. Without BCSP settings the text stays empty, which ParsePortSettings
// reads as the default.
DWORD BtdTransport::ReadTransportConfig(LPWSTR port, LPWSTR settings, LPWSTR processKey) {
    port[0] = settings[0] = processKey[0] = 0;
    LgxLookupName(kSerialName, port, processKey);
    if (port[0] == 0 && processKey[0] == 0) return BTD_E_NO_SERIAL_NAME;

    WCHAR bcspKey[LGX_PATH_CHARS] = {0};
    LgxLookupName(kBcspName, NULL, bcspKey);
    if (bcspKey[0] != 0)
        RegKey(HKEY_LOCAL_MACHINE, bcspKey)
            .ReadString(kConfigValue, settings, BCSP_SETTINGS_MAX_BYTES / sizeof(WCHAR) + 1);
    return BTD_OK;
}

DWORD BtdTransport::StartLink() {
    WCHAR port[LGX_VALUE_CHARS];
    WCHAR settings[BCSP_SETTINGS_MAX_BYTES / sizeof(WCHAR) + 1];
    WCHAR processKey[LGX_PATH_CHARS];
    DWORD result = ReadTransportConfig(port, settings, processKey);
    if (result != BTD_OK) return result;
    if (port[0] == 0) return BTD_E_PORT_NAME;
    if (processKey[0] != 0) {
        // Records the process that owns the link (BTD_Open compares it).
        RegKey key;
        if (key.Create(HKEY_LOCAL_MACHINE, processKey))
            key.WriteDword(kProcessIdValue, HandleToUlong(GetOwnerProcess()));
    }
    if (!m_port.openPort(port, settings)) return BTD_E_PORT;
    if (!m_port.startThreads()) return BTD_E_PORT;
    if (!m_port.waitLinkUp(BTD_LINK_TIMEOUT)) return BTD_E_LINK;
    return OpenChannels();
}

DWORD BtdTransport::OpenChannels() {
    m_table.engine = m_port.getUartlink();
    static const struct {
        BYTE channel;
        int reliable;
    } kChannels[] = {{kChannelHci, 1}, {kChannelAcl, 1}, {kChannelSco, 0}, {kChannelVendor, 1}};
    // SCO is opened unreliable, the other three reliable. A failure part way leaves m_linkUp
    // false, so nothing is sent on the channels already opened.
    for (const auto& c : kChannels) {
        if (c.channel == 0 || !BcspOpenChannel(&m_table.channels[c.channel], m_table.engine, c.channel, c.reliable, 0))
            return BTD_E_CHANNEL;
        m_table.open[c.channel] = TRUE;
    }
    // Set last, because both send paths check this flag before they use the channel table.
    m_linkUp = TRUE;
    return BTD_OK;
}

DWORD BtdTransport::PostReceiveBuffers() {
    for (int i = 0; i < kPathCount; ++i) {
        ReceivePath& path = m_paths[i];
        if (path.request == NULL) {
            path.request = static_cast<BcspRequest*>(LocalAlloc(LPTR, sizeof(BcspRequest)));
            if (path.request == NULL) return BTD_E_NO_MEMORY;
            // The path is the callback context; it lies in m_paths, so its address holds as long
            // as the transport does.
            BcspInitRequest(path.request, path.staging, static_cast<uint16_t>(path.stagingSize), ReceiveDone, &path);
        }
        Repost(&path);
    }
    return BTD_OK;
}

// Completion leaves the received length in the request, so the buffer and its full size must be
// set again, or the next packet could be limited to the size of the last.
void BtdTransport::Repost(ReceivePath* path) {
    BcspSetRequestBuffer(path->request, path->staging, static_cast<uint16_t>(path->stagingSize));
    BcspPostReceive(&m_table.channels[path->channel], path->request);
}

// Moves a completed packet from its staging buffer into its queue (under
// the queue's lock); FALSE when the queue is full.
BOOL BtdTransport::StoreLocked(ReceivePath* path, DWORD length) {
    // Room is checked before any conversion, so a parked packet keeps its raw form in staging and
    // can be tried again. An empty event or ACL packet is refused by the ring, but TRUE is still
    // returned and the channel goes on receiving.
    if (!path->ring->HasRoomLocked()) return FALSE;
    if (path->channel != kChannelVendor) {
        path->ring->PutLocked(path->staging, length);
        return TRUE;
    }
    // A vendor reply becomes a synthetic HCI event.
    BYTE event[BTD_EVENT_HEADER + 1 + BTD_VENDOR_REPLY_MAX];
    const BYTE* reply = path->staging;
    BOOL keyed = length >= BTD_VENDOR_KEY_OFFSET + 2 &&
                 (reply[BTD_VENDOR_KEY_OFFSET] | (reply[BTD_VENDOR_KEY_OFFSET + 1] << 8)) == BTD_VENDOR_KEY;
    event[0] = keyed ? BTD_VENDOR_EVENT_KEYED : BTD_VENDOR_EVENT_OTHER;
    // A 10-byte reply gives a length byte of 11 and a 13-byte event. The largest reply, 250 bytes,
    // gives 251 and 253 bytes, which fits the 340-byte slot.
    event[1] = static_cast<BYTE>(length + 1);
    event[2] = BTD_VENDOR_EVENT_CHANNEL;
    memcpy(event + 3, reply, length);
    path->ring->PutLocked(event, length + 3);
    SetEvent(m_vendorEvent);
    return TRUE;
}

void BtdTransport::ReceiveDone(BcspRequest* request, uint32_t status, void* context) {
    ReceivePath* path = static_cast<ReceivePath*>(context);
    BtdTransport* self = path->owner;
    // The request is finished for good. Clearing the pointer keeps Shutdown from freeing it a
    // second time.
    if (status == kBcspAborted) {
        LocalFree(request);
        path->request = NULL;
        return;
    }
    DWORD length = request->length;
    if (path->ring == NULL) {
        self->m_sar.Reassemble(path->staging, length);
        self->Repost(path);
        return;
    }
    // A cut packet (status 2) is queued with the length delivered. It never
    // overtakes an earlier packet of another channel still waiting for room.
    path->ring->Lock();
    // Vendor replies and events share a ring, so an event that arrives while a vendor reply is
    // parked must park too, even if a slot has just become free.
    BOOL stored = self->OldestParkedLocked(path->ring) == NULL && self->StoreLocked(path, length);
    if (!stored) {
        path->parked = TRUE;
        path->parkOrder = ++self->m_parkCount;
        request->length = static_cast<uint16_t>(length);
    }
    path->ring->Unlock();
    // Posted after the ring lock is released, so the engine is not entered while holding it.
    if (stored) self->Repost(path);
}

// The caller holds the ring's lock. The signed difference keeps the order right when the counter
// wraps: 0xFFFFFFFF minus 1 reads as -2, so the earlier packet still counts as older.
BtdTransport::ReceivePath* BtdTransport::OldestParkedLocked(const PacketRing* ring) {
    ReceivePath* oldest = NULL;
    for (int i = 0; i < kPathCount; ++i) {
        ReceivePath& path = m_paths[i];
        if (path.ring == ring && path.parked &&
            (oldest == NULL || static_cast<LONG>(path.parkOrder - oldest->parkOrder) < 0))
            oldest = &path;
    }
    return oldest;
}

// Stores the waiting packets of a ring in the order they arrived, while
// there is room, and posts their channels again.
void BtdTransport::Unpark(PacketRing* ring) {
    // One entry per path is enough: a stored path loses its parked flag and cannot park again
    // before it is posted below.
    ReceivePath* resumed[kPathCount];
    int count = 0;
    ring->Lock();
    while (ReceivePath* path = OldestParkedLocked(ring)) {
        if (!StoreLocked(path, path->request->length)) break;
        path->parked = FALSE;
        resumed[count++] = path;
    }
    ring->Unlock();
    for (int i = 0; i < count; ++i) Repost(resumed[i]);
}

void BtdTransport::SendDone(BcspRequest* request, uint32_t, void*) { LocalFree(request); }

// Gives the semaphore back whatever the status, so an aborted fragment does not hold up the next
// one. Shutdown must therefore stop the port before it closes the semaphore.
void BtdTransport::ScoSendDone(BcspRequest* request, uint32_t, void* context) {
    ReleaseSemaphore(static_cast<BtdTransport*>(context)->m_scoSemaphore, 1, NULL);
    LocalFree(request);
}

// BTD_OK means the packet was handed over, not that it was delivered. Blocks go to the SCO thread,
// which sends their fragments through the other Send; the remaining valid kinds are submitted
// here.
DWORD BtdTransport::Send(const BYTE* data, DWORD length, DWORD kind) {
    if (kind == BTD_KIND_SCO_BLOCK) {
        if (length > BTD_SCO_BLOCK_MAX) return BTD_E_REFUSED;
        if (length < BTD_SCO_BLOCK_HEADER) return BTD_E_EMPTY;
        return m_sar.Post(data, length);
    }
    BYTE channel;
    if (!ChannelOfKind(kind, &channel)) return BTD_E_KIND;
    if (length == 0) return BTD_E_EMPTY;
    if (length > BTD_SEND_MAX) return BTD_E_REFUSED;
    if (!m_linkUp) return BTD_E_NO_TRANSPORT;
    BcspRequest* request = NewSendRequest(data, length);
    if (request == NULL) return BTD_E_NO_MEMORY;
    BcspInitRequest(request, reinterpret_cast<BYTE*>(request + 1), static_cast<uint16_t>(length), SendDone, this);
    if (!BcspSubmitSend(&m_table.channels[channel], request)) {
        LocalFree(request);
        return BTD_E_REFUSED;
    }
    return BTD_OK;
}

DWORD BtdTransport::Read(BYTE* buffer, DWORD* length, DWORD kind) {
    PacketRing* ring;
    BOOL gather = FALSE;
    switch (kind) {
        case BTD_KIND_COMMAND:
            ring = &m_events;
            break;
        case BTD_KIND_ACL:
            ring = &m_acl;
            break;
        case BTD_KIND_SCO_BLOCK:
            ring = &m_scoBlocks;
            gather = TRUE;
            break;
        case BTD_KIND_SCO:
        case BTD_KIND_VENDOR:
            return BTD_E_NO_RING;  // received SCO always goes through reassembly
        default:
            return BTD_E_KIND;
    }
    DWORD result = gather ? ring->GetMany(buffer, length) : ring->GetOne(buffer, length);
    // A successful read has freed a slot, so parked packets can move in. No receive path uses the
    // SCO block ring, so for it nothing resumes.
    if (result == BTD_OK) Unpark(ring);
    return result;
}

// Runs under the receive lock of m_sar. A full ring returns an error and the block is lost; SCO
// does not park.
DWORD BtdTransport::Deliver(const BYTE* block, DWORD length) { return m_scoBlocks.Put(block, length); }

// Sends one fragment for the SCO thread. The semaphore stays taken until ScoSendDone, so the
// thread waits here for the previous fragment to complete. Both failure exits after the wait give
// it back, or the next fragment would time out.
DWORD BtdTransport::Send(const BYTE* packet, DWORD length) {
    if (!m_linkUp) return BTD_E_NO_TRANSPORT;
    if (WaitForSingleObject(m_scoSemaphore, BTD_SCO_SEND_TIMEOUT) != WAIT_OBJECT_0) return BTD_E_REFUSED;
    BcspRequest* request = NewSendRequest(packet, length);
    if (request == NULL) {
        ReleaseSemaphore(m_scoSemaphore, 1, NULL);
        return BTD_E_NO_MEMORY;
    }
    BcspInitRequest(request, reinterpret_cast<BYTE*>(request + 1), static_cast<uint16_t>(length), ScoSendDone, this);
    if (!BcspSubmitSend(&m_table.channels[kChannelSco], request)) {
        LocalFree(request);
        ReleaseSemaphore(m_scoSemaphore, 1, NULL);
        return BTD_E_REFUSED;
    }
    return BTD_OK;
}

// Wakes waiting calls but frees nothing, since threads may still be using the objects.
void BtdTransport::Abort() {
    m_port.abortWait();
    m_sar.Abort();
}

void BtdTransport::Shutdown() {
    if (m_shutDown) return;
    m_shutDown = TRUE;
    // The SCO thread first, while the engine still completes its fragments;
    // then the port, whose engine completes every request it holds.
    m_sar.Stop();
    m_port.stop();
    m_linkUp = FALSE;
    for (int i = 0; i < kPathCount; ++i) {
        ReceivePath& path = m_paths[i];
        LocalFree(path.request);  // a request the engine no longer holds
        path.request = NULL;
        // The SCO path's staging is m_reassembly, which is freed once below.
        if (path.ring != NULL) LocalFree(path.staging);
        path.staging = NULL;
    }
    HANDLE handles[] = {m_hciEvent, m_aclEvent, m_scoEvent, m_scoBlockEvent, m_vendorEvent, m_scoSemaphore};
    for (HANDLE h : handles)
        if (h != NULL) CloseHandle(h);
    m_hciEvent = m_aclEvent = m_scoEvent = m_scoBlockEvent = m_vendorEvent = m_scoSemaphore = NULL;
    LocalFree(m_reassembly);
    m_reassembly = NULL;
}
