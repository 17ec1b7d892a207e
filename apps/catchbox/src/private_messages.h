// The messages Catchbox posts and sends to its own windows.
#pragma once

#include <windows.h>

// To the receive window.
constexpr UINT WM_CONVERT_VCF = WM_USER + 102;  // lParam: a LocalAlloc'ed path the receiver owns
constexpr UINT WM_SETUP_INBOX = WM_USER + 103;
constexpr UINT WM_ASSIGN_BIZCARD = WM_USER + 104;
constexpr UINT WM_START_FILE_SHARING = WM_USER + 105;
constexpr UINT WM_START_RECEIVE = WM_USER + 106;
constexpr UINT WM_RUN_STATUS_DIALOG = WM_USER + 107;  // lParam 1: file sharing, else reception

// To the status dialog.
constexpr UINT WM_TRAY_NOTIFY = 3025;
constexpr UINT WM_COUNTDOWN_TICK = 3027;  // lParam: seconds left
constexpr UINT WM_COUNTDOWN_EXPIRED = 3028;
constexpr UINT WM_START_WAITING = 3029;
constexpr UINT WM_PEER_CONNECTED = 3030;
constexpr UINT WM_FTP_PEER_LEFT = 3031;
