// A peer's bytes into a program's server layer, in pieces of varying size,
// through the OBEX engine with the object store behind it. Checks beyond
// the sanitizers: whatever the peer sends, once its link goes no entry is
// left taken, no temporary file is left in the shared folder, and the
// current folder never leaves the root (and under Object Push never moves).
//
// Input: byte 0 selects the service (bit 0: file transfer) and the frame
// size, byte 1 the piece size; the rest is the peer's byte stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <host_testing/device.h>

#include "app_test_files.h"
#include "obapp.h"
#include "obex_engine.h"
#include "obex_records.h"
#include "obex_transport.h"
#include "recording_hooks.h"

namespace {

BYTE g_sideState = kSideConnected;
WORD g_frameSize = 2048;
BYTE* g_held = nullptr;

void Require(bool condition) {
    if (!condition) abort();
}

ObexStatus FuzzDisconnect(void*) { return OBRES_PENDING; }
WORD FuzzFrameSize(void*) { return g_frameSize; }
ObexStatus FuzzSend(void*, const BYTE* bytes, WORD) {
    g_held = const_cast<BYTE*>(bytes);
    return OBRES_PENDING;
}
const ObexTransportOps kOps = {FuzzDisconnect, FuzzFrameSize, FuzzSend};

ObexStatus SideInit(ObexTransportBlock* block) {
    *block = ObexTransportBlock{};
    block->state = kSideIdle;
    block->ops = &kOps;
    block->sideState = &g_sideState;
    return OBRES_SUCCESS;
}
BOOL ClientDeinit(ObexTransportBlock*) { return TRUE; }
void ServerDeinit(ObexTransportBlock*) {}
ObexStatus Connect(ObexTransportBlock*, const ObexTpTarget*) { return OBRES_FAILED; }
ObexStatus Disconnect(ObexTransportBlock*) { return OBRES_PENDING; }
const obex::TransportProvider kProvider = {SideInit, SideInit, ClientDeinit, ServerDeinit, Connect, Disconnect};

void ReturnBuffer(ObexAppRecord* record) {
    while (g_held) {
        BYTE* buffer = g_held;
        g_held = nullptr;
        ObexTransmitComplete(record, buffer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<host_testing::TempDeviceRoot> root = std::make_unique<host_testing::TempDeviceRoot>();
    static const BOOL inbox = OBSTORE_SetupInbox();  // every input leaves the pool whole (checked below)
    Require(inbox);
    if (size < 2) return 0;
    obapp_test::RecordingHooks::Instance().Clear();  // the program's hooks record; keep them small
    static const WORD kFrames[] = {2048, 127, 23, 1024};
    g_frameSize = kFrames[(data[0] >> 1) & 3];
    const size_t piece = data[1] == 0 ? size : data[1];
    const bool fileTransfer = data[0] & 1;
    data += 2;
    size -= 2;

    obex::SetTransportProvider(&kProvider);
    ObexAppRecord* record = &OBAPP_Server.record;
    *record = ObexAppRecord{};
    record->objectOps = &OBSTORE_ObjectOps;
    record->headerBuffer = OBAPP_Server.headerBuffer;
    record->headerBufferSize = sizeof(OBAPP_Server.headerBuffer);
    OBAPP_Server.op = OBSOP_NONE;
    OBAPP_Server.mode = fileTransfer ? OBAPP_MODE_FILE_TRANSFER : OBAPP_MODE_OBJECT_PUSH;
    Require(OBEX_ServerInit(record, OBAPP_ServerCallback, OBTRANSPORT_BLUETOOTH) == OBRES_SUCCESS);
    if (fileTransfer) OBEX_ServerRegisterTarget(record, &OBAPP_FolderBrowsingTarget);
    obex::BindTransport(record->parser, &record->transport);
    OBAPP_ServerCallback(record, OBSE_TRANSPORT_UP);

    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        OBPROT_ParseRx(record, data + at, static_cast<WORD>(n > 0xFFFF ? 0xFFFF : n));
        ReturnBuffer(record);
        const std::u16string rootFolder = OBSTORE_RootFolder(), current = OBSTORE_CurrentFolder();
        Require(current.compare(0, rootFolder.size(), rootFolder) == 0);
        Require(fileTransfer || current == rootFolder);  // Object Push moves no folder
    }

    if (g_held) obex::TxRelease(g_held);
    g_held = nullptr;
    obex::TransportDownDelivery(record, 0);
    Require(OBAPP_Server.currentEntry == nullptr);
    Require(!obapp_test::TemporaryFileIn(OBSTORE_RootFolder()));
    // Both entries are back in the pool.
    ObjectStoreEntry* first = OBSTORE_TakeEntry();
    ObjectStoreEntry* second = OBSTORE_TakeEntry();
    Require(first != nullptr && second != nullptr);
    OBSTORE_FinishEntry(&first);
    OBSTORE_FinishEntry(&second);
    if (fileTransfer) OBEX_ServerDeregisterTarget(record, &OBAPP_FolderBrowsingTarget);
    obex::RemoveRecord(record);
    obex::SetTransportProvider(nullptr);
    return 0;
}
