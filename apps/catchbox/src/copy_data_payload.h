// The payloads of the receive window's copy-data protocol, read only within
// their byte count: they come from other processes.
#pragma once

#include <windows.h>

#include <stddef.h>

// The payload of COPYDATA_RECEIVE as it arrives: 16 bytes, little-endian.
struct ReceiveRequest {
    DWORD notifyWindow = 0;  // 0: no requester
    DWORD showStatus = 0;    // 0: the status dialog stays hidden while waiting
    LONG waitSeconds = 0;    // replaces the waiting time for this reception
    DWORD notifyMessage = 0;
};
static_assert(sizeof(ReceiveRequest) == 16, "the copy-data payload is 16 bytes");
static_assert(offsetof(ReceiveRequest, waitSeconds) == 8 && offsetof(ReceiveRequest, notifyMessage) == 12);

// The file name of a COPYDATA_CONVERT_VCF payload, bounded by its byte
// count, as a LocalAlloc'ed "\<name>"; null for a payload without a
// terminator inside it, an empty name or one that does not fit a path.
WCHAR* CopyDataVcfPath(const void* data, DWORD bytes);
// The COPYDATA_RECEIVE payload; FALSE when it is not exactly 16 bytes.
BOOL CopyDataReceiveRequest(const void* data, DWORD bytes, ReceiveRequest* request);
