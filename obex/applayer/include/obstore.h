// The object store: the files behind the objects that the OBEX programs send
// and receive, the inbox folder a remote client may browse, the current
// folder that remote SETPATH requests move, and the folder-listing document.
//
// Results are single bytes, ready to be handed to the OBEX library as
// responses: OBRSP_SUCCESS (0x20), or a response code without its final bit
// (OBRSP_UNAUTHORIZED 0x41, OBRSP_NOT_FOUND 0x44).
//
// Names given "in the current folder" come from a remote peer: they must be
// one file or folder name. A name holding "\" or "/", or equal to "." or
// "..", is refused with 0x41; a name the file system cannot hold (control
// characters, : * ? " < > |, empty, too long) with the call's own failure
// code. Nothing outside the current folder is created, read or deleted.
//
// Received objects are written under a temporary name and moved to their
// name by OBSTORE_FinishEntry, so a partial object never stands under its
// real name and an older file of that name stays until the move. An
// aborted receive is dropped with OBSTORE_EraseEntry (the temporary file is
// deleted, the older file kept).
//
// One store per program; everything runs on the OBEX library's thread and
// takes no lock.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>

#include "parcelink.h"

// ---- Entries ---------------------------------------------------------------
#define OBSTORE_NAME_UNITS 128    // name: at most 127 characters
#define OBSTORE_TYPE_UNITS 32     // type: at most 31 characters
#define OBSTORE_FOLDER_UNITS 260  // folder: at most 259 characters
#define OBSTORE_FOLDER_MAX 127    // root and current folder: at most 127 characters

// Entry flags.
#define OBSTORE_IN_CURRENT_FOLDER 0x04  // the file lies in the current folder
#define OBSTORE_NAMED_BY_STORE 0x08     // default, generated or owner-card name
#define OBSTORE_LISTING 0x10            // the file is the generated folder listing
#define OBSTORE_RECEIVING 0x20          // created to receive: erasing it removes only what the store wrote

// Pool links; pointer-sized on this host (32 bits on the device).
typedef struct ObstoreLinks {
    struct ObstoreLinks* next;
    struct ObstoreLinks* prev;
} ObstoreLinks;

// One object being sent or received; an ObexObjectRef given to the library
// points at one of these. Entries come from OBSTORE_TakeEntry and go back
// with OBSTORE_FinishEntry or OBSTORE_EraseEntry; afterwards their name,
// type, folder and flags stay readable until the entry is taken again.
typedef struct ObjectStoreEntry {
    ObstoreLinks links;                  // place in the pool (null links: taken)
    FILE* file;                          // the open stream, null when closed
    const WCHAR* tempName;               // one of the store's temporary names, or null
    WORD nameCursor;                     // where the next OBSTORE_CopyName starts
    WCHAR name[OBSTORE_NAME_UNITS];      // UTF-16, NUL-terminated
    WCHAR type[OBSTORE_TYPE_UNITS];      // UTF-16, NUL-terminated
    WCHAR folder[OBSTORE_FOLDER_UNITS];  // folder of a file not in the current folder
    DWORD bytesDone;
    DWORD progressId;  // set by the program's hooks; kept by TakeEntry
    DWORD objectLength;
    WORD nameLength;  // characters
    BYTE typeLength;  // characters
    BYTE flags;       // OBSTORE_IN_CURRENT_FOLDER | ...
} ObjectStoreEntry;
static_assert(offsetof(ObjectStoreEntry, links) == 0, "the pool walks entries by their links");

// The three object operations of every program (Read, Write, GetLength).
extern "C" const ObexObjectOps OBSTORE_ObjectOps;

// ---- Inbox, root and current folder ------------------------------------------
// Start-up: root from "ObexInbox" under HKLM "\Software\Norvane Labs\Bluetooth\OBEX"
// (else "\My Documents\Bluetooth Shared Folder"), created when missing (when
// that fails for another reason than existing: "\temp"); current folder =
// root; both entries in the pool, open files closed; no temporary name taken.
// Always 1.
extern "C" BOOL OBSTORE_SetupInbox(void);
extern "C" const WCHAR* OBSTORE_RootFolder(void);
extern "C" const WCHAR* OBSTORE_CurrentFolder(void);
// Makes an existing folder (or "\") the root and goes back to it. 0 while
// the current folder is below the root, for a path without a leading "\",
// longer than 127 characters, or not naming an existing folder.
extern "C" BOOL OBSTORE_ChooseRoot(const WCHAR* path);
extern "C" void OBSTORE_BackToRoot(void);

// One step of a remote SETPATH: on the first chunk the current folder is
// saved, backed up one level when asked (0x41 at the root) and given a
// trailing "\"; a chunk of non-zero length (NUL-terminated text) is appended
// as part of one folder name. 0x41, with the folder as before the SETPATH,
// for a name that is not one folder name or would make the current folder
// longer than 127 characters.
extern "C" BYTE OBSTORE_ChangeFolder(const WCHAR* chunk, WORD chunkLength, BOOL firstChunk, BOOL backUp);
// Completes a SETPATH: flags bit 0 (OBSETPATH_BACKUP) backs up a level still
// pending (0x41 at the root). With check: a missing folder is created unless
// flags bit 1 (OBSETPATH_NO_CREATE) is set (0x44 when not created), a file of
// that name answers 0x41; on 0x41/0x44 the folder goes back to the saved one.
extern "C" BYTE OBSTORE_CommitFolder(BYTE flags, BOOL check);
// Current folder = the folder saved at the start of the last SETPATH step.
extern "C" void OBSTORE_UndoChangeFolder(void);

// ---- Entries -------------------------------------------------------------------
// The next free entry, cleared (progressId kept); null when both are in use.
extern "C" ObjectStoreEntry* OBSTORE_TakeEntry(void);
// Appends NUL-terminated text to the name; 0x41 and no change beyond 127
// characters. `length` is not used.
extern "C" BYTE OBSTORE_ExtendName(ObjectStoreEntry* entry, const WCHAR* text, WORD length);
// Extends the name by the default object name and marks it OBSTORE_NAMED_BY_STORE.
extern "C" BYTE OBSTORE_NameByDefault(ObjectStoreEntry* entry);
// Replaces the default object name ("$bizcard.vcf"); 0x41 and no change for
// an empty text or one over 127 characters.
extern "C" BYTE OBSTORE_ChangeDefaultName(const WCHAR* text);
// Appends NUL-terminated text to the type; 0x41 and no change beyond 31
// characters.
extern "C" BYTE OBSTORE_ExtendType(ObjectStoreEntry* entry, const WCHAR* text);
// Sets the folder of a file not in the current folder, with a trailing "\"
// added to a non-empty folder; 0x41 and no change when it does not fit.
extern "C" BYTE OBSTORE_SetFolder(ObjectStoreEntry* entry, const WCHAR* folder);
// Copies the name from the cursor (from its start with `restart`) into out
// (size units, always terminated) and moves the cursor to the name's end.
// Answers the name length + 1; 0 for a null entry or out, or size 0.
extern "C" WORD OBSTORE_CopyName(ObjectStoreEntry* entry, WCHAR* out, WORD size, BOOL restart);

// ---- Files ---------------------------------------------------------------------
// Opens the file that receives an object ("wb", under a temporary name) in
// the current folder (marks OBSTORE_IN_CURRENT_FOLDER) or the entry's folder.
// A name not in the current folder is cut to its last component. 0x20 or 0x44.
extern "C" BYTE OBSTORE_Create(ObjectStoreEntry* entry, BOOL inCurrentFolder);
// As OBSTORE_Create in the given local folder, which becomes the entry's folder.
extern "C" BYTE OBSTORE_CreateInFolder(ObjectStoreEntry* entry, const WCHAR* folder);
// Opens an object's file for sending and measures it. With no name: type
// "x-obex/folder-listing" sends a fresh listing of the current folder,
// "text/x-vCard" the owner's card "\Windows\<First Middle Last>.vcf", any
// other type "index.txt". 0x20 or 0x44.
extern "C" BYTE OBSTORE_Open(ObjectStoreEntry* entry, BOOL inCurrentFolder);
// The object operations (see ObexObjectOps): 0x20, or 0x41 on a short write
// or read. Each block reports progress through App_UpdateProgressBar.
extern "C" BYTE OBSTORE_StoreBlock(ObexObjectRef entry, const BYTE* bytes, WORD count);
extern "C" BYTE OBSTORE_FetchBlock(ObexObjectRef entry, BYTE* buffer, WORD count);
extern "C" DWORD OBSTORE_EntryLength(ObexObjectRef entry);
// Closes the entry and deletes its temporary file; an entry that was not
// created to receive (a delete request) deletes the file or empty folder of
// its name instead. 0x20 when something was deleted, else 0x44.
// The entry goes back to the pool and *holder becomes null.
extern "C" BYTE OBSTORE_EraseEntry(ObjectStoreEntry** holder, BOOL inCurrentFolder);
// Closes the entry; a received object is moved from its temporary name to
// its name (an older file of that name replaced; a nameless object gets a
// new name "obpNNNNN.tmp" of its own). 0x41 when the move fails (the
// temporary file is deleted). The entry goes back to the pool (name, type,
// folder and flags stay readable) and *holder becomes null.
extern "C" BYTE OBSTORE_FinishEntry(ObjectStoreEntry** holder);

// ---- Temporary names -------------------------------------------------------------
// "obp15378.tmp" or "obp15379.tmp", whichever is free; null when both are taken.
extern "C" const WCHAR* OBSTORE_TakeTempName(void);
// Gives a name from OBSTORE_TakeTempName back; other pointers are ignored.
extern "C" void OBSTORE_ReleaseTempName(const WCHAR* name);
// Removes the files of temporary names ("obp15300.tmp" to "obp15379.tmp")
// that earlier receives left in the root and the folders below it (as deep
// as a current folder reaches). Folders of those names, and the files this
// store is writing, stay. The server calls it when it starts.
extern "C" void OBSTORE_RemoveStaleTempFiles(void);

// ---- Folder listing ------------------------------------------------------------------
// Writes the "x-obex/folder-listing" document of the current folder to
// "\$temp.lst" and opens it as the entry's file (OBSTORE_LISTING). 0x20 or 0x44.
extern "C" BYTE OBSTORE_MakeListing(ObjectStoreEntry* entry);
