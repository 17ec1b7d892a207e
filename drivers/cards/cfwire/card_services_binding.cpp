/*
 * Loads pcmcia.dll and fills a CardServices structure with function pointers by walking a table of
 * export names and field offsets. Binding is all or nothing: the first name not found stops the
 * walk, the library is unloaded and the structure zeroed. The slot lookup is independent of this
 * and works on the registry, trying the key the LGX client reports before the keys under
 * Drivers\Active.
 */
#include "card_services_binding.h"

#include "lgx_client.h"
#include "reg_key.h"

namespace {

struct Entry {
    const char* name;
    size_t offset;  // of the pointer in CardServices
};

#define CF_ENTRY(name, field) \
    { name, offsetof(CardServices, field) }
// Order matters: the CE 3.0 binding takes only the first 23 entries, so CardPowerOn, CardPowerOff
// and CardModifyConfiguration must stay last.
const Entry kEntries[] = {
    CF_ENTRY("CardRegisterClient", registerClient),
    CF_ENTRY("CardDeregisterClient", deregisterClient),
    CF_ENTRY("CardGetFirstTuple", getFirstTuple),
    CF_ENTRY("CardGetNextTuple", getNextTuple),
    CF_ENTRY("CardGetTupleData", getTupleData),
    CF_ENTRY("CardGetParsedTuple", getParsedTuple),
    CF_ENTRY("CardRequestExclusive", requestExclusive),
    CF_ENTRY("CardReleaseExclusive", releaseExclusive),
    CF_ENTRY("CardRequestSocketMask", requestSocketMask),
    CF_ENTRY("CardReleaseSocketMask", releaseSocketMask),
    CF_ENTRY("CardGetEventMask", getEventMask),
    CF_ENTRY("CardSetEventMask", setEventMask),
    CF_ENTRY("CardResetFunction", resetFunction),
    CF_ENTRY("CardRequestWindow", requestWindow),
    CF_ENTRY("CardReleaseWindow", releaseWindow),
    CF_ENTRY("CardModifyWindow", modifyWindow),
    CF_ENTRY("CardMapWindow", mapWindow),
    CF_ENTRY("CardGetStatus", getStatus),
    CF_ENTRY("CardRequestIRQ", requestIrq),
    CF_ENTRY("CardReleaseIRQ", releaseIrq),
    CF_ENTRY("CardRequestConfiguration", requestConfiguration),
    CF_ENTRY("CardReleaseConfiguration", releaseConfiguration),
    CF_ENTRY("CardAccessConfigurationRegister", accessConfigurationRegister),
    CF_ENTRY("CardPowerOn", powerOn),
    CF_ENTRY("CardPowerOff", powerOff),
    CF_ENTRY("CardModifyConfiguration", modifyConfiguration),
};
const Entry kSystemPower = CF_ENTRY("CardSystemPower", systemPower);
#undef CF_ENTRY
static_assert(ARRAYSIZE(kEntries) == CF_SERVICES_CE4);

const WCHAR kActiveKey[] = TEXT("Drivers\\Active");
const WCHAR kSlotValue[] = TEXT("Nrvn");
constexpr DWORD kPathBytes = 512;

BOOL ReadSlot(LPCWSTR path, CARD_SOCKET_HANDLE* slot) {
    // Byte 0 is the socket and byte 1 the function, so 01 00 gives socket 1, function 0; on
    // failure slot is left untouched.
    BYTE value[2];
    if (!RegKey(HKEY_LOCAL_MACHINE, path).ReadExact(kSlotValue, value, sizeof(value))) return FALSE;
    slot->uSocket = value[0];
    slot->uFunction = value[1];
    return TRUE;
}

}  // namespace

static BOOL BindEntry(CardServices* services, const Entry& entry) {
    FARPROC proc = GetProcAddressA(services->library, entry.name);
    if (proc == NULL) return FALSE;
    // Copying the pointer's bytes lets one loop fill fields of different function types.
    memcpy(reinterpret_cast<BYTE*>(services) + entry.offset, &proc, sizeof(proc));
    return TRUE;
}

BOOL CfBindCardServices(CardServices* services, BOOL ce30) {
    // This overwrites any library handle already held, so a bound structure has to be unbound
    // before it is bound again.
    memset(services, 0, sizeof(*services));
    services->library = LoadLibraryW(TEXT("pcmcia.dll"));
    if (services->library == NULL) return FALSE;
    DWORD common = ce30 ? CF_SERVICES_CE30 - 1 : CF_SERVICES_CE4;
    BOOL ok = TRUE;
    for (DWORD i = 0; i < common && ok; ++i) ok = BindEntry(services, kEntries[i]);
    if (ok && ce30) ok = BindEntry(services, kSystemPower);
    if (!ok) CfUnbindCardServices(services);
    return ok;
}

void CfUnbindCardServices(CardServices* services) {
    if (services->library != NULL) FreeLibrary(services->library);
    memset(services, 0, sizeof(*services));
}

BOOL CfScanActiveKeys(CARD_SOCKET_HANDLE* slot) {
    RegKey active(HKEY_LOCAL_MACHINE, kActiveKey);
    if (!active) return FALSE;
    BOOL found = FALSE;
    for (DWORD index = 0; !found; ++index) {
        WCHAR name[MAX_PATH];
        if (!active.EnumSubkey(index, name, ARRAYSIZE(name))) break;
        // ARRAYSIZE counts the terminator, giving 15 + 1 + 260 = 276 characters; prefix,
        // backslash, a 259-character name and terminator need 275.
        WCHAR path[ARRAYSIZE(kActiveKey) + 1 + MAX_PATH];
        wsprintfW(path, TEXT("%s\\%s"), kActiveKey, name);
        found = ReadSlot(path, slot);
    }
    return found;
}

BOOL CfFindCardSlot(CARD_SOCKET_HANDLE* slot) {
    WCHAR path[kPathBytes / sizeof(WCHAR) + 1] = {};
    LgxGetRegistryPath(path, kPathBytes);
    // The call is offered 512 bytes, 256 of the buffer's 257 characters, which leaves index 256
    // for the terminator.
    path[kPathBytes / sizeof(WCHAR)] = 0;
    if (path[0] != 0 && ReadSlot(path, slot)) return TRUE;
    return CfScanActiveKeys(slot);
}
