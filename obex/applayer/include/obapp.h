// The OBEX application layer between each OBEX program and Parcelink: the
// client half (one client record, the running client operation, the
// headers the programs need) and the server half (Object Push and File
// Transfer answered from the object store). Everything reports as text
// through App_Report (obapp_hooks.h). Everything runs on the OBEX library's
// window thread; the contexts have no lock.
#pragma once

#include <windows.h>

#include "obapp_hooks.h"
#include "obapp_strings.h"
#include "obstore.h"
#include "parcelink.h"

// ---- Client ------------------------------------------------------------------
typedef BYTE ObexClientState;
#define OBCS_IDLE 0
#define OBCS_TP_CONNECTING 3
#define OBCS_TP_UP 4
#define OBCS_CONNECT 5
#define OBCS_PUT 6
#define OBCS_GET 7
#define OBCS_SETPATH 8
#define OBCS_PUT_DELETE 9
#define OBCS_DISCONNECT 10
#define OBCS_TP_DISCONNECTING 12

#define OBAPP_CLIENT_HEADER_BYTES 264

typedef struct ObexClientContext {
    ObexEventCallback operationHandler;  // gets every client event; programs set their flows here
    const WCHAR* objectName;             // object of the next PUT or GET ("" = none)
    const WCHAR* objectFolder;           // local folder of the object to send ("" = none)
    const WCHAR* setPathText;            // text of the next SETPATH
    ObjectStoreEntry* currentEntry;      // the running operation's entry, null when none
    ObexClientState state;
    ObexAppRecord record;
    BYTE headerBuffer[OBAPP_CLIENT_HEADER_BYTES];
    LONG putRepeat;  // > 0: that many more puts; < 0: repeat until one fails
    DWORD useConnectionId;
    DWORD connectionId;
} ObexClientContext;

extern "C" ObexClientContext OBAPP_Client;

// Set-up of a client-only program. Always 1.
extern "C" BOOL OBAPP_InitClient(void);
extern "C" void OBAPP_DeinitClient(void);

// Starters: each makes OBAPP_ClientHandler the operation handler and
// reports its status by name.
extern "C" ObexStatus OBAPP_TpConnect(const ObexTpTarget* target);
extern "C" ObexStatus OBAPP_TpDisconnect(void);
extern "C" ObexStatus OBAPP_Connect(void);
extern "C" ObexStatus OBAPP_Disconnect(void);
extern "C" ObexStatus OBAPP_StartPut(DWORD useConnectionId, DWORD connectionId, const WCHAR* objectName,
                                     const WCHAR* objectFolder, LONG repeatCount);
extern "C" ObexStatus OBAPP_StartGet(const WCHAR* objectName);
extern "C" ObexStatus OBAPP_StartSetPath(const WCHAR* path, BOOL backUp, BOOL doNotCreate);
extern "C" void OBAPP_ClientAbort(void);

// Requests from the context's fields.
extern "C" ObexStatus OBAPP_PutRequest(void);
extern "C" ObexStatus OBAPP_GetRequest(const WCHAR* type, BOOL withName);
extern "C" ObexStatus OBAPP_SetPathRequest(BOOL backUp, BOOL doNotCreate);
// Folder browser: a final PUT without body (deletes the object name), and a
// GET received into a local folder.
extern "C" ObexStatus OBAPP_PutDeleteRequest(void);
extern "C" ObexStatus OBAPP_GetIntoFolderRequest(const WCHAR* type, BOOL withName, const WCHAR* localFolder);

// Event routing: the callback given to OBEX_ClientInit, and the common
// handler that programs' own handlers pass what they do not take.
extern "C" void OBAPP_ClientCallback(ObexAppRecord* record, BYTE event);
extern "C" void OBAPP_ClientHandler(ObexAppRecord* record, BYTE event);

// ---- Server ------------------------------------------------------------------
typedef BYTE ObexServerOp;
#define OBSOP_NONE 10
#define OBSOP_PUT 11
#define OBSOP_GET 12
#define OBSOP_SETPATH 13
#define OBSOP_CONNECT 14
#define OBSOP_DISCONNECT 15
#define OBSOP_ABORT 16

#define OBAPP_TRANSPORT_DOWN 0
#define OBAPP_TRANSPORT_UP 1
#define OBAPP_OBEX_CONNECTED 2

#define OBAPP_MODE_OBJECT_PUSH 0
#define OBAPP_MODE_FILE_TRANSFER 1

typedef struct ObexServerContext {
    BYTE transportState;  // OBAPP_TRANSPORT_DOWN, _UP or OBAPP_OBEX_CONNECTED
    ObexServerOp op;
    ObjectStoreEntry* currentEntry;  // of a Put or Get
    DWORD setPathNoName;             // 1 from a SETPATH's start until its Name
    BYTE setPathFlags;               // OBSETPATH_* received; BACKUP cleared once applied
    ObexAppRecord record;
    BYTE headerBuffer[5];   // room for one 4-byte header
    BYTE mode;              // OBAPP_MODE_*: the service served
    BYTE targetRegistered;  // the folder-browsing target is registered
} ObexServerContext;

extern "C" ObexServerContext OBAPP_Server;
// The published OBEX folder-browsing service UUID, and its target entry.
extern "C" const BYTE FolderBrowsingUuid[16];
extern "C" ObexTargetEntry OBAPP_FolderBrowsingTarget;

// Inbox-server set-up for one service (OBAPP_MODE_*), with the store's
// temporary files that an earlier run left behind removed. Always 1.
// Object Push serves what that service is: objects pushed, and the owner's
// business card fetched (a GET of type "text/x-vCard" without a name); any
// other request (SETPATH, a delete, another GET) is answered Forbidden and
// changes nothing. File Transfer serves the shared folder.
extern "C" BOOL OBAPP_InitServer(BYTE mode);
extern "C" void OBAPP_DeinitServer(BYTE mode);
// Refuses the running server operation with Conflict.
extern "C" void OBAPP_ServerAbort(void);
extern "C" void OBAPP_ServerCallback(ObexAppRecord* record, BYTE event);
extern "C" void OBAPP_ServerHeaderIn(void);
extern "C" void OBAPP_ServerProvideObject(BOOL remove);

// ---- Texts and utilities -------------------------------------------------------
extern "C" const WCHAR* OBAPP_StatusName(ObexStatus status);
// The client record's abort reason by name.
extern "C" const WCHAR* OBAPP_AbortReasonName(void);
extern "C" const WCHAR* OBAPP_OpName(ObexServerOp op);
// Swaps the two bytes of each 16-bit unit; an odd count is a caller's
// mistake, shown in a message box (the whole units are still swapped).
extern "C" void SwapUnicodeBytes(BYTE* buffer, DWORD byteCount);
