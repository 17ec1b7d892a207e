/*
 * Moves flags, raw bytes and big-endian numbers through an archive in whichever direction it is
 * set, with BigEndian built on Bytes, and Bytes asking Available before it loads.
 */
#include "archive_io.h"

#include <vector>

namespace parlex {

DWORD Flag(SArchive& ar, BOOL& v) {
    BYTE b = v ? 1 : 0;
    PARLEX_TRY(Byte(ar, b));
    v = b != 0 ? TRUE : FALSE;
    return 0;
}

DWORD Bytes(SArchive& ar, BYTE* pb, DWORD cb) {
    if (ar.GetError() != 0) return ar.GetError();
    if (cb == 0) return 0;
    if (ar.IsStoring()) return ar.Write(pb, cb);
    PARLEX_TRY(Available(ar, cb));
    return ar.Read(pb, cb);
}

DWORD BigEndian(SArchive& ar, ULONGLONG& v, DWORD cb) {
    BYTE ab[8] = {};
    if (ar.IsStoring()) {
        // With cb = 2 and v = 0x1234 the bytes are 12 34; loading folds them back as (0x12 << 8) |
        // 0x34.
        for (DWORD i = 0; i < cb; ++i) ab[i] = static_cast<BYTE>(v >> (8 * (cb - 1 - i)));
    }
    PARLEX_TRY(Bytes(ar, ab, cb));
    if (!ar.IsStoring()) {
        ULONGLONG value = 0;
        for (DWORD i = 0; i < cb; ++i) value = (value << 8) | ab[i];
        v = value;
    }
    return 0;
}

DWORD Available(const SArchive& ar, DWORD cb) {
    if (ar.GetError() != 0) return ar.GetError();
    if (ar.GetCapacity() == 0) return ARC_ERR_NO_BUFFER;
    if (!ar.IsStoring() && ar.GetRemaining() < cb) {
        SetLastError(ARC_ERR_END_OF_BUFFER);
        return ARC_ERR_END_OF_BUFFER;
    }
    return 0;
}

}  // namespace parlex
