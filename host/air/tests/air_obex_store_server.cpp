/*
 * Answers OBEX requests from the object store through Parcelink callbacks. StoreServer::Start
 * writes the air settings, goes on the air, loads the API and hands OnServerEvent to the library,
 * which drives the rest. A request event resets the state through Begin, header events fill in the
 * name and length, an object-needed event opens or creates the entry, and End settles whatever is
 * still held. All these helpers share the single g_server, so one process can run only one
 * StoreServer at a time.
 */
#include "air_obex_store_server.h"

#include <parcelink.h>
#include <unistd.h>

#include <obapp_hooks.h>
#include <obstore.h>

#include <string>

#include <host_testing/device.h>

#include "air/settings.h"
#include "air/socket.h"
#include "air/tcp_air.h"
#include "parcelink_api.h"

extern "C" void App_UpdateProgressBar(DWORD, DWORD, DWORD) {}

namespace air_test {
namespace {

enum class Op { kNone, kPut, kGet, kSetPath, kOther };

// The program's server state; touched only on its window thread.
struct Server {
    obex_test::ParcelinkApi api;
    ObexAppRecord record{};
    BYTE headers[8] = {};
    Op op = Op::kNone;
    ObjectStoreEntry* entry = nullptr;
    bool setPathNamed = false;
    BYTE setPathFlags = 0;
    std::u16string name;  // the Name header being collected
    // Counts across header events, so a character split between two pieces is still joined
    // correctly.
    size_t nameBytes = 0;
};
Server g_server;

void Refuse(BYTE response) { g_server.api.OBEX_ServerAbort(&g_server.record, response); }

// Resets what the previous operation collected. Only PUT and GET take a store entry, which is why
// later steps check it for null.
void Begin(Op op) {
    g_server.op = op;
    g_server.name.clear();
    g_server.nameBytes = 0;
    if (op == Op::kPut || op == Op::kGet) g_server.entry = OBSTORE_TakeEntry();
    if (op == Op::kSetPath) {
        g_server.setPathNamed = false;
        g_server.setPathFlags = g_server.api.OBEX_ServerGetPathFlags(&g_server.record) & 3;
    }
}

// A Name whole: the entry's name, or one SETPATH step (empty: the root).
void NameIn(WORD total) {
    if (g_server.op == Op::kSetPath) {
        g_server.setPathNamed = true;
        // Tests the header's byte count, not the string: a Name holding just a 2-byte terminator
        // also leaves an empty string, yet goes on to OBSTORE_ChangeFolder.
        if (total == 0) return OBSTORE_BackToRoot();
        BYTE result = OBSTORE_ChangeFolder(g_server.name.c_str(), static_cast<WORD>(g_server.name.size()), TRUE,
                                           g_server.setPathFlags & OBSETPATH_BACKUP);
        // Backup was passed along with this step; clearing it keeps FinalResponse from handing it
        // to OBSTORE_CommitFolder again.
        g_server.setPathFlags &= static_cast<BYTE>(~OBSETPATH_BACKUP);
        if (result != OBRSP_SUCCESS) Refuse(result);
    } else if (g_server.entry) {
        OBSTORE_ExtendName(g_server.entry, g_server.name.c_str(), 0);
    }
}

// A Name can arrive in several pieces, because the record's header buffer holds only 8 bytes; each
// call appends its piece and the last one passes the whole name on.
void HeaderIn() {
    ObexAppRecord* record = &g_server.record;
    const BYTE id = g_server.api.OBEXH_GetHeaderType(record);
    if (id == OBHI_LENGTH && g_server.entry) g_server.entry->objectLength = g_server.api.OBEXH_GetHeader4Byte(record);
    if (id != OBHI_NAME) return;
    const BYTE* bytes = g_server.api.OBEXH_GetHeaderBuff(record);
    const WORD length = g_server.api.OBEXH_GetHeaderAvailLen(record);
    const WORD total = g_server.api.OBEXH_GetTotalHeaderLen(record);
    // Characters come high byte first: 0x00 then 0x41 gives 0x0041. If 12 bytes arrive as 7 and 5,
    // the second piece starts at nameBytes 7, which is odd, so its first byte completes the fourth
    // character.
    for (WORD i = 0; i < length; ++i, ++g_server.nameBytes) {
        if (g_server.nameBytes % 2 == 0) {
            g_server.name.push_back(static_cast<char16_t>(bytes[i] << 8));
        } else {
            g_server.name.back() = static_cast<char16_t>(g_server.name.back() | bytes[i]);
        }
    }
    // An empty Name passes this test at once, 0 not being below 0, and so reaches the root case in
    // NameIn.
    if (g_server.nameBytes < total) return;
    while (!g_server.name.empty() && g_server.name.back() == 0) g_server.name.pop_back();
    NameIn(total);
}

void ProvideObject() {
    ObjectStoreEntry* entry = g_server.entry;
    if (!entry) return;
    BYTE result = g_server.op == Op::kGet ? OBSTORE_Open(entry, TRUE) : OBSTORE_Create(entry, TRUE);
    if (result != OBRSP_SUCCESS) return;  // the library answers Not Found
    // For a GET the Length header is built before the entry is accepted; for a PUT the length came
    // from the peer in HeaderIn.
    if (g_server.op == Op::kGet) g_server.api.OBEXH_Build4Byte(&g_server.record, OBHI_LENGTH, entry->objectLength);
    g_server.api.OBEX_ServerAccept(&g_server.record, entry);
}

void FinalResponse() {
    // The op is checked first because setPathNamed is reset only when a SETPATH begins and may be
    // left over from an earlier one. With neither a Name nor flags there is nothing to commit.
    if (g_server.op == Op::kSetPath && (g_server.setPathNamed || g_server.setPathFlags)) {
        BYTE result = OBSTORE_CommitFolder(g_server.setPathFlags, TRUE);
        if (result != OBRSP_SUCCESS) Refuse(result);
    } else if (g_server.op == Op::kPut && g_server.entry) {
        BYTE result = OBSTORE_FinishEntry(&g_server.entry);
        if (result != OBRSP_SUCCESS) Refuse(result);
    }
}

// The operation ended; a receive that did not complete leaves nothing.
void End(bool complete) {
    if (!complete && g_server.op == Op::kSetPath && g_server.setPathNamed) OBSTORE_UndoChangeFolder();
    // The entry is tested again after finishing, so one still held is erased; an incomplete
    // operation skips straight to the erase.
    if (g_server.entry && complete) OBSTORE_FinishEntry(&g_server.entry);
    if (g_server.entry) OBSTORE_EraseEntry(&g_server.entry, TRUE);
    g_server.op = Op::kNone;
}

void OnServerEvent(ObexAppRecord*, BYTE event) {
    switch (event) {
        case OBSE_TRANSPORT_UP:
            // Each new link starts in the root folder, wherever the last peer had moved to.
            OBSTORE_BackToRoot();
            break;
        case OBSE_TRANSPORT_DOWN:
        case OBSE_OP_ABORTED:
            End(false);
            break;
        case OBSE_OP_COMPLETE:
            End(true);
            break;
        case OBSE_HEADER_IN:
            HeaderIn();
            break;
        case OBSE_PUT_REQUEST:
            Begin(Op::kPut);
            break;
        case OBSE_GET_REQUEST:
            Begin(Op::kGet);
            break;
        case OBSE_SETPATH_REQUEST:
            Begin(Op::kSetPath);
            break;
        case OBSE_CONNECT_REQUEST:
        case OBSE_DISCONNECT_REQUEST:
        case OBSE_ABORT_REQUEST:
            Begin(Op::kOther);
            break;
        case OBSE_OBJECT_NEEDED:
            ProvideObject();
            break;
        case OBSE_PUT_DELETE:
            if (g_server.entry) {
                BYTE result = OBSTORE_EraseEntry(&g_server.entry, TRUE);
                if (result != OBRSP_SUCCESS) Refuse(result);
            }
            break;
        case OBSE_FINAL_RESPONSE:
            FinalResponse();
            break;
        default:
            break;
    }
}

}  // namespace

StoreServer::StoreServer() = default;

StoreServer::~StoreServer() {
    if (!started_) return;
    // Runs on the window thread, where the server state lives. End comes first, so an operation
    // cut short is settled while the record is still initialised.
    thread_.Run([] {
        End(false);
        g_server.api.OBEX_ServerDeinit(&g_server.record);
        g_server.api.OBEX_UnRegisterObjectPushServiceWithSDP();
    });
}

bool StoreServer::Start() {
    DWORD value = 0;  // any free port
    // The settings are written before going on the air, and the chain stops at the first step that
    // fails.
    if (!host::air::WriteAirDword(u"Enabled", 1) ||
        !host::air::WriteAirSubValue(u"Expose", u"1", REG_DWORD, &value, sizeof(value)) || !stack_.GoOnAir() ||
        !g_server.api.Load())
        return false;
    started_ = thread_.Call([] {
        OBSTORE_SetupInbox();
        g_server.record = ObexAppRecord{};
        g_server.record.objectOps = &OBSTORE_ObjectOps;
        g_server.record.headerBuffer = g_server.headers;
        g_server.record.headerBufferSize = sizeof(g_server.headers);
        return g_server.api.OBEX_RegisterObjectPushServiceWithSDP() == 0 &&
               g_server.api.OBEX_ServerInit(&g_server.record, OnServerEvent, OBTRANSPORT_BLUETOOTH) == OBRES_SUCCESS;
    });
    host::air::TcpAir* air = host::air::CurrentAir();
    // If only the port lookup fails, started_ stays true and the destructor still shuts the server
    // down.
    if (!started_ || air == nullptr || air->ExposedPorts().count(1) == 0) return false;
    port_ = air->ExposedPorts().at(1);
    return true;
}

bool StoreServer::WaitLinkUp() {
    constexpr BYTE kConnected = 6;  // the transport state of a record whose link is up
    // Polls from the caller's thread but reads the state on the window thread, so it never races
    // with the library's callbacks.
    return host_testing::WaitUntil(
        [this] { return thread_.Call([] { return g_server.record.transport.state; }) == kConnected; });
}

}  // namespace air_test
