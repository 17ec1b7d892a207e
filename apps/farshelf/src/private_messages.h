// The main window's private messages, and the one the Working dialog takes.
#pragma once

#include <windows.h>

constexpr UINT WM_DELETE_LOCAL_ITEMS = 0x400;
constexpr UINT WM_DELETE_REMOTE_ITEMS = 0x401;
constexpr UINT WM_RENAME_LOCAL_ITEM = 0x402;
constexpr UINT WM_RENAME_REMOTE_ITEM = 0x403;
constexpr UINT WM_CREATE_LOCAL_FOLDER = 0x404;
constexpr UINT WM_CREATE_REMOTE_FOLDER = 0x405;
constexpr UINT WM_STACK_EVENT = 0x40D;
constexpr UINT WM_STACK_READY = 0x40E;
constexpr UINT WM_STACK_GONE = 0x40F;
constexpr UINT WM_PARSE_FOLDER_BROSWE_FILE = 0x466;  // lParam: a LocalAlloc'ed path the window frees
constexpr UINT WM_CONNECT_AT_START = 0x4C8;
constexpr UINT WM_WORKING_TP_DISCONNECT = 0x4C9;
