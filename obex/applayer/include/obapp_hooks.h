// Hooks that every OBEX program writes itself and the application layer
// calls, all on the thread of the OBEX library's window. The report texts
// are the programs' own string-table texts (obapp_strings.h) or the
// layer's fixed texts; programs compare them exactly.
#pragma once

#include <windows.h>

struct ObjectStoreEntry;

#define OBAPP_SERVER_REPORT 0
#define OBAPP_CLIENT_REPORT 1

// One step of the layer as text: `format` follows wsprintf (%s wide text,
// %d integers); kind is OBAPP_CLIENT_REPORT or OBAPP_SERVER_REPORT.
extern "C" void App_Report(BYTE kind, const WCHAR* format, ...);
// An object arrived whole: a client GET completed or a pushed object was
// stored. The entry is back in the pool; name, type, folder and flags are
// still readable.
extern "C" void App_HandleObjectReceived(ObjectStoreEntry* entry);
// Progress of the object behind `progressId` (set by the program on the
// entry): called with 0 before the first block and after every block with
// the bytes done so far.
extern "C" void App_UpdateProgressBar(DWORD progressId, DWORD bytesDone, DWORD objectLength);
// A client put or get started, completed or lost its transport.
extern "C" void App_ClearClientProgress(void);
// A server operation completed or the server's transport went down.
extern "C" void App_ClearServerProgress(void);
// The entry of a client PUT (its file open) or client GET (just taken):
// the program may set its progressId.
extern "C" void App_TagClientObject(ObjectStoreEntry* entry);
// The entry a server operation accepted.
extern "C" void App_TagServerObject(ObjectStoreEntry* entry);
// The client's transport went away: wasUp 1 when it had been up, 0 when it
// failed while connecting.
extern "C" void App_TransportLost(BOOL wasUp);
