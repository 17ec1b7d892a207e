/*
 * Brings up an SD Bluetooth card, sends packets to it and sorts what it receives into byte rings.
 * Start-up reads the registry, creates the buffers, then sets up the bus and turns the card's
 * interrupt on last. A send puts head and packet into a staging buffer and goes out under the
 * transmit lock. The interrupt callback reads each packet into one receive buffer; events and ACL
 * go straight to their rings, while SCO passes through the reassembler and comes back as blocks
 * through Deliver. m_removed is the shared stop flag, and Shutdown and then WaitIdle belong before
 * destruction.
 */
#include "sdio_transport.h"

#include "lgx_client.h"
#include "reg_key.h"
#include "tagged_alloc.h"
#include "type_a.h"

namespace {

const WCHAR kPcmciaKey[] = TEXT("Drivers\\PCMCIA");
// 512 bytes make 256 WCHARs; the arrays sized from this add one more for the terminator.
constexpr DWORD kKeyBytes = 512;
constexpr DWORD kKeyChars = kKeyBytes / sizeof(WCHAR);
constexpr DWORD kRegisterTries = 3;
constexpr DWORD kHandshakeReads = 3;
constexpr DWORD kHandshakeMs = 100;
constexpr DWORD kRetryTupleMax = 36;
// The two bytes of the block size must both lie inside the tuple, hence the offset plus 2.
constexpr DWORD kBlockTupleMin = SD_CISTPL_FUNCE_MAX_BLOCK_OFFSET + 2;
constexpr DWORD kBlockTupleMax = 28;
constexpr DWORD kPacketsPerInterrupt = 32;  // the bus driver calls again while more wait
constexpr BYTE kBus1Bit = SD_IO_BUS_CD_DISABLE | SD_IO_BUS_WIDTH_1BIT;
constexpr BYTE kBus4Bit = SD_IO_BUS_CD_DISABLE | SD_IO_BUS_WIDTH_4BIT;

// In field order of SdioTuning: a 1024-byte receive buffer, 3 attempts per send, and Force1Bit on
// unless the driver key says otherwise.
const SdioTuning kDefaultTuning = {1548, 5160, 5160, 1024, 3, 0, 1, 0};

// The transport the bus driver's slot events may reach; cleared before the
// transport goes away.
CRITICAL_SECTION g_slotLock;
// Read and written under g_slotLock. Each constructor overwrites it, so it names the transport
// built last.
SdioTransport* g_slotTarget = NULL;
// Ties the lock's life to the module's static objects, so it exists before code run after static
// initialisation can build a transport.
struct SlotLockInit {
    SlotLockInit() { InitializeCriticalSection(&g_slotLock); }
    ~SlotLockInit() { DeleteCriticalSection(&g_slotLock); }
} g_slotLockInit;

// Bus errors that RegisterIo answers by trying again; any other status ends its loop at once.
BOOL IsRetryStatus(SD_API_STATUS status) {
    return status == SD_API_STATUS_CRC_ERROR || status == SD_API_STATUS_RESPONSE_TIMEOUT ||
           status == SD_API_STATUS_DATA_TIMEOUT;
}

// Sets the last error and yields FALSE, so a failing BOOL method can report and return in one
// statement.
DWORD Error(DWORD code) {
    SetLastError(code);
    return FALSE;
}

}  // namespace

// Being noexcept, a NULL from here makes the new expression give NULL without running the
// constructor, so the caller has to test the pointer.
void* SdioTransport::operator new(size_t size) noexcept { return TaggedAlloc(TAG_TRANSPORT, static_cast<DWORD>(size)); }
void SdioTransport::operator delete(void* block) { TaggedFree(block); }

// Touches neither card nor registry; that is left to Init, which can report failure. The members
// start in a state the destructor can take apart even when Init stopped half-way.
SdioTransport::SdioTransport()
    : m_driverKey(NULL),
      m_device(NULL),
      m_bus(),
      m_function(0),
      m_interruptConnected(FALSE),
      m_byteMode(TRUE),
      m_acknowledgeMode(TRUE),
      m_maxBlock(0),
      m_tuning(kDefaultTuning),
      m_removed(0),
      m_callsInFlight(0),
      m_receiveBuffer(NULL),
      m_staging{NULL, NULL, NULL},
      m_scoRunning(FALSE),
      m_scoPosts(0),
      m_scoIdle(NULL),
      m_opens(NULL),
      m_openCount(0),
      m_readWriteOpen(FALSE) {
    InitializeCriticalSection(&m_busLock);
    InitializeCriticalSection(&m_transmitLock);
    InitializeCriticalSection(&m_scoLock);
    InitializeCriticalSection(&m_scoLifeLock);
    InitializeCriticalSection(&m_openLock);
    // Auto-reset and unnamed. A signal left over from an earlier send only costs StopSco one more
    // turn of its loop, because it checks the count again.
    m_scoIdle = CreateEventW(NULL, FALSE, FALSE, NULL);
    // Published last, once the locks and fields are set, since a slot event may arrive from
    // another thread.
    EnterCriticalSection(&g_slotLock);
    g_slotTarget = this;
    LeaveCriticalSection(&g_slotLock);
}

// Takes things down in order of use: slot events, SCO thread, interrupt, then the events and
// memory those paths touch, and the locks at the end. Freeing a buffer or ring before the
// interrupt is disconnected would leave a running callback with a dead pointer.
SdioTransport::~SdioTransport() {
    EnterCriticalSection(&g_slotLock);
    // The comparison keeps a newer transport's registration in place when an older one is
    // destroyed.
    if (g_slotTarget == this) g_slotTarget = NULL;
    LeaveCriticalSection(&g_slotLock);
    // Makes the receive loop stop after its current packet and new sends fail, which shortens the
    // waits that follow.
    InterlockedExchange(&m_removed, 1);
    EnterCriticalSection(&m_scoLifeLock);
    StopSco();
    LeaveCriticalSection(&m_scoLifeLock);
    // After the disconnect no interrupt callback runs or will run.
    if (m_interruptConnected) m_bus.pSDIODisconnectInterrupt(m_device);
    CloseEvents();
    while (m_opens != NULL) {
        SdioOpen* open = m_opens;
        m_opens = open->next;
        TaggedFree(open);
    }
    TaggedFree(m_receiveBuffer);
    for (BYTE*& staging : m_staging) TaggedFree(staging);
    for (ByteRing& ring : m_rings) ring.Destroy();
    TaggedFree(m_driverKey);
    if (m_scoIdle != NULL) CloseHandle(m_scoIdle);
    DeleteCriticalSection(&m_openLock);
    DeleteCriticalSection(&m_scoLifeLock);
    DeleteCriticalSection(&m_scoLock);
    DeleteCriticalSection(&m_transmitLock);
    DeleteCriticalSection(&m_busLock);
}

// ---- Start-up ----------------------------------------------------------------

SD_API_STATUS SdioTransport::Init(LPCWSTR activeKey) {
    // Each step needs the one before: the tuning is read from the driver key found here, the
    // buffers take their sizes from the tuning, and the bus may deliver packets into those buffers
    // before SetUpBus returns. A failure returns at once and leaves the clean-up to the
    // destructor.
    SD_API_STATUS status = ReadDeviceKeys(activeKey);
    if (!SD_API_SUCCESS(status)) return status;
    ReadTuning();
    status = CreateBuffers();
    if (!SD_API_SUCCESS(status)) return status;
    return SetUpBus();
}

// The driver key and the SD device handle from the key that the LGX device
// names; then the loader's PnP id goes into the active key.
SD_API_STATUS SdioTransport::ReadDeviceKeys(LPCWSTR activeKey) {
    WCHAR path[kKeyChars + 1] = {};
    LgxGetRegistryPath(path, kKeyBytes);
    // Ends the string whatever was written, as up to 256 characters may have been filled in.
    path[kKeyChars] = 0;
    if (path[0] == 0) return SDIO_E_NOT_SUPPORTED;
    WCHAR driverKey[kKeyChars + 1];
    DWORD handle = 0;
    {
        RegKey key(HKEY_LOCAL_MACHINE, path);
        if (!key) return SDIO_E_NOT_SUPPORTED;
        BOOL ok = key.ReadString(TEXT("Key"), driverKey, ARRAYSIZE(driverKey)) &&
                  key.ReadDword(DEVLOAD_CLIENTINFO_VALNAME, &handle);
        if (!ok || driverKey[0] == 0) return SDIO_E_NOT_SUPPORTED;
    }
    // Counts the terminator, so the copy is a complete string: a key of 10 characters takes 22
    // bytes.
    DWORD bytes = static_cast<DWORD>((wcslen(driverKey) + 1) * sizeof(WCHAR));
    m_driverKey = static_cast<LPWSTR>(TaggedAlloc(TAG_KEY, bytes));
    if (m_driverKey == NULL) return SDIO_E_NO_MEMORY;
    memcpy(m_driverKey, driverKey, bytes);
    m_device = UlongToHandle(handle);

    WCHAR pnpId[kKeyChars + 1];
    BOOL hasPnpId = RegKey(HKEY_LOCAL_MACHINE, m_driverKey).ReadString(TEXT("BTLoaderPnpID"), pnpId, ARRAYSIZE(pnpId));
    // Without an active key nothing is published, and start-up still succeeds. A missing
    // BTLoaderPnpID is no error either; only PnpId is left out.
    if (activeKey != NULL) {
        RegKey active(HKEY_LOCAL_MACHINE, activeKey);
        active.WriteString(TEXT("Key"), kPcmciaKey);
        if (hasPnpId) active.WriteString(TEXT("PnpId"), pnpId);
    }
    return SD_API_STATUS_SUCCESS;
}

// Maps registry names to fields through member pointers, so a new value needs a field, a default
// and a row in the table. SetUpBus may still clear card1BitWhileIdle afterwards.
void SdioTransport::ReadTuning() {
    struct Value {
        LPCWSTR name;
        DWORD SdioTuning::*field;
    };
    static const Value kValues[] = {
        {TEXT("EventBufferSize"), &SdioTuning::eventBufferSize},
        {TEXT("ACLBufferSize"), &SdioTuning::aclBufferSize},
        {TEXT("SCOBufferSize"), &SdioTuning::scoBufferSize},
        {TEXT("RcvBufferSize"), &SdioTuning::rcvBufferSize},
        {TEXT("MaxRetries"), &SdioTuning::maxRetries},
        {TEXT("Card1BitWhileIdle"), &SdioTuning::card1BitWhileIdle},
        {TEXT("Force1Bit"), &SdioTuning::force1Bit},
        {TEXT("OverrideClockRate"), &SdioTuning::overrideClockRate},
    };
    m_tuning = kDefaultTuning;
    RegKey key(HKEY_LOCAL_MACHINE, m_driverKey);
    // A driver key that cannot be opened is not an error: the defaults stand.
    if (!key) return;
    for (const Value& v : kValues) key.ReadDword(v.name, &(m_tuning.*v.field));
}

// Attempts the staging and receive allocations even when a ring failed, and judges them all
// together at the end. What did succeed is freed by the destructor.
SD_API_STATUS SdioTransport::CreateBuffers() {
    static const DWORD kStagingSizes[3] = {SLOTWIRE_COMMAND_MAX, SLOTWIRE_ACL_MAX, SLOTWIRE_SCO_MAX};
    BOOL ok = EventRing().Create(m_tuning.eventBufferSize, kEventShape) &&
              AclRing().Create(m_tuning.aclBufferSize, kAclShape) &&
              ScoRing().Create(m_tuning.scoBufferSize, kScoShape) &&
              BlockRing().Create(SLOTWIRE_SCO_BLOCK_RING, kScoBlockShape);
    // A configured size of 0 still gets one byte, so DiscardPacket has somewhere to read to.
    m_receiveBuffer = static_cast<BYTE*>(TaggedAlloc(TAG_RECEIVE, m_tuning.rcvBufferSize ? m_tuning.rcvBufferSize : 1));
    for (int i = 0; i < 3; ++i)
        m_staging[i] = static_cast<BYTE*>(TaggedAlloc(TAG_STAGING, TYPE_A_HEAD + kStagingSizes[i]));
    if (!ok || m_receiveBuffer == NULL || !m_staging[0] || !m_staging[1] || !m_staging[2]) return SDIO_E_NO_MEMORY;
    return SD_API_STATUS_SUCCESS;
}

// The function table comes first because each later bus call goes through it. After registration
// and function enable, the bus width and clock are settled before the card's own registers and
// tuples are used.
SD_API_STATUS SdioTransport::SetUpBus() {
    m_bus.dwSize = sizeof(m_bus);
    SD_API_STATUS status = SDGetClientFunctions(&m_bus);
    if (!SD_API_SUCCESS(status)) return status;

    SDCARD_CLIENT_REGISTRATION_INFO client = {};
    // The structure was zeroed and one character is held back, so the name stays terminated even
    // when cut.
    wcsncpy(client.ClientName, SLOTWIRE_CLIENT_NAME, MAX_SDCARD_CLIENT_NAME - 1);
    client.pSlotEventCallBack = SlotEventCallback;
    client.ClientFlags = SD_CLIENT_HANDLES_RETRY;
    status = m_bus.pSDRegisterClient(m_device, this, &client);
    if (!SD_API_SUCCESS(status)) return status;

    SD_IO_FUNCTION_ENABLE_INFO enable = {3, 200};
    status = m_bus.pSDSetCardFeature(m_device, SD_IO_FUNCTION_ENABLE, &enable, sizeof(enable));
    if (!SD_API_SUCCESS(status)) return status;

    SDIO_CARD_INFO info = {};
    SD_CARD_INTERFACE bus = {};
    status = m_bus.pSDCardInfoQuery(m_device, SD_INFO_SDIO, &info, sizeof(info));
    if (SD_API_SUCCESS(status)) status = m_bus.pSDCardInfoQuery(m_device, SD_INFO_CARD_INTERFACE, &bus, sizeof(bus));
    if (!SD_API_SUCCESS(status)) return status;

    // A bus that is already 1 bit wide must not be switched around transfers: BusWide would put
    // the card on 4 bits while the host stays on 1. The forced case below clears the setting for
    // the same reason.
    if (bus.InterfaceMode == SD_INTERFACE_SD_MMC_1BIT) m_tuning.card1BitWhileIdle = 0;
    if (m_tuning.force1Bit && bus.InterfaceMode != SD_INTERFACE_SD_MMC_1BIT) {
        bus.InterfaceMode = SD_INTERFACE_SD_MMC_1BIT;
        status = m_bus.pSDSetCardFeature(m_device, SD_SET_CARD_INTERFACE, &bus, sizeof(bus));
        if (!SD_API_SUCCESS(status)) return status;
        m_tuning.card1BitWhileIdle = 0;
    }
    // Changes only the clock; the structure still holds the interface mode queried or forced
    // above.
    if (m_tuning.overrideClockRate != 0) {
        bus.ClockRate = m_tuning.overrideClockRate;
        status = m_bus.pSDSetCardFeature(m_device, SD_SET_CARD_INTERFACE, &bus, sizeof(bus));
        if (!SD_API_SUCCESS(status)) return status;
    }

    // ReadRetryTuple decides the acknowledge mode that Handshake and EnableInterrupts test, and
    // the block size must be known before an interrupt can start a transfer.
    status = CheckInterface(info);
    if (SD_API_SUCCESS(status)) status = ReadRetryTuple();
    if (SD_API_SUCCESS(status)) status = Handshake();
    if (SD_API_SUCCESS(status)) status = ReadBlockTuple();
    if (SD_API_SUCCESS(status)) status = EnableInterrupts();
    return status;
}

// Accepts the two Bluetooth device codes and refuses others. A type B card is switched by writing
// 0 to its mode register, which goes through m_function, so the function number has to be stored
// and checked first.
SD_API_STATUS SdioTransport::CheckInterface(const SDIO_CARD_INFO& info) {
    m_function = info.FunctionNumber;
    m_byteMode = (info.CardCapability & SD_IO_CARD_CAP_SUPPORTS_MULTI_BLOCK) == 0;
    if (m_function == 0 || m_function > SD_CMD53_FUNCTION_MASK) return SDIO_E_CARD_UNUSABLE;
    switch (info.DeviceCode) {
        case SDIO_STANDARD_BT_TYPE_A:
            return SD_API_STATUS_SUCCESS;
        case SDIO_STANDARD_BT_TYPE_B:
            return WriteRegister(TYPE_A_REG_MODE, 0);
        default:
            return SDIO_E_CARD_UNUSABLE;
    }
}

// A function tuple of at most `maxSize` bytes; *size 0 when the card has none.
SD_API_STATUS SdioTransport::GetTuple(UCHAR code, BYTE* buffer, DWORD maxSize, DWORD* size) {
    ULONG length = 0;
    // With no buffer the call only reports the length, which is checked against the caller's room
    // before the second call copies the data.
    SD_API_STATUS status = m_bus.pSDGetTuple(m_device, code, NULL, &length, FALSE);
    if (!SD_API_SUCCESS(status)) return status;
    *size = length;
    if (length == 0) return SD_API_STATUS_SUCCESS;
    if (length > maxSize) return SDIO_E_CARD_UNUSABLE;
    return m_bus.pSDGetTuple(m_device, code, buffer, &length, FALSE);
}

// Tuple 0x91, byte 2: 0 (or no tuple) acknowledge mode, 1 not, else unusable.
SD_API_STATUS SdioTransport::ReadRetryTuple() {
    BYTE tuple[kRetryTupleMax];
    DWORD size = 0;
    SD_API_STATUS status = GetTuple(SD_CISTPL_SDIO_STD, tuple, sizeof(tuple), &size);
    if (!SD_API_SUCCESS(status)) return status;
    if (size == 0) {
        m_acknowledgeMode = TRUE;
        return SD_API_STATUS_SUCCESS;
    }
    // Byte 2 exists only from a size of 3 on, so the size test has to come first.
    if (size < 3 || tuple[2] > 1) return SDIO_E_CARD_UNUSABLE;
    m_acknowledgeMode = tuple[2] == 0;
    return SD_API_STATUS_SUCCESS;
}

// Writes 0 to the handshake register and reads it until bit 0 is clear, at most three times, so it
// sleeps 200 ms at worst. Only a register error fails start-up; a bit still set after the last
// read does not. Cards without acknowledge mode skip it.
SD_API_STATUS SdioTransport::Handshake() {
    if (!m_acknowledgeMode) return SD_API_STATUS_SUCCESS;
    SD_API_STATUS status = WriteRegister(TYPE_A_REG_HANDSHAKE, 0);
    if (!SD_API_SUCCESS(status)) return status;
    for (DWORD i = 0; i < kHandshakeReads; ++i) {
        if (i != 0) Sleep(kHandshakeMs);  // the reads are 100 ms apart
        BYTE value = 0;
        status = RegisterIo(SD_IO_READ, m_function, TYPE_A_REG_HANDSHAKE, &value);
        if (!SD_API_SUCCESS(status)) return status;
        if ((value & 1) == 0) break;
    }
    return SD_API_STATUS_SUCCESS;
}

// Tuple 0x22 (function extension): the largest block the function takes.
SD_API_STATUS SdioTransport::ReadBlockTuple() {
    BYTE tuple[kBlockTupleMax];
    DWORD size = 0;
    SD_API_STATUS status = GetTuple(SD_CISTPL_FUNCE, tuple, sizeof(tuple), &size);
    if (!SD_API_SUCCESS(status)) return status;
    if (size < kBlockTupleMin || tuple[0] != SD_CISTPL_FUNCE_FUNCTION) return SDIO_E_CARD_UNUSABLE;
    // Low byte first: 0x00, 0x02 gives 0x0200, or 512. A larger value such as 0x0800 (2048) is cut
    // to 512 below.
    m_maxBlock = tuple[SD_CISTPL_FUNCE_MAX_BLOCK_OFFSET] | (tuple[SD_CISTPL_FUNCE_MAX_BLOCK_OFFSET + 1] << 8);
    // A byte-mode CMD53 moves 1 to 512 bytes.
    if (m_maxBlock == 0) return SDIO_E_CARD_UNUSABLE;
    if (m_maxBlock > SD_CMD53_MAX_BYTE_COUNT) m_maxBlock = SD_CMD53_MAX_BYTE_COUNT;
    return SD_API_STATUS_SUCCESS;
}

// Connects the callback first and lets the card raise interrupts last, so no interrupt comes from
// the card before someone handles it.
SD_API_STATUS SdioTransport::EnableInterrupts() {
    SD_API_STATUS status = m_bus.pSDIOConnectInterrupt(m_device, InterruptCallback);
    if (!SD_API_SUCCESS(status)) return status;
    // Set before the register writes, so the destructor disconnects even when one of them fails.
    m_interruptConnected = TRUE;
    if (m_acknowledgeMode) status = WriteRegister(TYPE_A_REG_RECEIVE_CONTROL, 0);
    // Puts the idle bus at 1 bit through function 0, the state BusWide expects to start from and
    // BusNarrow returns to.
    if (SD_API_SUCCESS(status) && m_tuning.card1BitWhileIdle) {
        BYTE narrow = kBus1Bit;
        status = RegisterIo(SD_IO_WRITE, 0, SD_IO_REG_BUS_CONTROL, &narrow);
    }
    if (SD_API_SUCCESS(status)) status = WriteRegister(TYPE_A_REG_INTERRUPT_ENABLE, 1);
    return status;
}

// ---- Bus access --------------------------------------------------------------

SD_API_STATUS SdioTransport::RegisterIo(SD_IO_TRANSFER_TYPE direction, UCHAR function, DWORD address, BYTE* value) {
    // Tries three times at most and only for CRC and timeout errors; the status of the last try is
    // returned. Each access moves one byte, and on a read `value` receives it.
    SD_API_STATUS status = SD_API_STATUS_UNSUCCESSFUL;
    for (DWORD i = 0; i < kRegisterTries; ++i) {
        status = m_bus.pSDReadWriteRegistersDirect(m_device, direction, function, address, FALSE, value, 1);
        if (!IsRetryStatus(status)) break;
    }
    return status;
}

// Moves `length` bytes through the data port in byte-mode CMD53 chunks.
SD_API_STATUS SdioTransport::Transfer(BOOL write, BYTE* buffer, DWORD length) {
    // A failed chunk ends the transfer with no record of how far it got, so callers treat the
    // whole buffer as lost. A length of 0 succeeds without touching the bus.
    DWORD done = 0;
    while (done < length) {
        DWORD chunk = TypeAChunk(length - done, m_maxBlock, write);
        SD_COMMAND_RESPONSE response = {};
        // Byte mode, address 0 of the card's function, without address increment: each chunk goes
        // through the same port.
        DWORD argument = BUILD_IO_RW_EXTENDED_ARG(write, 0, m_function, 0, 0, chunk);
        SD_API_STATUS status =
            m_bus.pSDSynchronousBusRequest(m_device, SD_IO_RW_EXTENDED, argument, write ? SD_WRITE : SD_READ,
                                           ResponseR5, &response, 1, chunk, buffer + done, 0);
        if (!SD_API_SUCCESS(status)) return status;
        done += chunk;
    }
    return SD_API_STATUS_SUCCESS;
}

// Returns holding m_busLock when the card idles at 1 bit, so each call needs its BusNarrow on the
// same thread. Otherwise both do nothing and take no lock; the setting must therefore not change
// between the two.
void SdioTransport::BusWide() {
    if (!m_tuning.card1BitWhileIdle) return;
    EnterCriticalSection(&m_busLock);
    BYTE wide = kBus4Bit;
    RegisterIo(SD_IO_WRITE, 0, SD_IO_REG_BUS_CONTROL, &wide);
}

// Narrows the bus before releasing the lock. The other way round, this write could cut the width
// under a thread that had just widened it.
void SdioTransport::BusNarrow() {
    if (!m_tuning.card1BitWhileIdle) return;
    BYTE narrow = kBus1Bit;
    RegisterIo(SD_IO_WRITE, 0, SD_IO_REG_BUS_CONTROL, &narrow);
    LeaveCriticalSection(&m_busLock);
}

// Sends head and packet; a data error sends the whole packet again, up to
// MaxRetries attempts (0: no limit). Called under the transmit lock.
SD_API_STATUS SdioTransport::SendPacket(BYTE* staging, DWORD total) {
    // Counts failed sends, the first included: with MaxRetries 3 the packet goes out at most three
    // times, and with 1 it is never repeated. Errors other than CRC return after one send.
    DWORD attempts = 0;
    for (;;) {
        // The bus is taken per attempt, not for the whole loop, so the interrupt callback can get
        // its turn between repeats.
        BusWide();
        SD_API_STATUS status = Transfer(TRUE, staging, total);
        BusNarrow();
        if (SD_API_SUCCESS(status)) return status;
        // The card drops what it got of the packet, whether it comes again
        // or not, so the next packet starts on a clean slate.
        SD_API_STATUS reset = WriteRegister(TYPE_A_REG_TRANSMIT_CONTROL, 1);
        if (status != SD_API_STATUS_CRC_ERROR) return status;
        ++attempts;
        if (m_tuning.maxRetries != 0 && attempts >= m_tuning.maxRetries) return status;
        if (!SD_API_SUCCESS(reset)) return reset;
        // Keeps an unlimited retry (MaxRetries 0) from running on after the card is gone or
        // Shutdown was called.
        if (Removed()) return SDIO_E_REMOVED;
    }
}

// ---- Sends -------------------------------------------------------------------

BOOL SdioTransport::SendKind(BYTE service, const BYTE* packet, DWORD length, DWORD* actual) {
    // Indexed by service, which must be 0 to 3. The 0 entry refuses service 0, as length is at
    // least 1 here, so `service - 1` stays in range below. Service 2, for example, is held to 1020
    // bytes and uses m_staging[1].
    static const DWORD kLimits[4] = {0, SLOTWIRE_COMMAND_MAX, SLOTWIRE_ACL_MAX, SLOTWIRE_SCO_MAX};
    if (packet == NULL || length == 0) return Error(ERROR_INVALID_PARAMETER);
    if (Removed() || length > kLimits[service]) return Error(ERROR_IO_DEVICE);
    Enter();
    // Covers the staging buffer as well as the bus, so the copy has to happen inside. The bus lock
    // is taken within this one, in SendPacket.
    EnterCriticalSection(&m_transmitLock);
    BYTE* staging = m_staging[service - 1];
    TypeAHead(staging, TYPE_A_HEAD + length, service);
    memcpy(staging + TYPE_A_HEAD, packet, length);
    SD_API_STATUS status = SendPacket(staging, TYPE_A_HEAD + length);
    LeaveCriticalSection(&m_transmitLock);
    Leave();
    if (!SD_API_SUCCESS(status)) return Error(ERROR_IO_DEVICE);
    // Counts the caller's bytes, without the head added here.
    if (actual != NULL) *actual = length;
    return TRUE;
}

// The way down for SCO fragments. It joins the same transmit lock as the caller's sends, and any
// failure becomes the one status SDIO_E_TOO_LONG.
DWORD SdioTransport::Send(const BYTE* packet, DWORD length) {
    return SendKind(TYPE_A_SERVICE_SCO, packet, length, NULL) ? 0 : SDIO_E_TOO_LONG;
}

// Hands a block to the SCO thread instead of sending it here. The block must hold at least its
// header and at most BTD_SCO_BLOCK_MAX bytes.
BOOL SdioTransport::SendBlock(const BYTE* block, DWORD length) {
    if (block == NULL || length < BTD_SCO_BLOCK_HEADER) return Error(ERROR_INVALID_PARAMETER);
    if (length > BTD_SCO_BLOCK_MAX || Removed()) return Error(ERROR_IO_DEVICE);
    // The flag test and the count form one step. StopSco clears the flag under the same lock, so
    // it either sees this post in the count or this call sees the flag cleared.
    EnterCriticalSection(&m_scoLock);
    BOOL running = m_scoRunning;
    if (running) ++m_scoPosts;
    LeaveCriticalSection(&m_scoLock);
    if (!running) return Error(ERROR_IO_DEVICE);
    // Post waits for a free send buffer; a new open or a shutdown ends the
    // wait (Abort) and waits for this call to leave before stopping.
    DWORD result = m_sco.Post(block, length);
    EnterCriticalSection(&m_scoLock);
    // The last post out wakes a waiting StopSco; it runs on failure too, or that wait would never
    // end.
    if (--m_scoPosts == 0) SetEvent(m_scoIdle);
    LeaveCriticalSection(&m_scoLock);
    return result == 0 ? TRUE : Error(ERROR_IO_DEVICE);
}

// ---- Reads -------------------------------------------------------------------

BOOL SdioTransport::ReadOne(ByteRing& ring, BYTE* out, DWORD size, DWORD* actual) {
    // A NULL buffer is accepted only with size 0. A packet that does not fit is refused but stays
    // in the ring, so the caller can come back with a larger buffer.
    if (out == NULL && size != 0) return Error(ERROR_INVALID_PARAMETER);
    switch (ring.Take(out, size, FALSE, actual)) {
        case RING_READ_OK:
            return TRUE;
        case RING_READ_TOO_SMALL:
            return Error(ERROR_INVALID_PARAMETER);
        default:
            return FALSE;
    }
}

// Gathers as many whole blocks as fit. The ring's result is not passed on: an empty ring is also
// TRUE, and the caller learns from `actual` what was copied.
BOOL SdioTransport::ReadBlocks(BYTE* out, DWORD size, DWORD* actual) {
    if (out == NULL || size == 0) return Error(ERROR_INVALID_PARAMETER);
    BlockRing().Take(out, size, TRUE, actual);
    return TRUE;
}

// ---- Receive path --------------------------------------------------------------

SD_API_STATUS SdioTransport::InterruptCallback(SD_DEVICE_HANDLE, PVOID context) {
    // `context` is the transport given to pSDRegisterClient. The bus stays wide for the whole
    // batch, so in 1-bit idle mode a send waits until the batch is over.
    SdioTransport* self = static_cast<SdioTransport*>(context);
    self->BusWide();
    for (DWORD n = 0; n < kPacketsPerInterrupt && !self->Removed(); ++n) {
        BYTE status = 0;
        if (!SD_API_SUCCESS(self->RegisterIo(SD_IO_READ, self->m_function, TYPE_A_REG_INTERRUPT_STATUS, &status)) ||
            (status & 1) == 0)
            break;
        // The pending bit is written back before the packet is read. If that write fails the
        // packet is left alone and the loop looks at the status again.
        if (SD_API_SUCCESS(self->WriteRegister(TYPE_A_REG_INTERRUPT_STATUS, 1))) self->ReceivePacket();
    }
    self->BusNarrow();
    return SD_API_STATUS_SUCCESS;
}

// Reads the head, then exactly the payload it announces. Runs only from the interrupt callback,
// which is why m_receiveBuffer has no lock of its own.
SD_API_STATUS SdioTransport::ReceivePacket() {
    BYTE head[TYPE_A_HEAD];
    SD_API_STATUS status = Transfer(FALSE, head, TYPE_A_HEAD);
    // A CRC error writes 1 where a taken packet gets 0, and nothing is queued. The same holds for
    // the payload below.
    if (status == SD_API_STATUS_CRC_ERROR) return WriteRegister(TYPE_A_REG_RECEIVE_CONTROL, 1);
    if (!SD_API_SUCCESS(status)) return status;
    DWORD total = TypeATotal(head);
    BYTE service = head[3];
    // A total below the head size would wrap around in unsigned arithmetic; it becomes 0 here and
    // is refused by the next test.
    DWORD payload = total > TYPE_A_HEAD ? total - TYPE_A_HEAD : 0;
    // With the default buffer a payload of 1024 bytes is taken and one of 1025 is discarded,
    // before a byte of it is read into the buffer.
    if (payload > m_tuning.rcvBufferSize || total < TYPE_A_HEAD ||
        (service != TYPE_A_SERVICE_ACL && service != TYPE_A_SERVICE_SCO && service != TYPE_A_SERVICE_EVENT)) {
        DiscardPacket(payload);
        return payload > m_tuning.rcvBufferSize ? SDIO_E_NO_MEMORY : SDIO_E_NOT_SUPPORTED;
    }
    status = Transfer(FALSE, m_receiveBuffer, payload);
    if (status == SD_API_STATUS_CRC_ERROR) return WriteRegister(TYPE_A_REG_RECEIVE_CONTROL, 1);
    if (!SD_API_SUCCESS(status)) return status;
    QueueReceived(service, payload);
    // Acknowledged after queuing, whether or not the ring had room: a packet dropped there is not
    // asked for again.
    if (m_acknowledgeMode) return WriteRegister(TYPE_A_REG_RECEIVE_CONTROL, 0);
    return SD_API_STATUS_SUCCESS;
}

// A packet the driver cannot take still has to leave the card, or it
// interrupts for ever: acknowledged unread, or (without acknowledgement)
// read through the receive buffer and dropped.
SD_API_STATUS SdioTransport::DiscardPacket(DWORD payload) {
    if (m_acknowledgeMode) return WriteRegister(TYPE_A_REG_RECEIVE_CONTROL, 0);
    // Matches the one-byte minimum of CreateBuffers. With 1024 bytes of room a payload of 3000 is
    // read as 1024, 1024 and 952.
    DWORD room = m_tuning.rcvBufferSize ? m_tuning.rcvBufferSize : 1;
    while (payload > 0) {
        DWORD n = payload < room ? payload : room;
        SD_API_STATUS status = Transfer(FALSE, m_receiveBuffer, n);
        if (!SD_API_SUCCESS(status)) return status;
        payload -= n;
    }
    return SD_API_STATUS_SUCCESS;
}

// Queues a received packet whose length agrees with its own head.
void SdioTransport::QueueReceived(BYTE service, DWORD length) {
    // After removal packets are still stored but no longer wake a reader.
    BOOL signal = !Removed();
    switch (service) {
        case TYPE_A_SERVICE_EVENT:
            if (PacketLength(kEventShape, m_receiveBuffer, length) != 0)
                EventRing().Put(m_receiveBuffer, length, signal);
            break;
        case TYPE_A_SERVICE_ACL:
            if (PacketLength(kAclShape, m_receiveBuffer, length) != 0) AclRing().Put(m_receiveBuffer, length, signal);
            break;
        default:
            // ReceivePacket lets three services through, so this is SCO. Holding the lock across
            // Reassemble means that once StopSco has cleared the flag, no packet is inside the
            // reassembler.
            EnterCriticalSection(&m_scoLock);
            if (m_scoRunning) m_sco.Reassemble(m_receiveBuffer, length);
            LeaveCriticalSection(&m_scoLock);
            break;
    }
}

// Takes a finished block from the SCO side into the block ring. A block that does not fit is
// dropped and reported as SDIO_E_NO_MEMORY.
DWORD SdioTransport::Deliver(const BYTE* block, DWORD length) {
    return BlockRing().Put(block, length, !Removed()) ? 0 : SDIO_E_NO_MEMORY;
}

// Only marks the transport as removed; sends and the receive loop notice it themselves. `context`
// is compared, not dereferenced, because the transport it names may already be gone.
VOID SdioTransport::SlotEventCallback(SD_DEVICE_HANDLE, PVOID context, SD_SLOT_EVENT_TYPE type, PVOID, DWORD) {
    if (type != SDCardEjected) return;
    EnterCriticalSection(&g_slotLock);
    if (g_slotTarget != NULL && g_slotTarget == context) InterlockedExchange(&g_slotTarget->m_removed, 1);
    LeaveCriticalSection(&g_slotLock);
}

// ---- Link, opens and shutdown ----------------------------------------------------

// Stops the SCO thread once no block send waits in it any more. The
// receive path stops handing it packets first; the thread is joined outside
// the SCO lock, since its sends may wait on the bus.
void SdioTransport::StopSco() {
    // Callers hold m_scoLifeLock. Abort comes after the flag is cleared, so no new post can start
    // once the waiting ones are being released.
    EnterCriticalSection(&m_scoLock);
    m_scoRunning = FALSE;
    m_sco.Abort();
    while (m_scoPosts != 0) {
        // The lock is let go during the wait because a leaving post needs it to lower the count.
        LeaveCriticalSection(&m_scoLock);
        WaitForSingleObject(m_scoIdle, INFINITE);
        EnterCriticalSection(&m_scoLock);
    }
    LeaveCriticalSection(&m_scoLock);
    m_sco.Stop();
}

// Each handle is taken out of its ring before it is closed, so a Put running at the same time
// cannot set a closed event.
void SdioTransport::CloseEvents() {
    for (ByteRing& ring : m_rings) {
        HANDLE event = ring.SwapEvent(NULL);
        if (event != NULL) CloseHandle(event);
    }
}

// Opens the four named events, one per ring in ring order, and starts the SCO thread afresh. It
// may be called again on a live link: the new events replace the old ones and the previous thread
// is stopped first.
BOOL SdioTransport::OpenLink(const BYTE* record, DWORD size) {
    if (record == NULL || size != sizeof(BtdOpenRecord)) return Error(ERROR_INVALID_PARAMETER);
    HANDLE events[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Each name is bounded by its field.
        WCHAR name[BTD_EVENT_NAME_CHARS + 1];
        // Name i starts at i times the field size. The field may be full with no terminator, so
        // one is added behind it.
        memcpy(name, record + i * BTD_EVENT_NAME_CHARS * sizeof(WCHAR), BTD_EVENT_NAME_CHARS * sizeof(WCHAR));
        name[BTD_EVENT_NAME_CHARS] = 0;
        events[i] = CreateEventW(NULL, FALSE, FALSE, name);
        if (events[i] == NULL) {
            // No ring has been touched yet, so a failure here leaves the earlier link as it was.
            for (int k = 0; k < i; ++k) CloseHandle(events[k]);
            return Error(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    // Starts only when all four events exist. The old handle is closed after the swap, when the
    // ring no longer refers to it.
    for (int i = 0; i < 4; ++i) {
        HANDLE old = m_rings[i].SwapEvent(events[i]);
        if (old != NULL) CloseHandle(old);
    }
    EnterCriticalSection(&m_scoLifeLock);
    StopSco();
    DWORD result = m_sco.Create(BTD_SCO_BLOCK_MAX, SLOTWIRE_SCO_FRAGMENT, this);
    if (result != 0) m_sco.Stop();
    EnterCriticalSection(&m_scoLock);
    // Set only after Create has succeeded; until then SendBlock fails and received SCO packets are
    // dropped.
    m_scoRunning = result == 0;
    LeaveCriticalSection(&m_scoLock);
    LeaveCriticalSection(&m_scoLifeLock);
    return result == 0 ? TRUE : Error(ERROR_NOT_ENOUGH_MEMORY);
}

// Raising the flag first ends retry loops and refuses new sends, so the SCO thread can be joined
// soon. The interrupt stays connected until the destructor.
void SdioTransport::Shutdown() {
    InterlockedExchange(&m_removed, 1);
    EnterCriticalSection(&m_scoLifeLock);
    StopSco();
    LeaveCriticalSection(&m_scoLifeLock);
}

// Polls every 100 ms until each Enter has had its Leave. It does not stop new calls from entering;
// the caller has to see to that.
void SdioTransport::WaitIdle() {
    while (m_callsInFlight != 0) Sleep(100);
}

// Read access is required, so a write-only request fails with ERROR_INVALID_ACCESS. A refused
// combination and a failed allocation both give ERROR_ACCESS_DENIED.
SdioOpen* SdioTransport::Open(DWORD access) {
    BOOL reads = (access & GENERIC_READ) != 0;
    BOOL writes = (access & GENERIC_WRITE) != 0;
    if (!reads) {
        SetLastError(ERROR_INVALID_ACCESS);
        return NULL;
    }
    EnterCriticalSection(&m_openLock);
    SdioOpen* open = NULL;
    // One read-write open; read-only opens only beside it.
    if (writes ? !m_readWriteOpen : m_readWriteOpen)
        open = static_cast<SdioOpen*>(TaggedAlloc(TAG_OPEN, sizeof(SdioOpen)));
    if (open != NULL) {
        open->owner = this;
        open->readWrite = writes;
        open->next = m_opens;
        m_opens = open;
        if (writes) m_readWriteOpen = TRUE;
        ++m_openCount;
    }
    LeaveCriticalSection(&m_openLock);
    if (open == NULL) SetLastError(ERROR_ACCESS_DENIED);
    return open;
}

// Compares pointers along the list and never reads through `open`, so a handle that was already
// closed can be asked about.
BOOL SdioTransport::IsOpen(SdioOpen* open) {
    EnterCriticalSection(&m_openLock);
    SdioOpen* o = m_opens;
    while (o != NULL && o != open) o = o->next;
    LeaveCriticalSection(&m_openLock);
    return o != NULL;
}

// Looks the open up before using it, so an unknown or closed one gives FALSE. Read-only opens may
// outlast the read-write one; the link's events then stay, and a new read-write open is allowed.
BOOL SdioTransport::Close(SdioOpen* open) {
    EnterCriticalSection(&m_openLock);
    SdioOpen** link = &m_opens;
    while (*link != NULL && *link != open) link = &(*link)->next;
    BOOL found = *link != NULL;
    if (found) {
        *link = open->next;
        if (open->readWrite) m_readWriteOpen = FALSE;
        // The events belong to the link: they go with the last close.
        if (--m_openCount == 0) CloseEvents();
        TaggedFree(open);
    }
    LeaveCriticalSection(&m_openLock);
    return found;
}
