// Lobcast's state for its one run: one instance, owned by the program's UI
// thread (the animation only changes the transfer dialog's icon). A second
// instance shares the module and so this state: it ends before touching it.
#pragma once

#include <windows.h>

#include "command_line.h"
#include "parcelink.h"

// The object name and folder of the transfer, in UTF-16 units with the terminator.
constexpr size_t kObjectUnits = 128;

// The process's exit codes.
constexpr DWORD kExitDone = 0;
constexpr DWORD kExitStartFailed = 1;
constexpr DWORD kExitPickFailed = 2;
constexpr DWORD kExitNoPushChannel = 3;
constexpr DWORD kExitNoFolder = 4;
constexpr DWORD kExitDisconnected = 5;
constexpr DWORD kExitCancelled = 6;

struct ProgramState {
    HINSTANCE instance = nullptr;
    HWND mainDialog = nullptr;
    HWND transferDialog = nullptr;  // null while none is open
    BOOL pushMode = FALSE;          // push flow and icons; else the card exchange
    BOOL connected = FALSE;         // OBEX CONNECT answered, transport not yet lost
    BOOL clientUp = FALSE;          // the client layer is initialised
    DWORD exitCode = kExitDone;
    WCHAR commandLine[kCommandLineUnits] = {};
    WCHAR pushPath[kPathUnits] = {};
    WCHAR pushAddress[kAddressUnits] = {};
    ObexTpTarget target = {};
    WCHAR objectName[kObjectUnits] = {};
    WCHAR objectFolder[kObjectUnits] = {};
};

ProgramState& App();

// The program's texts.
const WCHAR* LcString(UINT id);
// A message box with the program's caption "Norvane OBEX".
int LcBox(HWND owner, UINT textId, UINT flags);
