// Parcelink's exports found by name in one loaded copy of the library, as a
// program that loads it finds them: for tests that load the deliverable (or
// a second copy of it) rather than linking the engine.
#pragma once

#include <windows.h>

#include "parcelink.h"

// clang-format off
#define PARCELINK_TEST_EXPORTS(X) \
    X(OBEX_ClientInit) X(OBEX_ClientDeinit) X(OBEX_ClientTpConnect) X(OBEX_ClientTpDisconnect) \
    X(OBEX_ClientSendRequest) X(OBEX_ClientPut) X(OBEX_ClientAbort) X(OBEX_ClientGetAbortReason) \
    X(OBEX_ServerInit) X(OBEX_ServerDeinit) X(OBEX_ServerAccept) X(OBEX_ServerAbort) \
    X(OBEX_ServerGetPathFlags) X(OBEX_ServerGetConnInfo) X(OBEX_ServerRegisterTarget) \
    X(OBEX_ServerDeregisterTarget) X(OBEX_EnumTransports) \
    X(OBEX_RegisterObjectPushServiceWithSDP) X(OBEX_UnRegisterObjectPushServiceWithSDP) \
    X(OBEX_RegisterFileTransferServiceWithSDP) X(OBEX_UnRegisterFileTransferServiceWithSDP) \
    X(OBEXH_Build1Byte) X(OBEXH_Build4Byte) X(OBEXH_BuildByteSeq) X(OBEXH_BuildUnicode) \
    X(OBEXH_FlushHeaders) X(OBEXH_GetAvailableTxHeaderLen) X(OBEXH_GetHeaderType) \
    X(OBEXH_GetHeaderBuff) X(OBEXH_GetHeaderAvailLen) X(OBEXH_GetTotalHeaderLen) \
    X(OBEXH_GetHeader1Byte) X(OBEXH_GetHeader4Byte)
// clang-format on

namespace obex_test {

struct ParcelinkApi {
#define PARCELINK_TEST_FIELD(name) decltype(&::name) name = nullptr;
    PARCELINK_TEST_EXPORTS(PARCELINK_TEST_FIELD)
#undef PARCELINK_TEST_FIELD

    // Loads `module` and finds every export; false when the module does not
    // load or an export is missing.
    bool Load(LPCWSTR module = u"Parcelink.dll") {
        HMODULE library = LoadLibraryW(module);
        if (library == nullptr) return false;
        bool all = true;
#define PARCELINK_TEST_FIND(name)                                            \
    name = reinterpret_cast<decltype(name)>(GetProcAddress(library, #name)); \
    all = all && name != nullptr;
        PARCELINK_TEST_EXPORTS(PARCELINK_TEST_FIND)
#undef PARCELINK_TEST_FIND
        return all;
    }
};

}  // namespace obex_test
