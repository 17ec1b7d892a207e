// Cfwire's state of the card: where its UART's registers are, the shadows
// of what was written and read, the transmit and receive byte rings, the
// frame parser, and the card context with the packet rings the stack reads.
#pragma once

#include <windows.h>
#include <cardserv.h>

#include "btd_interface.h"
#include "card_services_binding.h"

// UART registers (16550).
#define CF_REG_DATA 0
#define CF_REG_INTERRUPT_ENABLE 1
#define CF_REG_INTERRUPT_ID 2  // read: identification; write: FIFO control
#define CF_REG_LINE_CONTROL 3
#define CF_REG_MODEM_CONTROL 4
#define CF_REG_LINE_STATUS 5
#define CF_REG_MODEM_STATUS 6
#define CF_REG_SCRATCH 7
#define CF_REGISTERS 8

#define CF_IER_RECEIVED 0x01
#define CF_IER_TRANSMIT 0x02
#define CF_IER_LINE_STATUS 0x04
#define CF_IER_MODEM_STATUS 0x08
#define CF_IIR_NONE 0x01
#define CF_LSR_DATA_READY 0x01
#define CF_LSR_OVERRUN 0x02
#define CF_LSR_TRANSMIT_EMPTY 0x20
#define CF_MCR_DTR 0x01
#define CF_MCR_RTS 0x02
#define CF_MCR_OUT2 0x08

// Frames between the driver and the card: type, 0, length (u16 LE, at most
// 344), payload, and a 0x00 pad after an odd payload.
#define CF_FRAME_CONTROL 0x80
#define CF_FRAME_COMMAND 0x81
#define CF_FRAME_ACL 0x82
#define CF_FRAME_SCO 0x83
#define CF_FRAME_EVENT 0x84
#define CF_FRAME_HEAD 4
#define CF_FRAME_MAX_PAYLOAD 344
#define CF_FRAME_RESERVE 350  // room a packet ring keeps for one frame

#define CF_BYTE_RING_SIZE 8192
#define CF_EVENT_RING_SIZE 14000
#define CF_ACL_RING_SIZE 175000
#define CF_CONTROL_RING_SIZE 700

// A byte ring of the UART path (transmit or receive); holds size - 1 bytes.
struct CfByteRing {
    BYTE data[CF_BYTE_RING_SIZE];
    DWORD read;
    DWORD write;
    CRITICAL_SECTION lock;
};

// A packet ring: entries (frame head, payload, pad) back to back; a 0xFF
// where an entry would start sends the reader to the start. One writer
// (the interrupt callback) and one reader share only the two positions.
struct CfPacketRing {
    BYTE* start;
    DWORD size;
    volatile LONG write;  // published once an entry is complete
    volatile LONG read;
    DWORD peeked;  // length of the entry last peeked
    HANDLE event;  // the kind's named event (events and ACL)
};

// The card context: per driver, made with the first read-write open.
struct CfCardContext {
    CRITICAL_SECTION lock;
    CfPacketRing events;
    CfPacketRing acl;
    CfPacketRing control;
    BtdStatistics stats;
};

// The frame parser, between the receive byte ring and the packet rings.
struct CfParser {
    DWORD step;  // 0 hunt, 1 second byte, 2 length, 3 reserve, 4 payload
    BYTE head[CF_FRAME_HEAD];
    DWORD fill;
    DWORD needed;          // payload and pad bytes still to come
    CfPacketRing* target;  // NULL: the frame is skipped
    DWORD entry;           // where the entry starts in the target
    DWORD at;              // where the next payload byte goes
};

struct CfCardState {
    CARD_SOCKET_HANDLE slot;
    CARD_CLIENT_HANDLE client;
    CARD_WINDOW_HANDLE window;
    BYTE* base;
    UINT32 stride;
    BYTE* reg[CF_REGISTERS];
    BYTE fcrShadow, iirShadow, lsrShadow, msrShadow, ierShadow, mcrShadow;
    volatile LONG readyCount;  // modem-status interrupts since the last frame went
    BOOL up;
    CfByteRing transmit;
    CfByteRing receive;
    CfParser parser;
    CfCardContext* context;
    const CardServices* services;
};

// ---- Register access (a card pulled out faults instead of crashing) ---------
// Other registers: FALSE on a fault.
BOOL CfReadRegister(CfCardState* card, int reg, BYTE* value);
BOOL CfWriteRegister(CfCardState* card, int reg, BYTE value);
// A faulting line-status read counts as transmitter empty, a faulting
// modem-status read as 0.
BYTE CfLineStatus(CfCardState* card);
BYTE CfModemStatus(CfCardState* card);
