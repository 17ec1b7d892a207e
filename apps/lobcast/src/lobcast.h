// Lobcast, the object exchange program: the state the program keeps for
// its one run (module-wide, as the program's globals) and the pieces that
// share it. Everything runs on the program's UI thread, except the
// animation, which only changes the transfer dialog's icon.
#pragma once

#include <windows.h>

#include "parcelink.h"
#include "resource.h"

// Private messages.
#define WM_EXCHANGE_CARDS 0x437
#define WM_PUSH_PICKED_FILE 0x438
#define WM_TRANSFER_TP_DISCONNECT 0x439
#define WM_PUSH_FILE_TO_ADDRESS 0x43A
#define WM_ADD_LOG_LINE 0x800A  // lParam: a LocalAlloc'ed text the loop adds to the target list box

// Buffers, in UTF-16 units with the terminator.
#define LC_COMMAND_LINE_UNITS 256
#define LC_PATH_UNITS 256
#define LC_ADDRESS_UNITS 24
#define LC_OBJECT_UNITS 128

// The process's exit codes.
#define LC_EXIT_DONE 0
#define LC_EXIT_START_FAILED 1
#define LC_EXIT_PICK_FAILED 2
#define LC_EXIT_NO_PUSH_CHANNEL 3
#define LC_EXIT_NO_FOLDER 4
#define LC_EXIT_DISCONNECTED 5
#define LC_EXIT_CANCELLED 6

#define LC_MAIN_TIMER_ID 555
#define LC_MAIN_TIMER_MS 100
#define LC_QUIT_TIMER_ID 0
#define LC_QUIT_TIMER_MS 3000

struct LobcastState {
    HINSTANCE instance;
    HWND mainDialog;
    HWND transferDialog;  // null while none is open
    BOOL pushMode;        // push flow and icons; else the card exchange
    BOOL connected;       // OBEX CONNECT answered, transport not yet lost
    DWORD exitCode;
    WCHAR commandLine[LC_COMMAND_LINE_UNITS];
    WCHAR pushPath[LC_PATH_UNITS];
    WCHAR pushAddress[LC_ADDRESS_UNITS];
    ObexTpTarget target;
    WCHAR objectName[LC_OBJECT_UNITS];
    WCHAR objectFolder[LC_OBJECT_UNITS];
};

extern LobcastState g_lc;

// The program's texts.
const WCHAR* LcString(UINT id);
// A message box with the program's caption "Norvane OBEX".
int LcBox(HWND owner, UINT textId, UINT flags);

// Main dialog and program life (lobcast_main.cpp).
BOOL CALLBACK LcMainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void LcShutdown();
void LcStartQuitTimer();
// Posts WM_CLOSE to the main dialog: the program ends with the exit code.
void LcCloseMain();

// Modes (modes.cpp): the handlers of the three mode messages.
void LcExchangeCards();
void LcPushPickedFile();
void LcPushFileToAddress();
// Splits `path` at its last '\' into g_lc's object name and folder; FALSE
// when it has none or a part does not fit.
BOOL LcSplitObjectPath(const WCHAR* path);
// The owner's card "\Windows\<First Middle Last>.vcf" into `path`; FALSE
// when it does not fit.
BOOL LcOwnerCardPath(WCHAR* path, size_t units);

// Transfer dialog (transfer_dialog.cpp): runs modally and answers its end code.
INT_PTR LcRunTransferDialog();

// Flows (flows.cpp).
void LcStartPush(const WCHAR* name, const WCHAR* folder, const ObexTpTarget* target);
void LcStartExchange(const WCHAR* name, const WCHAR* folder, const ObexTpTarget* target);
void LcClPushHnd(ObexAppRecord* record, BYTE event);
void LcClExHnd(ObexAppRecord* record, BYTE event);
