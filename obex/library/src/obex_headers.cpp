// The header calls: building the headers of the record's next packet into the
// program's header buffer, and reading the header being received while the
// program handles OBCE_HEADER_IN or OBSE_HEADER_IN.
#include <algorithm>
#include <cstring>

#include "obex_engine.h"
#include "obex_wire.h"

namespace obex {
namespace {

// Room for n more header bytes: within the buffer and within a packet of the
// record's current opcode.
bool Fits(const ObexAppRecord* record, DWORD n) {
    if (!record || !record->headerBuffer) return false;
    const DWORD total = static_cast<DWORD>(record->headersBuilt) + n;
    return total <= record->headerBufferSize && total <= HeaderRoom(record->parser, record->parser.opcode);
}

BYTE* Append(ObexAppRecord* record, WORD n) {
    BYTE* at = record->headerBuffer + record->headersBuilt;
    record->headersBuilt = static_cast<WORD>(record->headersBuilt + n);
    return at;
}

}  // namespace
}  // namespace obex

using namespace obex;

PARCELINK_API BYTE OBEXH_BuildByteSeq(ObexAppRecord* record, BYTE id, const BYTE* bytes, WORD length) {
    if (!IsLengthPrefixed(id) || (length && !bytes)) return 0;
    const DWORD size = static_cast<DWORD>(length) + kHeaderPrefix;
    if (size > 0xFFFF || !Fits(record, size)) return 0;
    BYTE* at = Append(record, static_cast<WORD>(size));
    at[0] = id;
    StoreBe16(at + 1, static_cast<WORD>(size));
    if (length) memcpy(at + kHeaderPrefix, bytes, length);
    return 1;
}

PARCELINK_API BYTE OBEXH_BuildUnicode(ObexAppRecord* record, BYTE id, const BYTE* bytes, WORD length) {
    // Big-endian UTF-16 with its terminating NUL, already in wire form.
    if (length % 2) return 0;
    return OBEXH_BuildByteSeq(record, id, bytes, length);
}

PARCELINK_API BYTE OBEXH_Build4Byte(ObexAppRecord* record, BYTE id, DWORD value) {
    if (HeaderForm(id) != kForm4Byte || !Fits(record, 5)) return 0;
    BYTE* at = Append(record, 5);
    at[0] = id;
    StoreBe32(at + 1, value);
    return 1;
}

PARCELINK_API BYTE OBEXH_Build1Byte(ObexAppRecord* record, BYTE id, BYTE value) {
    if (HeaderForm(id) != kForm1Byte || !Fits(record, 2)) return 0;
    BYTE* at = Append(record, 2);
    at[0] = id;
    at[1] = value;
    return 1;
}

PARCELINK_API void OBEXH_FlushHeaders(ObexAppRecord* record) {
    if (record) record->headersBuilt = 0;
}

PARCELINK_API WORD OBEXH_GetAvailableTxHeaderLen(ObexAppRecord* record) {
    if (!record) return 0;
    // CONNECT leaves the least room of all packets.
    int room = HeaderRoom(record->parser, OBOP_CONNECT);
    if (IsServerRecord(record)) room -= record->role.server.extraBytes;
    room = std::min<int>(room, record->headerBufferSize) - record->headersBuilt;
    return static_cast<WORD>(std::max(room, 0));
}

PARCELINK_API BYTE OBEXH_GetHeaderType(ObexAppRecord* record) { return record ? record->parser.headerId : 0; }

PARCELINK_API WORD OBEXH_GetTotalHeaderLen(ObexAppRecord* record) { return record ? record->parser.headerTotal : 0; }

PARCELINK_API WORD OBEXH_GetHeaderAvailLen(ObexAppRecord* record) { return record ? record->parser.chunkLength : 0; }

PARCELINK_API const BYTE* OBEXH_GetHeaderBuff(ObexAppRecord* record) { return record ? record->parser.input : nullptr; }

PARCELINK_API DWORD OBEXH_GetHeader4Byte(ObexAppRecord* record) {
    return record ? LoadBe32(record->parser.staging) : 0;
}

PARCELINK_API BYTE OBEXH_GetHeader1Byte(ObexAppRecord* record) { return record ? record->parser.staging[0] : 0; }
