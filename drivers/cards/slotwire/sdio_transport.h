// Slotwire's one transport object: the card as an SD bus client, its start-up,
// sends on the caller's thread, the receive path on the bus driver's
// interrupt thread, the byte rings the stack reads, the named events and the
// SCO segmentation and reassembly thread.
#pragma once

#include <windows.h>
#include <sdcardddk.h>

#include "btd_interface.h"
#include "byte_ring.h"
#include "sco_sar.h"

// Statuses of the driver's own (bus statuses).
#define SDIO_E_NOT_SUPPORTED SD_API_STATUS_UNSUCCESSFUL        // 0xC0000003
#define SDIO_E_TOO_LONG SD_API_STATUS_INVALID_PARAMETER        // 0xC0000007
#define SDIO_E_NO_MEMORY SD_API_STATUS_INSUFFICIENT_RESOURCES  // 0xC000000E
#define SDIO_E_REMOVED SD_API_STATUS_DEVICE_REMOVED            // 0xC0000011
#define SDIO_E_CARD_UNUSABLE SD_API_STATUS_DEVICE_UNSUPPORTED  // 0xC0000017

#define SLOTWIRE_CLIENT_NAME TEXT("SD Bluetooth - A")
#define SLOTWIRE_COMMAND_MAX 276
#define SLOTWIRE_ACL_MAX 1020
#define SLOTWIRE_SCO_MAX 1020
#define SLOTWIRE_SCO_BLOCK_RING 40880
#define SLOTWIRE_SCO_FRAGMENT 120

// Tuning values of the driver key.
struct SdioTuning {
    DWORD eventBufferSize;
    DWORD aclBufferSize;
    DWORD scoBufferSize;
    DWORD rcvBufferSize;
    DWORD maxRetries;
    DWORD card1BitWhileIdle;
    DWORD force1Bit;
    DWORD overrideClockRate;
};

// One open of the device.
struct SdioOpen {
    class SdioTransport* owner;
    BOOL readWrite;
    SdioOpen* next;
};

class SdioTransport : public ScoPath {
public:
    SdioTransport();
    virtual ~SdioTransport();
    SdioTransport(const SdioTransport&) = delete;
    SdioTransport& operator=(const SdioTransport&) = delete;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    // Brings the card up; a bus status (0 on success).
    SD_API_STATUS Init(LPCWSTR activeKey);

    // Opens and closes (access rules of the driver). Open gives NULL with
    // the last error set.
    SdioOpen* Open(DWORD access);
    BOOL Close(SdioOpen* open);
    // The open when it is one of this transport's.
    BOOL IsOpen(SdioOpen* open);

    // Calls in flight (BTD_IOControl and sends), waited out before destruction.
    void Enter() { InterlockedIncrement(&m_callsInFlight); }
    void Leave() { InterlockedDecrement(&m_callsInFlight); }
    void WaitIdle();
    // Ends sends and the SCO thread's waits at once (before destruction).
    void Shutdown();

    // The control codes; each returns FALSE with the last error set.
    BOOL OpenLink(const BYTE* record, DWORD size);
    BOOL SendKind(BYTE service, const BYTE* packet, DWORD length, DWORD* actual);
    BOOL SendBlock(const BYTE* block, DWORD length);
    BOOL ReadOne(ByteRing& ring, BYTE* out, DWORD size, DWORD* actual);
    BOOL ReadBlocks(BYTE* out, DWORD size, DWORD* actual);

    ByteRing& EventRing() { return m_rings[0]; }
    ByteRing& AclRing() { return m_rings[1]; }
    ByteRing& ScoRing() { return m_rings[2]; }
    ByteRing& BlockRing() { return m_rings[3]; }

    // The bus driver's callbacks.
    static SD_API_STATUS InterruptCallback(SD_DEVICE_HANDLE device, PVOID context);
    static VOID SlotEventCallback(SD_DEVICE_HANDLE device, PVOID context, SD_SLOT_EVENT_TYPE type, PVOID data,
                                  DWORD size);

    // ScoPath: reassembled blocks up, SCO fragments down.
    DWORD Deliver(const BYTE* block, DWORD length) override;
    DWORD Send(const BYTE* packet, DWORD length) override;

    BOOL Removed() const { return m_removed != 0; }
    BOOL AcknowledgeMode() const { return m_acknowledgeMode; }
    DWORD MaxBlock() const { return m_maxBlock; }
    const SdioTuning& Tuning() const { return m_tuning; }

private:
    SD_API_STATUS ReadDeviceKeys(LPCWSTR activeKey);
    void ReadTuning();
    SD_API_STATUS CreateBuffers();
    SD_API_STATUS SetUpBus();
    SD_API_STATUS CheckInterface(const SDIO_CARD_INFO& info);
    SD_API_STATUS ReadRetryTuple();
    SD_API_STATUS ReadBlockTuple();
    SD_API_STATUS Handshake();
    SD_API_STATUS EnableInterrupts();
    SD_API_STATUS GetTuple(UCHAR code, BYTE* buffer, DWORD maxSize, DWORD* size);

    SD_API_STATUS RegisterIo(SD_IO_TRANSFER_TYPE direction, UCHAR function, DWORD address, BYTE* value);
    SD_API_STATUS WriteRegister(DWORD address, BYTE value) {
        return RegisterIo(SD_IO_WRITE, m_function, address, &value);
    }
    SD_API_STATUS Transfer(BOOL write, BYTE* buffer, DWORD length);
    void BusWide();
    void BusNarrow();
    SD_API_STATUS SendPacket(BYTE* staging, DWORD total);
    SD_API_STATUS ReceivePacket();
    SD_API_STATUS DiscardPacket(DWORD payload);
    void QueueReceived(BYTE service, DWORD length);
    void CloseEvents();
    void StopSco();

    // Card and bus.
    LPWSTR m_driverKey;
    SD_DEVICE_HANDLE m_device;
    SDCARD_API_FUNCTIONS m_bus;
    UCHAR m_function;
    BOOL m_interruptConnected;
    BOOL m_byteMode;
    BOOL m_acknowledgeMode;
    DWORD m_maxBlock;
    SdioTuning m_tuning;
    CRITICAL_SECTION m_busLock;       // the bus runs 4-bit around a transfer
    CRITICAL_SECTION m_transmitLock;  // one packet on the bus at a time
    volatile LONG m_removed;
    volatile LONG m_callsInFlight;

    // Received packets: HCI events, ACL, SCO, SCO blocks.
    ByteRing m_rings[4];
    BYTE* m_receiveBuffer;
    BYTE* m_staging[3];  // command, ACL, SCO: head and packet

    // SCO thread, and the block sends that run through it.
    ScoSar m_sco;
    BOOL m_scoRunning;
    LONG m_scoPosts;
    HANDLE m_scoIdle;                // set when the last block send leaves
    CRITICAL_SECTION m_scoLock;      // running flag, posts, reassembly
    CRITICAL_SECTION m_scoLifeLock;  // create and stop, one at a time

    // Opens.
    CRITICAL_SECTION m_openLock;
    SdioOpen* m_opens;
    DWORD m_openCount;
    BOOL m_readWriteOpen;
};
