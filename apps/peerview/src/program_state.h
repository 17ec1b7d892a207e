// The device window's program state: one instance, owned by the main
// thread. The stack status callback touches only the stack-up flag and the
// stop event directly; everything else it changes goes through the window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>

#include "peerstore.h"

constexpr int kAutoResetEvents = 5;  // remote name, inquiry complete, countdown stop, completions A and B
constexpr int kTitleChars = 64;

struct ProgramState {
    HINSTANCE instance = nullptr;
    HINSTANCE resources = nullptr;
    HWND window = nullptr;
    HWND command_bar = nullptr;
    HWND list_view = nullptr;
    HMENU device_menu = nullptr;  // submenus 0, 1 and 2 of the menu bar
    HMENU view_menu = nullptr;
    HMENU tools_menu = nullptr;
    HIMAGELIST small_images = nullptr;
    HIMAGELIST large_images = nullptr;
    HICON properties_icons[16] = {};
    int sort_column = 0;              // the device list's sort column
    HWND services_refresh = nullptr;  // the services page's refresh button while that page is open
    std::atomic<DWORD> stack_up{1};
    DWORD headset_audio = 0;
    DWORD use_favorite_headset = 0;  // in memory only, for the favourites sheet
    HCURSOR start_cursor = nullptr;
    HANDLE stop_event = nullptr;
    HANDLE events[kAutoResetEvents] = {};
    DWORD status_cookie = 0;
    WCHAR title[kTitleChars] = {};
};

ProgramState& App();
// Back to the state of a first start (a module stays loaded between runs).
void ResetProgramState();

// A resource string of the program's resource instance, never null.
LPCWSTR Text(UINT id);

// 2 on screens of more than 96 dots per inch, 1 otherwise: the factor of
// every pixel size of the device window.
int ScreenScale();
