// The SD bus driver's client interface, as Windows CE declares it for SD and
// SDIO client drivers. A client gets the bus driver's functions as a table
// (SDGetClientFunctions) and calls them through it with the device handle
// that the bus driver gave it (the ClientInfo value of its registry key).
#pragma once

#include "windows.h"
#include "sdcard.h"

// Defines the types, status codes and function table through which an SD or SDIO client driver
// works with the bus driver. The client sets dwSize in an SDCARD_API_FUNCTIONS, has
// SDGetClientFunctions fill it, and then passes its device handle to each function it calls
// through the table. Registration supplies the context and the slot event callback; queries,
// feature changes, register access and bus requests follow. Several calls take an untyped pointer
// whose record is chosen by an enum argument, so the enum, the record and the size passed must
// agree.
typedef PVOID SD_DEVICE_HANDLE;
typedef LONG SD_API_STATUS;

// The signed cast does the work: 0xC0000008 turns negative and fails the test, whereas as an
// unsigned value it would pass. SD_API_STATUS_PENDING is 1 and therefore counts as success, so
// code that needs a finished request has to check for it separately.
#define SD_API_SUCCESS(Status) ((SD_API_STATUS)(Status) >= 0)

// ---- Statuses --------------------------------------------------------------
#define SD_API_STATUS_SUCCESS ((SD_API_STATUS)0x00000000L)
#define SD_API_STATUS_PENDING ((SD_API_STATUS)0x00000001L)
#define SD_API_STATUS_BUFFER_OVERFLOW ((SD_API_STATUS)0xC0000001L)
#define SD_API_STATUS_DEVICE_BUSY ((SD_API_STATUS)0xC0000002L)
#define SD_API_STATUS_UNSUCCESSFUL ((SD_API_STATUS)0xC0000003L)
#define SD_API_STATUS_NOT_IMPLEMENTED ((SD_API_STATUS)0xC0000004L)
#define SD_API_STATUS_ACCESS_VIOLATION ((SD_API_STATUS)0xC0000005L)
#define SD_API_STATUS_INVALID_HANDLE ((SD_API_STATUS)0xC0000006L)
#define SD_API_STATUS_INVALID_PARAMETER ((SD_API_STATUS)0xC0000007L)
#define SD_API_STATUS_NO_SUCH_DEVICE ((SD_API_STATUS)0xC0000008L)
#define SD_API_STATUS_INVALID_DEVICE_REQUEST ((SD_API_STATUS)0xC0000009L)
#define SD_API_STATUS_NO_MEMORY ((SD_API_STATUS)0xC000000AL)
#define SD_API_STATUS_BUS_DRIVER_NOT_READY ((SD_API_STATUS)0xC000000BL)
#define SD_API_STATUS_DATA_ERROR ((SD_API_STATUS)0xC000000CL)
#define SD_API_STATUS_CRC_ERROR ((SD_API_STATUS)0xC000000DL)
#define SD_API_STATUS_INSUFFICIENT_RESOURCES ((SD_API_STATUS)0xC000000EL)
#define SD_API_STATUS_DEVICE_NOT_CONNECTED ((SD_API_STATUS)0xC0000010L)
#define SD_API_STATUS_DEVICE_REMOVED ((SD_API_STATUS)0xC0000011L)
#define SD_API_STATUS_DEVICE_NOT_RESPONDING ((SD_API_STATUS)0xC0000012L)
#define SD_API_STATUS_CANCELED ((SD_API_STATUS)0xC0000013L)
#define SD_API_STATUS_RESPONSE_TIMEOUT ((SD_API_STATUS)0xC0000014L)
#define SD_API_STATUS_DATA_TIMEOUT ((SD_API_STATUS)0xC0000015L)
#define SD_API_STATUS_DEVICE_RESPONSE_ERROR ((SD_API_STATUS)0xC0000016L)
#define SD_API_STATUS_DEVICE_UNSUPPORTED ((SD_API_STATUS)0xC0000017L)
#define SD_API_STATUS_SHUT_DOWN ((SD_API_STATUS)0xC0000018L)

// ---- Client registration ---------------------------------------------------
#define MAX_SDCARD_CLIENT_NAME 32
#define SD_CLIENT_HANDLES_RETRY 0x00000001  // the client retries failed requests itself

// Numbering starts at 1 and runs to 6 for SDCardSelectRequest, so a zeroed value matches no event.
// The order fixes the values; inserting a name in the middle would renumber those after it.
typedef enum _SD_SLOT_EVENT_TYPE {
    SDCardEjected = 1,
    SDCardBeginSelectDeselect,
    SDCardDeselected,
    SDCardSelected,
    SDCardDeselectRequest,
    SDCardSelectRequest,
} SD_SLOT_EVENT_TYPE;

// pData depends on SlotEventType, and DataLength gives its size in bytes.
typedef VOID (*PSD_SLOT_EVENT_CALLBACK)(SD_DEVICE_HANDLE hDevice, PVOID pContext, SD_SLOT_EVENT_TYPE SlotEventType,
                                        PVOID pData, DWORD DataLength);

typedef struct _SDCARD_CLIENT_REGISTRATION_INFO {
    // Stored inside the record, with room for 31 characters and the terminating null.
    WCHAR ClientName[MAX_SDCARD_CLIENT_NAME];
    PSD_SLOT_EVENT_CALLBACK pSlotEventCallBack;
    DWORD ClientFlags;
} SDCARD_CLIENT_REGISTRATION_INFO, *PSDCARD_CLIENT_REGISTRATION_INFO;

// ---- Card features (SDSetCardFeature) --------------------------------------
typedef enum _SD_SET_FEATURE_TYPE {
    // The value passed to SDSetCardFeature decides which record pCardInfo must point to; where a
    // record applies, its name stands beside the value.
    SD_IO_FUNCTION_ENABLE = 0,  // SD_IO_FUNCTION_ENABLE_INFO
    SD_IO_FUNCTION_DISABLE = 1,
    SD_IO_FUNCTION_SET_BLOCK_SIZE = 2,
    SD_SET_DATA_TRANSFER_CLOCKS = 3,
    SD_SET_CARD_INTERFACE = 4,  // SD_CARD_INTERFACE
} SD_SET_FEATURE_TYPE;

typedef struct _SD_IO_FUNCTION_ENABLE_INFO {
    // Together with Interval this bounds the wait for the function to become ready: 100 polls at
    // 10 ms give up after roughly a second.
    ULONG ReadyRetryCount;  // polls of the function's ready bit
    ULONG Interval;         // milliseconds between polls
} SD_IO_FUNCTION_ENABLE_INFO, *PSD_IO_FUNCTION_ENABLE_INFO;
// Holds only while ULONG is 32 bits wide. A host whose ULONG were a 64-bit long would give 16, and
// the build stops here instead of passing a record of the wrong layout.
static_assert(sizeof(SD_IO_FUNCTION_ENABLE_INFO) == 8);

typedef enum _SD_INTERFACE_MODE {
    SD_INTERFACE_SD_MMC_1BIT = 0,
    SD_INTERFACE_SD_4BIT = 1,
} SD_INTERFACE_MODE;

typedef struct _SD_CARD_INTERFACE {
    SD_INTERFACE_MODE InterfaceMode;
    ULONG ClockRate;  // Hz
    BOOL WriteProtected;
} SD_CARD_INTERFACE, *PSD_CARD_INTERFACE;
// Three 4-byte fields, which also pins the enum to 4 bytes.
static_assert(sizeof(SD_CARD_INTERFACE) == 12);

// ---- Card information (SDCardInfoQuery) ------------------------------------
typedef enum _SD_INFO_TYPE {
    SD_INFO_REGISTER_OCR = 0,
    SD_INFO_REGISTER_CID = 1,
    SD_INFO_REGISTER_CSD = 2,
    SD_INFO_REGISTER_RCA = 3,
    SD_INFO_REGISTER_IO_OCR = 4,
    SD_INFO_CARD_INTERFACE = 5,  // SD_CARD_INTERFACE
    SD_INFO_CARD_STATUS = 6,
    SD_INFO_SDIO = 7,  // SDIO_CARD_INFO
    SD_INFO_HOST_IF_CAPABILITIES = 8,
    SD_INFO_HOST_BLOCK_CAPABILITY = 9,
} SD_INFO_TYPE;

typedef struct _SDIO_CARD_INFO {
    UCHAR FunctionNumber;
    UCHAR DeviceCode;  // standard SDIO function interface code
    DWORD CISPointer;
    DWORD CSAPointer;
    // Test with SD_IO_CARD_CAP_SUPPORTS_MULTI_BLOCK before using block mode in CMD53.
    UCHAR CardCapability;  // CCCR card capability
} SDIO_CARD_INFO, *PSDIO_CARD_INFO;
// The two leading bytes are padded to 4, the two DWORDs occupy offsets 4 to 11, CardCapability
// lands at 12, and three bytes of tail padding bring the size to 16. A reordered or widened field
// trips one of these two checks.
static_assert(sizeof(SDIO_CARD_INFO) == 16);
static_assert(offsetof(SDIO_CARD_INFO, CardCapability) == 12);

// ---- Bus requests ----------------------------------------------------------
typedef enum _SD_TRANSFER_CLASS {
    SD_READ = 0,
    SD_WRITE = 1,
    // For commands that move no data block, only a command and its response.
    SD_COMMAND = 2,
} SD_TRANSFER_CLASS;

// The values are not the response numbers: R1b takes a place of its own, so R2 is 3 and R5 is 6.
// Use the names. CMD52 and CMD53 are answered with R5.
typedef enum _SD_RESPONSE_TYPE {
    NoResponse = 0,
    ResponseR1 = 1,
    ResponseR1b = 2,
    ResponseR2 = 3,
    ResponseR3 = 4,
    ResponseR4 = 5,
    ResponseR5 = 6,
    ResponseR6 = 7,
} SD_RESPONSE_TYPE;

// Enough for the longest response, R2, whose 136 bits fill 17 bytes.
#define SDCARD_RESPONSE_BUFFER_BYTES 17
typedef struct _SD_COMMAND_RESPONSE {
    SD_RESPONSE_TYPE ResponseType;
    UCHAR ResponseBuffer[SDCARD_RESPONSE_BUFFER_BYTES];
} SD_COMMAND_RESPONSE, *PSD_COMMAND_RESPONSE;

typedef enum _SD_IO_TRANSFER_TYPE {
    SD_IO_READ = 0,
    SD_IO_WRITE = 1,
} SD_IO_TRANSFER_TYPE;

// Called on the bus driver's interrupt thread while the card interrupts.
typedef SD_API_STATUS (*PSD_INTERRUPT_CALLBACK)(SD_DEVICE_HANDLE hDevice, PVOID pContext);

// ---- The client function table ---------------------------------------------
typedef SD_API_STATUS (*PSD_REGISTER_CLIENT)(SD_DEVICE_HANDLE hDevice, PVOID pDeviceContext,
                                             PSDCARD_CLIENT_REGISTRATION_INFO pInfo);
// The data phase covers NumBlocks * BlockSize bytes of pBuffer, so 4 blocks of 64 need 256 bytes.
// For CMD53 the count inside Argument has to describe the same transfer: the number of blocks in
// block mode, the number of bytes in byte mode. A 512-byte run in byte mode is encoded as 0,
// because BUILD_IO_RW_EXTENDED_ARG masks the count with 0x1FF.
typedef SD_API_STATUS (*PSD_SYNCHRONOUS_BUS_REQUEST)(SD_DEVICE_HANDLE hDevice, UCHAR Command, DWORD Argument,
                                                     SD_TRANSFER_CLASS TransferClass, SD_RESPONSE_TYPE ResponseType,
                                                     PSD_COMMAND_RESPONSE pResponse, ULONG NumBlocks, ULONG BlockSize,
                                                     PUCHAR pBuffer, DWORD Flags);
// StructureSize is the size of the record that belongs to InfoType, for example 16 for
// SD_INFO_SDIO with an SDIO_CARD_INFO.
typedef SD_API_STATUS (*PSD_CARD_INFO_QUERY)(SD_DEVICE_HANDLE hDevice, SD_INFO_TYPE InfoType, PVOID pCardInfo,
                                             ULONG StructureSize);
// Function 0 reaches the common registers, such as SD_IO_REG_BUS_CONTROL; other numbers address
// the registers of that I/O function. pBuffer is the source for SD_IO_WRITE and the destination
// for SD_IO_READ.
typedef SD_API_STATUS (*PSD_READ_WRITE_REGISTERS_DIRECT)(SD_DEVICE_HANDLE hDevice, SD_IO_TRANSFER_TYPE ReadWrite,
                                                         UCHAR Function, DWORD Address, BOOLEAN ReadAfterWrite,
                                                         PUCHAR pBuffer, ULONG BufferLength);
// With pBuffer NULL, *pBufferSize receives the tuple's size (0: no such tuple).
typedef SD_API_STATUS (*PSD_GET_TUPLE)(SD_DEVICE_HANDLE hDevice, UCHAR TupleCode, PUCHAR pBuffer, PULONG pBufferSize,
                                       BOOL CommonCIS);
// Takes no context argument; the callback's pContext is the device context given at registration,
// so register the client first.
typedef SD_API_STATUS (*PSD_IO_CONNECT_INTERRUPT)(SD_DEVICE_HANDLE hDevice, PSD_INTERRUPT_CALLBACK pIsrFunction);
typedef VOID (*PSD_IO_DISCONNECT_INTERRUPT)(SD_DEVICE_HANDLE hDevice);
// pCardInfo and StructureSize follow CardFeature: SD_SET_CARD_INTERFACE, for instance, goes with a
// 12-byte SD_CARD_INTERFACE.
typedef SD_API_STATUS (*PSD_SET_CARD_FEATURE)(SD_DEVICE_HANDLE hDevice, SD_SET_FEATURE_TYPE CardFeature,
                                              PVOID pCardInfo, ULONG StructureSize);

// The order of the members is the contract between client and bus driver. Both sides must be built
// with the same layout, and dwSize lets a mismatch in size be refused before any pointer is used.
typedef struct _SDCARD_API_FUNCTIONS {
    DWORD dwSize;  // sizeof(SDCARD_API_FUNCTIONS), set by the caller
    PSD_REGISTER_CLIENT pSDRegisterClient;
    PSD_SYNCHRONOUS_BUS_REQUEST pSDSynchronousBusRequest;
    PSD_CARD_INFO_QUERY pSDCardInfoQuery;
    PSD_READ_WRITE_REGISTERS_DIRECT pSDReadWriteRegistersDirect;
    PSD_GET_TUPLE pSDGetTuple;
    PSD_IO_CONNECT_INTERRUPT pSDIOConnectInterrupt;
    PSD_IO_DISCONNECT_INTERRUPT pSDIODisconnectInterrupt;
    PSD_SET_CARD_FEATURE pSDSetCardFeature;
} SDCARD_API_FUNCTIONS, *PSDCARD_API_FUNCTIONS;

// Fills the caller's table with the bus driver's functions. Fails with
// SD_API_STATUS_INVALID_PARAMETER when the table or its dwSize is wrong.
SD_API_STATUS SDGetClientFunctions(PSDCARD_API_FUNCTIONS pClientFunctions);
