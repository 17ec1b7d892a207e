// The SDIO Type-A transport for Bluetooth (SD Association): every HCI packet
// crosses the bus behind a 4-byte head, through the function's data port at
// address 0, and a few function registers acknowledge, retry and interrupt.
#pragma once

#include <windows.h>

#define TYPE_A_HEAD 4  // total length (u24 LE, head included), service id

#define TYPE_A_SERVICE_COMMAND 1
#define TYPE_A_SERVICE_ACL 2
#define TYPE_A_SERVICE_SCO 3
#define TYPE_A_SERVICE_EVENT 4

// Function registers.
#define TYPE_A_REG_RECEIVE_CONTROL 0x10   // 1: send the packet again; 0: taken (acknowledge mode)
#define TYPE_A_REG_TRANSMIT_CONTROL 0x11  // 1: the packet comes again from its first byte
#define TYPE_A_REG_HANDSHAKE 0x12         // bit 0 set while the card starts up
#define TYPE_A_REG_INTERRUPT_STATUS 0x13  // bit 0: a packet waits; write 1 to clear
#define TYPE_A_REG_INTERRUPT_ENABLE 0x14
#define TYPE_A_REG_MODE 0x20  // Type-B cards: 0 selects Type-A

inline void TypeAHead(BYTE* head, DWORD total, BYTE service) {
    head[0] = static_cast<BYTE>(total);
    head[1] = static_cast<BYTE>(total >> 8);
    head[2] = static_cast<BYTE>(total >> 16);
    head[3] = service;
}

inline DWORD TypeATotal(const BYTE* head) { return head[0] | (head[1] << 8) | (static_cast<DWORD>(head[2]) << 16); }

// The next CMD53 byte count for `left` bytes: at most the largest block,
// and never leaving a 1-byte tail (nor, sending, a 3-byte one), which some
// hosts cannot move.
inline DWORD TypeAChunk(DWORD left, DWORD maxBlock, BOOL sending) {
    DWORD chunk = left < maxBlock ? left : maxBlock;
    DWORD rest = left - chunk;
    if ((rest == 1 || (sending && rest == 3)) && left / 2 <= maxBlock) chunk = left / 2;
    return chunk;
}
