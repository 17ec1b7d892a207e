/*
 * Opens an LGX device on behalf of a named client, queries it through DeviceIoControl and reports
 * init and deinit outcomes by setting named events. Opening settles the client's name and
 * clientInfo; these select the device and later make up the event names. Progress reports are
 * counted against a target that has to be set beforehand, and reaching it signals the combined
 * outcome. Calls on an open client take turns under its critical section. The functions at the end
 * forward to the one client in g_client, which LgxInit fills and LgxDeinit clears.
 */
#include "lgx_client.h"

#include "reg_key.h"

namespace {

const WCHAR kDefaultClientName[] = TEXT("DEFAULT CLIENT");
constexpr DWORD kKeyValueBytes = 512;
// A report of this value fails the phase at once; other nonzero values are remembered until the
// target is reached.
constexpr DWORD kProgressFailNow = 2;

LgxClient* g_client = nullptr;

// Copies at most `chars - 1` characters and terminates.
void CopyBounded(LPWSTR out, LPCWSTR in, size_t chars) {
    // Testing i + 1 keeps room for the terminator: with chars 4, "Drivers" becomes "Dri".
    size_t i = 0;
    for (; i + 1 < chars && in[i]; ++i) out[i] = in[i];
    out[i] = 0;
}

// Reads ClientInfo; FALSE when the key or the value is missing.
BOOL LgxReadClientInfo(LPCWSTR keyPath, DWORD* info) {
    return RegKey(HKEY_LOCAL_MACHINE, keyPath).ReadDword(TEXT("ClientInfo"), info);
}

// Builds "<name> <info> INIT|DEINIT SUCCESS|FAILURE", creates the event,
// sets it and closes it: the LGX device, holding it open, sees it set.
void LgxSignalResult(LgxClient* client, DWORD result, int index) {
    // One result per index for the life of the client, whether it comes from a direct signal or
    // from progress, so a later, different result is dropped.
    if (client->signalled[index]) return;
    // The text after the name needs at most 28 characters: two spaces, 11 for the number, 7 for
    // "DEINIT ", 7 for the outcome and the terminator.
    WCHAR eventName[LGX_NAME_CHARS + 48];
    // Name BCSP with clientInfo 0x23 and result 1 gives "BCSP 35 INIT SUCCESS". A result other
    // than 1 reads FAILURE.
    wsprintfW(eventName, TEXT("%s %d %s%s"), client->name, static_cast<int>(client->clientInfo),
              index == LGX_INDEX_INIT ? TEXT("INIT ") : TEXT("DEINIT "),
              result == 1 ? TEXT("SUCCESS") : TEXT("FAILURE"));
    // If the name already exists, CreateEventW opens that event, so SetEvent reaches whoever holds
    // it. With no other holder, the event vanishes at CloseHandle.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, eventName);
    if (event != nullptr) {
        SetEvent(event);
        CloseHandle(event);
    }
    client->signalled[index] = 1;
}

// Counts one report and signals when the count meets the target. The caller holds the client's
// lock. With target 2, reports 0 and 1 leave failures at 1, so the second report signals FAILURE.
DWORD LgxProgress(LgxClient* client, DWORD value, int index) {
    // This covers a finished phase and also one without a target: both numbers start at 0, so such
    // reports are dropped and not counted.
    if (client->count[index] == client->target[index]) return LGX_OK;
    ++client->count[index];
    if (value == kProgressFailNow) {
        // Later reports still count up to the target, but the signalled flag set here keeps them
        // from sending a second result.
        client->failures[index] |= 1;
        LgxSignalResult(client, 0, index);
        return LGX_OK;
    }
    client->failures[index] |= value;
    if (client->count[index] == client->target[index])
        LgxSignalResult(client, client->failures[index] == 0 ? 1 : 0, index);
    return LGX_OK;
}

bool IsOpen(const LgxClient* client) { return client->device != INVALID_HANDLE_VALUE && client->device != nullptr; }

// Runs `op` on an open client under its lock.
template <typename Op>
DWORD Locked(LgxClient* client, Op op) {
    // Both checks precede the lock, because the critical section is initialized only once the
    // device has opened.
    if (client == nullptr) return LGX_NO_CLIENT;
    if (!IsOpen(client)) return LGX_NOT_OPEN;
    EnterCriticalSection(&client->lock);
    DWORD result = op(client);
    LeaveCriticalSection(&client->lock);
    return result;
}

}  // namespace

void LgxReadClientName(LPCWSTR keyPath, LPWSTR name) {
    // The default goes in first, so each early return below leaves a usable name.
    CopyBounded(name, kDefaultClientName, LGX_NAME_CHARS);
    WCHAR value[kKeyValueBytes / sizeof(WCHAR) + 1];
    if (!RegKey(HKEY_LOCAL_MACHINE, keyPath).ReadString(TEXT("Key"), value, ARRAYSIZE(value), TRUE)) return;
    if (value[0] == 0) return;
    // "A\B\Name" yields "Name", and a value without a backslash is used whole. A trailing
    // backslash leaves an empty component, and the default stays.
    LPCWSTR last = wcsrchr(value, TEXT('\\'));
    LPCWSTR component = last ? last + 1 : value;
    // A component longer than the name field is cut to its first 63 characters.
    if (*component) CopyBounded(name, component, LGX_NAME_CHARS);
}

// Writes *out only on success. With a keyPath, the device number comes from the registry and
// deviceNumber is ignored; a non-null name takes precedence over the name in the key.
DWORD LgxClientOpen(LPCWSTR keyPath, DWORD deviceNumber, LPCWSTR name, LgxClient** out) {
    if (out == nullptr) return LGX_NO_CLIENT;
    // LPTR zero-fills the record, so the counts, targets, failures and signalled flags start at 0.
    auto* client = static_cast<LgxClient*>(LocalAlloc(LPTR, sizeof(LgxClient)));
    if (client == nullptr) return LGX_NO_MEMORY;
    client->device = INVALID_HANDLE_VALUE;
    if (name != nullptr) {
        CopyBounded(client->name, name, LGX_NAME_CHARS);
    } else {
        LgxReadClientName(keyPath, client->name);
    }
    DWORD number;
    if (keyPath != nullptr) {
        // The low four bits are the device number and must be 0 to 9: 0x23 selects LGX3:, while
        // 0x0C gives 12 and is refused. The full value is kept for the event names.
        if (!LgxReadClientInfo(keyPath, &client->clientInfo) || (client->clientInfo & 0xF) > 9) {
            LocalFree(client);
            return LGX_NO_DEVICE;
        }
        number = client->clientInfo & 0xF;
    } else {
        number = deviceNumber & 0xF;
        client->clientInfo = number;
    }
    wsprintfW(client->deviceName, TEXT("LGX%d:"), static_cast<int>(number));
    client->device = CreateFileW(client->deviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (client->device == INVALID_HANDLE_VALUE) {
        LocalFree(client);
        return LGX_NO_DEVICE;
    }
    // Initialized after the last failing exit, so the error paths above need only LocalFree.
    InitializeCriticalSection(&client->lock);
    *out = client;
    return LGX_OK;
}

// Frees the record and its lock, so no other call on this client may be running or follow.
DWORD LgxClientClose(LgxClient* client) {
    if (client == nullptr) return LGX_NO_CLIENT;
    if (!IsOpen(client)) return LGX_NOT_OPEN;
    EnterCriticalSection(&client->lock);
    CloseHandle(client->device);
    client->device = INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&client->lock);
    DeleteCriticalSection(&client->lock);
    LocalFree(client);
    return LGX_OK;
}

// LGX_OK does not tell whether the name was found: value and path are written only when the query
// succeeds. Either may be null if not wanted.
DWORD LgxClientLookupName(LgxClient* client, LPCWSTR name, LPWSTR value, LPWSTR path) {
    if (client == nullptr) return LGX_NO_CLIENT;
    if (!IsOpen(client) || name == nullptr) return LGX_OK;  // callers test their buffers
    EnterCriticalSection(&client->lock);
    BYTE answer[LGX_LOOKUP_ANSWER_BYTES];
    DWORD returned = 0;
    // The terminator is sent too, so "BCSP" takes 10 bytes.
    DWORD nameBytes = static_cast<DWORD>((wcslen(name) + 1) * sizeof(WCHAR));
    if (DeviceIoControl(client->device, IOCTL_LGX_LOOKUP_NAME, const_cast<LPWSTR>(name), nameBytes, answer,
                        sizeof(answer), &returned, nullptr)) {
        // The device's strings are cut to their fields and terminated.
        WCHAR field[LGX_PATH_CHARS];
        // The value sits at the start of the answer and the path at its own offset. Both pass
        // through field, so LGX_VALUE_CHARS must not exceed LGX_PATH_CHARS.
        if (value != nullptr) {
            memcpy(field, answer, LGX_VALUE_CHARS * sizeof(WCHAR));
            field[LGX_VALUE_CHARS - 1] = 0;
            CopyBounded(value, field, LGX_VALUE_CHARS);
        }
        if (path != nullptr) {
            memcpy(field, answer + LGX_PATH_OFFSET_BYTES, LGX_PATH_CHARS * sizeof(WCHAR));
            field[LGX_PATH_CHARS - 1] = 0;
            CopyBounded(path, field, LGX_PATH_CHARS);
        }
    }
    LeaveCriticalSection(&client->lock);
    return LGX_OK;
}

// size is in bytes, and an odd last byte goes unused. LGX_OK is also returned when nothing was
// written.
DWORD LgxClientGetRegistryPath(LgxClient* client, LPWSTR buffer, DWORD size) {
    if (client == nullptr) return LGX_NO_CLIENT;
    if (!IsOpen(client) || buffer == nullptr || size < sizeof(WCHAR)) return LGX_OK;
    EnterCriticalSection(&client->lock);
    DWORD chars = size / sizeof(WCHAR);
    // Answered into a scratch copy, so a failed query leaves the buffer as it was.
    LPWSTR scratch = static_cast<LPWSTR>(LocalAlloc(LPTR, chars * sizeof(WCHAR)));
    DWORD returned = 0;
    if (scratch != nullptr && DeviceIoControl(client->device, IOCTL_LGX_GET_REGISTRY_PATH, nullptr, 0, scratch,
                                              chars * sizeof(WCHAR), &returned, nullptr)) {
        scratch[chars - 1] = 0;
        CopyBounded(buffer, scratch, chars);
    }
    // scratch is null here if the allocation failed, which LocalFree accepts.
    LocalFree(scratch);
    LeaveCriticalSection(&client->lock);
    return LGX_OK;
}

DWORD LgxClientSignalInit(LgxClient* client, DWORD result) {
    return Locked(client, [&](LgxClient* c) {
        LgxSignalResult(c, result, LGX_INDEX_INIT);
        return DWORD{LGX_OK};
    });
}

DWORD LgxClientSignalDeinit(LgxClient* client, DWORD result) {
    return Locked(client, [&](LgxClient* c) {
        LgxSignalResult(c, result, LGX_INDEX_DEINIT);
        return DWORD{LGX_OK};
    });
}

// Call this before the first report, since reports made while the target is 0 are lost.
DWORD LgxClientSetInitTarget(LgxClient* client, DWORD count) {
    if (client == nullptr) return LGX_NO_CLIENT;
    EnterCriticalSection(&client->lock);
    client->target[LGX_INDEX_INIT] = count;
    LeaveCriticalSection(&client->lock);
    return LGX_OK;
}

DWORD LgxClientSetDeinitTarget(LgxClient* client, DWORD count) {
    if (client == nullptr) return LGX_NO_CLIENT;
    EnterCriticalSection(&client->lock);
    client->target[LGX_INDEX_DEINIT] = count;
    LeaveCriticalSection(&client->lock);
    return LGX_OK;
}

DWORD LgxClientInitProgress(LgxClient* client, DWORD value) {
    return Locked(client, [&](LgxClient* c) { return LgxProgress(c, value, LGX_INDEX_INIT); });
}

DWORD LgxClientDeinitProgress(LgxClient* client, DWORD value) {
    return Locked(client, [&](LgxClient* c) { return LgxProgress(c, value, LGX_INDEX_DEINIT); });
}

DWORD LgxInit(LPCWSTR keyPath, DWORD deviceNumber, LPCWSTR name) {
    if (g_client != nullptr) return LGX_ALREADY_OPEN;
    // A failed open leaves g_client null, so LgxInit can be tried again.
    return LgxClientOpen(keyPath, deviceNumber, name, &g_client);
}

// Returns LGX_OK even when no client was open. Clearing the pointer makes later calls answer
// LGX_NO_CLIENT and lets LgxInit open a new client.
DWORD LgxDeinit() {
    LgxClientClose(g_client);
    g_client = nullptr;
    return LGX_OK;
}

DWORD LgxLookupName(LPCWSTR name, LPWSTR value, LPWSTR path) {
    return LgxClientLookupName(g_client, name, value, path);
}
DWORD LgxGetRegistryPath(LPWSTR buffer, DWORD size) { return LgxClientGetRegistryPath(g_client, buffer, size); }
DWORD LgxSignalInit(DWORD result) { return LgxClientSignalInit(g_client, result); }
DWORD LgxSetInitTarget(DWORD count) { return LgxClientSetInitTarget(g_client, count); }
DWORD LgxInitProgress(DWORD value) { return LgxClientInitProgress(g_client, value); }
DWORD LgxSignalDeinit(DWORD result) { return LgxClientSignalDeinit(g_client, result); }
DWORD LgxSetDeinitTarget(DWORD count) { return LgxClientSetDeinitTarget(g_client, count); }
DWORD LgxDeinitProgress(DWORD value) { return LgxClientDeinitProgress(g_client, value); }
// The pointer stays owned here and is valid only until LgxDeinit.
LgxClient* LgxGlobalClient() { return g_client; }
