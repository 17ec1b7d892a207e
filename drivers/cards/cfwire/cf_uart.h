// The UART path between Cfwire and its card: frames out through a transmit
// ring that the transmitter-empty interrupt drains (each frame waiting for
// the card's ready indication), and the interrupt callback that drains the
// receiver into a byte ring, from which the frame parser stores whole
// frames in place in the packet rings that reads take them from.
#pragma once

#include "cf_card_state.h"

#define CF_TRANSMIT_BURST 512   // bytes per transmitter-empty interrupt
#define CF_OVERRUN_DISCARD 511  // reads that empty the receiver after an overrun
#define CF_READY_WAIT_MS 500
#define CF_READY_POLL_MS 5
#define CF_ISR_ROUNDS 64  // card services calls again while the line stays up

void CfByteRingInit(CfByteRing* ring);
void CfByteRingDelete(CfByteRing* ring);

BOOL CfPacketRingCreate(CfPacketRing* ring, DWORD size);
void CfPacketRingFree(CfPacketRing* ring);

// Frames `payload` as type 0x81 (kind 0), 0x82 (1) or 0x83 (2) and sends it:
// 0, ERROR_INVALID_PARAMETER (kind or length), or ERROR_IO_DEVICE (the
// transmit ring stayed full: the card takes nothing).
DWORD CfFrameAndSend(CfCardState* card, DWORD kind, const BYTE* payload, DWORD length);
BOOL CfSendPacket(CfCardState* card, const BYTE* head, const BYTE* payload, DWORD length);

// Takes bytes from the receive ring into the packet rings; a nonzero
// `reset` only puts the parser back to hunting for a frame start.
void CfReceiveParser(CfCardState* card, BOOL reset);

// Copies the oldest entry's payload (or, gathering, as many whole payloads
// as fit) into `buffer`; sets the ring's event while entries remain.
// Returns the bytes copied.
DWORD CfReadPackets(CfPacketRing* ring, BOOL gather, BYTE* buffer, DWORD size);
