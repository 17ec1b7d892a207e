// Service discovery: eight SDP service searches over one connection to a
// device, the attributes of every record found, and what they say written
// to the service cache (and a serial or dial-up channel to the device's
// record).
#pragma once

#include <windows.h>

#include <atomic>

#include "tandrel.h"

constexpr DWORD kSdpWaitMs = 30000;

// Texts of the resource library the browse shows or files under.
constexpr UINT kTextUnknownClass = 149;      // the class key of a class the cache does not know
constexpr UINT kTextReachFailed = 165;       // "%d": the device or its SDP server could not be reached
constexpr UINT kTextBrowseFailed = 166;      // "%d": any other failure
constexpr UINT kTextUnnamedService = 40050;  // "%s", "%d": the class key text and a running number

// One service-class query. The connection belongs to the browse that
// opened it, so that two browses (the wizard's thread, a page's refresh)
// never share a handle.
struct SdpQuery {
    WCHAR Address[20];
    DWORD Handle;
    ISdpClient* Interface;
    WORD ServiceClass;
    DWORD First;
    DWORD Last;
    DWORD Result;
};

// What a browse takes from the program around it.
struct BrowseSetting {
    HANDLE stop_event = nullptr;                   // ends a wait early
    const std::atomic<DWORD>* stack_up = nullptr;  // no error box while the stack is down
    HWND owner = nullptr;                          // of the error box
    LPCWSTR title = u"";                           // caption of the error and unknown-attribute boxes
    LPCWSTR (*text)(UINT id) = nullptr;            // resource texts, never null
};

// Runs the eight queries: 1 when all succeeded, otherwise 0 (after an error
// box unless the stack is down).
int BrowseServices(LPCWSTR address, const BrowseSetting& setting);
// One service search with its attribute requests: the query's Result.
DWORD QueryServiceClass(SdpQuery* query, const BrowseSetting& setting);
