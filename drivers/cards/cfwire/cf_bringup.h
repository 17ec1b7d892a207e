// Bringing the card up through card services (client, I/O window, reset,
// configuration, UART, interrupt) and releasing it.
#pragma once

#include "cf_card_state.h"

#define CF_MANUFACTURER 0x0104
#define CF_UART_OFFSET 0x60  // the UART in the card's first I/O range
#define CF_WINDOW_SIZE 32
#define CF_RESET_WAIT_MS 500

// Every failed step deregisters the client (when registered); FALSE then.
BOOL CfCardUp(CfCardState* card);
// Interrupts off, modem lines down, client deregistered (with its window,
// configuration and interrupt).
void CfCardRelease(CfCardState* card);

// The interrupt callback card services calls: the start of the UART path.
void CfUartIsr(UINT_PTR context);
