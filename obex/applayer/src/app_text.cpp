/*
 * Turns codes and string-table ids into texts for reports, and texts into OBEX Name headers.
 * Status, abort-reason and operation codes share one table search with a fallback text, so those
 * lookups never answer null. String-table texts come from the module in g_stringModule, so
 * OBAPP_SetStringModule has to run before another module's texts are asked for.
 */
#include "app_text.h"

#include <cstring>

namespace {

HINSTANCE g_stringModule = nullptr;

struct Named {
    WORD code;
    const WCHAR* name;
};

// Display names of the library's status codes.
constexpr Named kStatusNames[] = {
    {OBRES_SUCCESS, u"Success"},
    {OBRES_FAILED, u"Failed"},
    {OBRES_PENDING, u"Pending"},
    {OBRES_DISCONNECT, u"Disconnect"},
    {OBRES_NO_CONNECTION, u"No Connection"},
    {OBRES_MEDIA_BUSY, u"Media Busy"},
    {OBRES_STATUS_BUSY, u"Status Busy"},
    {OBRES_INVALID_HANDLE, u"Invalid Handle"},
    {OBRES_PACKET_TOO_SMALL, u"Packet Too Small"},
};

// Display names of a client operation's abort reasons.
constexpr Named kAbortReasonNames[] = {
    {OBRSP_UNAUTHORIZED, u"Unauthorized Operation"},
    {OBRSP_FORBIDDEN, u"Operation Forbidden"},
    {OBRSP_NOT_FOUND, u"Object Not Found"},
    {OBRSP_METHOD_NOT_ALLOWED, u"Not Acceptable"},
    {OBRSP_NOT_ACCEPTABLE, u"Not Acceptable"},
    {OBRSP_CONFLICT, u"Conflict"},
    {OBRSP_SERVICE_UNAVAILABLE, u"Service Unavailable"},
    {OBREASON_LINK_DISCONNECTED, u"Transport Link Disconnected"},
    {OBREASON_INTERNAL_RW_ERROR, u"Client Internal R/W Error"},
    {OBREASON_USER_ABORTED, u"User Aborted"},
};

constexpr Named kOpNames[] = {
    {OBSOP_PUT, u"Put"},
    {OBSOP_GET, u"Get"},
    {OBSOP_SETPATH, u"Set Path"},
    {OBSOP_CONNECT, u"Connect"},
    {OBSOP_DISCONNECT, u"Disconnect"},
};

// The array reference supplies the table's size, so a row can be added without touching a count.
// The answer points at a literal that nobody frees.
template <size_t N>
const WCHAR* Lookup(const Named (&table)[N], WORD code, const WCHAR* otherwise) {
    for (const Named& named : table)
        if (named.code == code) return named.name;
    return otherwise;
}

}  // namespace

extern "C" void OBAPP_SetStringModule(HINSTANCE module) { g_stringModule = module; }

// The answer points into the module's resource, so it is read-only, is not freed, and lasts only
// while the module stays loaded.
extern "C" const WCHAR* OBAPP_LoadString(UINT id) {
    // The pointer form answers the resource's own address.
    const INT_PTR address = LoadStringW(g_stringModule, id, nullptr, 0);
    return reinterpret_cast<const WCHAR*>(address);
}

extern "C" const WCHAR* OBAPP_StatusName(ObexStatus status) { return Lookup(kStatusNames, status, u"UNKNOWN"); }

extern "C" const WCHAR* OBAPP_AbortReasonName(void) {
    return Lookup(kAbortReasonNames, OBEX_ClientGetAbortReason(&OBAPP_Client.record), u"Other");
}

extern "C" const WCHAR* OBAPP_OpName(ObexServerOp op) { return Lookup(kOpNames, op, u"Unknown"); }

extern "C" void SwapUnicodeBytes(BYTE* buffer, DWORD byteCount) {
    if (byteCount % 2 != 0) {
        MessageBoxW(nullptr, u"An invalid unicode size was passed to SwapUnicodeBytes!", u"Norvane OBEX",
                    MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_TOPMOST);
    }
    // Testing i + 1 keeps the swap inside the buffer when the count is odd: of 5 bytes, pairs 0-1
    // and 2-3 are swapped and byte 4 stays.
    for (DWORD i = 0; i + 1 < byteCount; i += 2) {
        const BYTE first = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = first;
    }
}

namespace obapp {

const WCHAR* Text(UINT id) {
    const WCHAR* text = OBAPP_LoadString(id);
    return text ? text : u"";
}

BYTE BuildName(ObexAppRecord* record, const WCHAR* text) {
    BYTE bytes[OBSTORE_NAME_UNITS * sizeof(WCHAR)];
    const size_t units = wcslen(text) + 1;  // with its terminator
    // The array holds 128 units with the terminator, so 127 characters pass and 128 are refused
    // before the copy. "a.vcf" gives 6 units, hence 12 bytes.
    if (units > OBSTORE_NAME_UNITS) return 0;
    memcpy(bytes, text, units * sizeof(WCHAR));
    const WORD length = static_cast<WORD>(units * sizeof(WCHAR));
    SwapUnicodeBytes(bytes, length);
    return OBEXH_BuildUnicode(record, OBHI_NAME, bytes, length);
}

}  // namespace obapp
