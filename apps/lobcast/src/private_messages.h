// The messages Lobcast posts to its own dialogs and message loop.
#pragma once

#include <windows.h>

// To the main dialog: the three modes.
constexpr UINT WM_EXCHANGE_CARDS = 0x437;
constexpr UINT WM_PUSH_PICKED_FILE = 0x438;
constexpr UINT WM_PUSH_FILE_TO_ADDRESS = 0x43A;
// To the transfer dialog: end the transfer by disconnecting its transport.
constexpr UINT WM_TRANSFER_TP_DISCONNECT = 0x439;
// To a list box, taken by the message loop: lParam is a LocalAlloc'ed text
// the loop adds to that list box.
constexpr UINT WM_ADD_LOG_LINE = 0x800A;
