// PC Card services, as Windows CE declares them for PC Card client drivers
// (the services of the PC Card Standard): client registration, CIS tuples,
// I/O windows, configuration and the card's interrupt. The services live in
// "pcmcia.dll"; a client binds the entry points it needs by name
// (GetProcAddress) and calls them through the pointer types below.
#pragma once

#include "windows.h"
#include "tuple.h"

typedef UINT32 STATUS;
typedef UINT32 CARD_EVENT;
typedef PVOID CARD_CLIENT_HANDLE;
typedef PVOID CARD_WINDOW_HANDLE;

// A card function: the socket and the function on the card.
typedef struct _CARD_SOCKET_HANDLE {
    UINT8 uSocket;
    UINT8 uFunction;
} CARD_SOCKET_HANDLE, *PCARD_SOCKET_HANDLE;
static_assert(sizeof(CARD_SOCKET_HANDLE) == 2);

// ---- Return codes (PC Card Standard, Card Services) --------------------------
#define CERR_SUCCESS 0x00
#define CERR_BAD_ADAPTER 0x01
#define CERR_BAD_ATTRIBUTE 0x02
#define CERR_BAD_BASE 0x03
#define CERR_BAD_EDC 0x04
#define CERR_BAD_IRQ 0x06
#define CERR_BAD_OFFSET 0x07
#define CERR_BAD_PAGE 0x08
#define CERR_READ_FAILURE 0x09
#define CERR_BAD_SIZE 0x0A
#define CERR_BAD_SOCKET 0x0B
#define CERR_BAD_TYPE 0x0D
#define CERR_BAD_VCC 0x0E
#define CERR_BAD_VPP 0x0F
#define CERR_BAD_WINDOW 0x11
#define CERR_WRITE_FAILURE 0x12
#define CERR_NO_CARD 0x14
#define CERR_UNSUPPORTED_SERVICE 0x15
#define CERR_UNSUPPORTED_MODE 0x16
#define CERR_BAD_SPEED 0x17
#define CERR_BUSY 0x18
#define CERR_GENERAL_FAILURE 0x19
#define CERR_WRITE_PROTECTED 0x1A
#define CERR_BAD_ARG_LENGTH 0x1B
#define CERR_BAD_ARGS 0x1C
#define CERR_CONFIGURATION_LOCKED 0x1D
#define CERR_IN_USE 0x1E
#define CERR_NO_MORE_ITEMS 0x1F
#define CERR_OUT_OF_RESOURCE 0x20
#define CERR_BAD_HANDLE 0x21

// ---- Events ----------------------------------------------------------------
#define CE_BATTERY_DEAD 0x01
#define CE_BATTERY_LOW 0x02
#define CE_CARD_LOCK 0x03
#define CE_CARD_READY 0x04
#define CE_CARD_REMOVAL 0x05
#define CE_CARD_UNLOCK 0x06
#define CE_EJECTION_COMPLETE 0x07
#define CE_EJECTION_REQUEST 0x08
#define CE_INSERTION_COMPLETE 0x09
#define CE_INSERTION_REQUEST 0x0A
#define CE_PM_RESUME 0x0B
#define CE_PM_SUSPEND 0x0C
#define CE_EXCLUSIVE_COMPLETE 0x0D
#define CE_EXCLUSIVE_REQUEST 0x0E
#define CE_RESET_PHYSICAL 0x0F
#define CE_RESET_REQUEST 0x10
#define CE_CARD_RESET 0x11
#define CE_CARD_INSERTION 0x40
#define CE_RESET_COMPLETE 0x80
#define CE_REGISTRATION_COMPLETE 0x82

#define EVENT_MASK_WRITE_PROTECT 0x0001
#define EVENT_MASK_CARD_LOCK 0x0002
#define EVENT_MASK_EJECT_REQ 0x0004
#define EVENT_MASK_INSERT_REQ 0x0008
#define EVENT_MASK_BATTERY_DEAD 0x0010
#define EVENT_MASK_BATTERY_LOW 0x0020
#define EVENT_MASK_CARD_READY 0x0040
#define EVENT_MASK_CARD_DETECT 0x0080
#define EVENT_MASK_POWER_MGMT 0x0100
#define EVENT_MASK_RESET 0x0200
#define EVENT_MASK_STATUS_CHANGE 0x0400

// Parameters passed with an event. The client data is pointer-sized on this
// host (a u32 on the device).
typedef struct _CARD_EVENT_PARMS {
    UINT_PTR uClientData;
    UINT32 Parm1;
    UINT32 Parm2;
} CARD_EVENT_PARMS, *PCARD_EVENT_PARMS;

typedef STATUS (*CLIENT_CALLBACK)(CARD_EVENT EventCode, CARD_SOCKET_HANDLE hSocket, PCARD_EVENT_PARMS pParms);

// ---- Client registration ---------------------------------------------------
#define CLIENT_ATTR_MEM_DRIVER 0x0001
#define CLIENT_ATTR_MTD_DRIVER 0x0002
#define CLIENT_ATTR_IO_DRIVER 0x0004
#define CLIENT_ATTR_NOTIFY_SHARED 0x0008
#define CLIENT_ATTR_NOTIFY_EXCLUSIVE 0x0010

// The client data is pointer-sized on this host (a u32 on the device).
typedef struct _CARD_REGISTER_PARMS {
    UINT16 fAttributes;
    UINT16 fEventMask;
    UINT_PTR uClientData;
} CARD_REGISTER_PARMS, *PCARD_REGISTER_PARMS;

typedef struct _CARD_EVENT_MASK_PARMS {
    CARD_SOCKET_HANDLE hSocket;
    UINT16 fAttributes;
    UINT16 fEventMask;
} CARD_EVENT_MASK_PARMS, *PCARD_EVENT_MASK_PARMS;

// ---- Tuples ----------------------------------------------------------------
#define TUPLE_RETURN_LINK 0x0001
#define TUPLE_RETURN_COMMON 0x0002

typedef struct _CARD_TUPLE_PARMS {
    CARD_SOCKET_HANDLE hSocket;
    UINT16 fAttributes;
    UINT8 uDesiredTuple;
    UINT8 uReserved;
    UINT8 uTupleCode;   // out
    UINT8 uTupleLink;   // out
    UINT32 uCISOffset;  // out: where the tuple is, for CardGetTupleData
} CARD_TUPLE_PARMS, *PCARD_TUPLE_PARMS;
static_assert(sizeof(CARD_TUPLE_PARMS) == 12);

// Followed in memory by uBufLen bytes that receive the tuple's data.
typedef struct _CARD_DATA_PARMS {
    CARD_SOCKET_HANDLE hSocket;
    UINT16 fAttributes;
    UINT8 uDesiredTuple;
    UINT8 uTupleOffset;
    UINT8 uReserved;
    UINT32 uCISOffset;
    UINT8 uTupleCode;
    UINT8 uTupleLink;
    UINT32 uBufLen;
    UINT32 uDataLen;  // out: bytes stored
} CARD_DATA_PARMS, *PCARD_DATA_PARMS;
static_assert(sizeof(CARD_DATA_PARMS) == 24);
static_assert(offsetof(CARD_DATA_PARMS, uBufLen) == 16);

// ---- Windows ---------------------------------------------------------------
#define WIN_ATTR_IO_SPACE 0x0001
#define WIN_ATTR_ATTRIBUTE 0x0002
#define WIN_ATTR_ENABLED 0x0004
#define WIN_ATTR_16BIT 0x0008
#define WIN_SPEED_USE_WAIT 0x80

typedef struct _CARD_WINDOW_PARMS {
    CARD_SOCKET_HANDLE hSocket;
    UINT16 fAttributes;
    UINT32 uWindowSize;
    UINT8 fAccessSpeed;
} CARD_WINDOW_PARMS, *PCARD_WINDOW_PARMS;

// ---- Configuration ---------------------------------------------------------
#define CFG_ATTR_IRQ_STEERING 0x0002
#define CFG_ATTR_VALID_CLIENT 0x0100
#define CFG_IFACE_MEMORY 0x01
#define CFG_IFACE_MEMORY_IO 0x02
#define CFG_REGISTER_CONFIG 0x01
#define CFG_REGISTER_STATUS 0x02
#define CFG_REGISTER_PIN 0x04
#define CFG_REGISTER_COPY 0x08
#define CFG_REGISTER_EXSTATUS 0x10

typedef struct _CARD_CONFIG_INFO {
    CARD_SOCKET_HANDLE hSocket;
    UINT16 fAttributes;
    UINT8 fInterfaceType;
    UINT8 uVcc;  // 0.1 V units
    UINT8 uVpp1;
    UINT8 uVpp2;
    UINT8 fRegisters;
    UINT8 uConfigReg;  // the configuration index
    UINT8 uStatusReg;
    UINT8 uPinReg;
    UINT8 uCopyReg;
    UINT8 uExtendedStatus;
} CARD_CONFIG_INFO, *PCARD_CONFIG_INFO;
static_assert(sizeof(CARD_CONFIG_INFO) == 14);

// ---- Status ----------------------------------------------------------------
typedef struct _CARD_STATUS {
    CARD_SOCKET_HANDLE hSocket;
    UINT16 fCardState;
    UINT16 fSocketState;
} CARD_STATUS, *PCARD_STATUS;

// ---- Interrupt -------------------------------------------------------------
// Called on card services' interrupt thread. The context is pointer-sized on
// this host (a u32 on the device).
typedef VOID (*CARD_ISR)(UINT_PTR uContext);

// ---- Entry points of "pcmcia.dll", as pointer types -------------------------
typedef CARD_CLIENT_HANDLE (*REGISTERCLIENT)(CLIENT_CALLBACK CallBackFn, PCARD_REGISTER_PARMS pParms);
typedef STATUS (*DEREGISTERCLIENT)(CARD_CLIENT_HANDLE hCardClient);
typedef STATUS (*GETFIRSTTUPLE)(PCARD_TUPLE_PARMS pGetTupleParms);
typedef STATUS (*GETNEXTTUPLE)(PCARD_TUPLE_PARMS pGetTupleParms);
typedef STATUS (*GETTUPLEDATA)(PCARD_DATA_PARMS pGetTupleData);
// *pnItems: in, the entries pBuf has room for; out, the entries stored.
typedef STATUS (*GETPARSEDTUPLE)(CARD_SOCKET_HANDLE hSocket, UINT8 uDesiredTuple, PVOID pBuf, PUINT pnItems);
typedef STATUS (*REQUESTEXCLUSIVE)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket);
typedef STATUS (*RELEASEEXCLUSIVE)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket);
typedef STATUS (*REQUESTSOCKETMASK)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket, UINT16 fEventMask);
typedef STATUS (*RELEASESOCKETMASK)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket);
typedef STATUS (*GETEVENTMASK)(CARD_CLIENT_HANDLE hCardClient, PCARD_EVENT_MASK_PARMS pMaskParms);
typedef STATUS (*SETEVENTMASK)(CARD_CLIENT_HANDLE hCardClient, PCARD_EVENT_MASK_PARMS pMaskParms);
typedef STATUS (*RESETFUNCTION)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket);
typedef CARD_WINDOW_HANDLE (*REQUESTWINDOW)(CARD_CLIENT_HANDLE hCardClient, PCARD_WINDOW_PARMS pCardWinParms);
typedef STATUS (*RELEASEWINDOW)(CARD_WINDOW_HANDLE hCardWindow);
typedef STATUS (*MODIFYWINDOW)(CARD_WINDOW_HANDLE hCardWindow, UINT16 fAttributes, UINT8 fAccessSpeed);
// Returns the host address of the window; *pGranularity receives the
// distance in host bytes between two consecutive card addresses.
typedef PVOID (*MAPWINDOW)(CARD_WINDOW_HANDLE hCardWindow, UINT32 uCardAddress, UINT32 uSize, PUINT32 pGranularity);
typedef STATUS (*GETSTATUS)(PCARD_STATUS pStatus);
typedef STATUS (*REQUESTIRQ)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket, CARD_ISR ISRFunction,
                             UINT_PTR uISRContextData);
typedef STATUS (*RELEASEIRQ)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket);
typedef STATUS (*REQUESTCONFIG)(CARD_CLIENT_HANDLE hCardClient, PCARD_CONFIG_INFO pParms);
typedef STATUS (*RELEASECONFIG)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket);
typedef STATUS (*ACCESSCONFIGREG)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket, UINT8 uRwFlag,
                                  UINT8 uOffset, PUINT8 pValue);
typedef STATUS (*POWERON)(CARD_SOCKET_HANDLE hSocket);
typedef STATUS (*POWEROFF)(CARD_SOCKET_HANDLE hSocket);
typedef STATUS (*MODIFYCONFIG)(CARD_CLIENT_HANDLE hCardClient, CARD_SOCKET_HANDLE hSocket, PUINT16 fAttributes);
// Windows CE 3.0 only (in place of the three above).
typedef STATUS (*SYSTEMPOWER)(CARD_SOCKET_HANDLE hSocket, BOOL fPowerOn);

#define CARD_ACCESS_READ 0
#define CARD_ACCESS_WRITE 1
