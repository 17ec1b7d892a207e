// The library's single transmit buffer and its hand-over between records.
#include "obex_engine.h"
#include "obex_records.h"
#include "obex_transport.h"

namespace obex {
namespace {

BYTE g_txBuffer[kTxBufferSize];
bool g_txFree = true;

}  // namespace

BYTE* TxTake() {
    if (!g_txFree) return nullptr;
    g_txFree = false;
    return g_txBuffer;
}

void TxRelease(const BYTE* buffer) {
    if (buffer == g_txBuffer) g_txFree = true;
}

bool TxIsFree() { return g_txFree; }

void TxReset() { g_txFree = true; }

}  // namespace obex

void ObexTransmitComplete(ObexAppRecord* record, BYTE* buffer) {
    using namespace obex;
    TxRelease(buffer);
    // The record may have been deinitialised while its last frame was out.
    const bool registered = IsRegisteredAnywhere(record);
    const bool server = registered && IsServerRecord(record);
    // Records of the other kind first, so that neither side starves the other.
    const RecordKind other = server ? RecordKind::kClient : RecordKind::kServer;
    const RecordKind own = server ? RecordKind::kServer : RecordKind::kClient;
    if (!ServeRoundRobin(other)) ServeRoundRobin(own);
    if (registered) ServerEndOfResponseCheck(record);
}
