// Field transfers that read or write by the archive's mode, so that one
// Serialize body serves both directions. Each returns 0 or the first error.
#pragma once

#include <windows.h>

#include "sarchive.h"

#define PARLEX_TRY(expr)                              \
    do {                                              \
        DWORD parlexResult_ = (expr);                 \
        if (parlexResult_ != 0) return parlexResult_; \
    } while (0)

namespace parlex {

inline DWORD Byte(SArchive& ar, BYTE& v) { return ar.IsStoring() ? ar << v : ar >> v; }
inline DWORD Word(SArchive& ar, WORD& v) { return ar.IsStoring() ? ar << v : ar >> v; }
inline DWORD Dword(SArchive& ar, DWORD& v) { return ar.IsStoring() ? ar << v : ar >> v; }
// A BOOL as one byte; any nonzero byte reads as TRUE.
DWORD Flag(SArchive& ar, BOOL& v);
// Raw bytes; a load moves nothing into pb unless all cb bytes are there.
DWORD Bytes(SArchive& ar, BYTE* pb, DWORD cb);
// An unsigned value of cb bytes (1-4 or 8), most significant first.
DWORD BigEndian(SArchive& ar, ULONGLONG& v, DWORD cb);
// Fails with ARC_ERR_END_OF_BUFFER when a load asks for more than remains,
// before anything is allocated for it.
DWORD Available(const SArchive& ar, DWORD cb);

}  // namespace parlex
