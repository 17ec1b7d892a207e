// The Windows CE database calls, as far as the device's programs use them:
// opening a database by name and reading its records' properties. The only
// database carried is "Contacts Database", a view of the contact store that
// Pocket Outlook (pimstore.h) writes.
#pragma once

#include "windows.h"

typedef DWORD CEOID;
typedef CEOID* PCEOID;
typedef DWORD CEPROPID;
typedef CEPROPID* PCEPROPID;

// A property id: the identifier in the high word, the value type in the low.
#define TypeFromPropID(propid) LOWORD(propid)

#define CEVT_I2 2
#define CEVT_I4 3
#define CEVT_R8 5
#define CEVT_BOOL 11
#define CEVT_UI2 18
#define CEVT_UI4 19
#define CEVT_LPWSTR 31
#define CEVT_FILETIME 64
#define CEVT_BLOB 65

typedef struct _CEBLOB {
    DWORD dwCount;
    LPBYTE lpb;
} CEBLOB;

typedef union _CEVALUNION {
    short iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    FILETIME filetime;
    LPWSTR lpwstr;
    CEBLOB blob;
    BOOL boolVal;
    double dblVal;
} CEVALUNION;

// 16 bytes on the 32-bit device; here the union holds a host pointer, so the
// record follows the host's pointer width (24 bytes on a 64-bit host).
typedef struct _CEPROPVAL {
    CEPROPID propid;
    WORD wLenData;
    WORD wFlags;
    CEVALUNION val;
} CEPROPVAL, *PCEPROPVAL;
static_assert(sizeof(CEPROPVAL) == 8 + sizeof(CEVALUNION));
static_assert(offsetof(CEPROPVAL, val) == 8);

// CEPROPVAL.wFlags: the record has no such property (the value is unset).
#define CEDB_PROPNOTFOUND 0x0100

// CeOpenDatabase flags.
#define CEDB_AUTOINCREMENT 0x00000001

// CeReadRecordProps flags: the call (re)allocates *lplpBuffer with
// LocalAlloc/LocalReAlloc when it is NULL or too small; the caller frees it
// with LocalFree.
#define CEDB_ALLOWREALLOC 0x00000001

// CeSeekDatabase seek types.
#define CEDB_SEEK_CEOID 0x00000001
#define CEDB_SEEK_BEGINNING 0x00000002
#define CEDB_SEEK_END 0x00000004
#define CEDB_SEEK_CURRENT 0x00000008

// Properties of "Contacts Database" records (all CEVT_LPWSTR). FILEAS is
// the text the address book lists the contact by: its FileAs, or else
// "LastName, FirstName MiddleName" of the names it has.
#define CONTACTS_PROP_FIRST_NAME 0x3A06001F
#define CONTACTS_PROP_MIDDLE_NAME 0x4024001F
#define CONTACTS_PROP_LAST_NAME 0x3A11001F
#define CONTACTS_PROP_FILEAS 0x4013001F

#ifndef ERROR_SEEK
#define ERROR_SEEK 25L
#endif

// Opens the database named lpszName (poid NULL or *poid 0), or the one
// whose object identifier is *poid. Records are in ascending object
// identifier order; propid (sort order) and hwndNotify are ignored.
// INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND for an unknown database.
// The handle is closed with CloseHandle.
HANDLE CeOpenDatabase(PCEOID poid, LPWSTR lpszName, CEPROPID propid, DWORD dwFlags, HWND hwndNotify);

// Reads the record at the current position: its object identifier, with
// *lpcPropID set to the number of CEPROPVALs in *lplpBuffer (the strings
// follow them in the same buffer). rgPropID NULL reads every property the
// record has; otherwise one CEPROPVAL per id asked for, flagged
// CEDB_PROPNOTFOUND where the record lacks it. Opened with
// CEDB_AUTOINCREMENT the position then moves to the next record.
// 0 with ERROR_NO_MORE_ITEMS past the last record; 0 with
// ERROR_INSUFFICIENT_BUFFER (and *lpcbBuffer the size needed) when the
// buffer is too small and CEDB_ALLOWREALLOC is not given.
CEOID CeReadRecordProps(HANDLE hDbase, DWORD dwFlags, LPWORD lpcPropID, CEPROPID* rgPropID, LPBYTE* lplpBuffer,
                        LPDWORD lpcbBuffer);

// Moves the current position: to the record whose object identifier is dwValue (CEDB_SEEK_CEOID),
// to index dwValue from the start (CEDB_SEEK_BEGINNING), by (LONG)dwValue
// records (CEDB_SEEK_CURRENT) or to dwValue records back from the end
// (CEDB_SEEK_END, 0 = the last record). Returns the record's object
// identifier and, when lpdwIndex is given, its index; 0 with
// ERROR_SEEK when no record is there (the position is left unchanged).
CEOID CeSeekDatabase(HANDLE hDatabase, DWORD dwSeekType, DWORD dwValue, LPDWORD lpdwIndex);
