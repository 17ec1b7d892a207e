/*
 * Each allocation is one C heap block, and the pointer handed out lies just past its BlockHeader.
 * Freeing, sizing and resizing step back to that header and check its magic before using it. The
 * Global calls forward to the Local ones, so both families share one block format.
 */
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/win_result.h"

// Local memory: a size header in front of each block so LocalSize and
// LocalReAlloc work. Movable blocks are returned fixed (their handle is
// their address), which callers that lock them cannot tell apart.
namespace {

// The alignment makes the header's size a multiple of 16, so stepping over it keeps a 16-byte
// aligned block aligned.
struct alignas(16) BlockHeader {
    size_t size;
    size_t magic;
};
constexpr size_t kMagic = 0x4C6F63616C4D656DULL;  // "LocalMem"

BlockHeader* HeaderOf(HLOCAL mem) { return reinterpret_cast<BlockHeader*>(mem) - 1; }

}  // namespace

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    // The cap keeps the header addition below from wrapping. A request for zero bytes passes and
    // gives a header-only block.
    if (uBytes > (SIZE_T{1} << 40)) return host::Fail(ERROR_NOT_ENOUGH_MEMORY, HLOCAL{nullptr});
    void* raw = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + uBytes)
                                         : std::malloc(sizeof(BlockHeader) + uBytes);
    if (raw == nullptr) return host::Fail(ERROR_NOT_ENOUGH_MEMORY, HLOCAL{nullptr});
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = uBytes;
    header->magic = kMagic;
    return header + 1;
}

HLOCAL LocalFree(HLOCAL hMem) {
    if (hMem == nullptr) return nullptr;
    BlockHeader* header = HeaderOf(hMem);
    if (header->magic != kMagic) return host::Fail(ERROR_INVALID_HANDLE, hMem);
    header->magic = 0;
    std::free(header);
    return nullptr;
}

SIZE_T LocalSize(HLOCAL hMem) {
    if (hMem == nullptr || HeaderOf(hMem)->magic != kMagic) return host::Fail(ERROR_INVALID_HANDLE, SIZE_T{0});
    return HeaderOf(hMem)->size;
}

HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
    if (hMem == nullptr || HeaderOf(hMem)->magic != kMagic) return host::Fail(ERROR_INVALID_HANDLE, HLOCAL{nullptr});
    size_t old_size = HeaderOf(hMem)->size;
    HLOCAL fresh = LocalAlloc(uFlags & LMEM_ZEROINIT, uBytes);
    if (fresh == nullptr) return nullptr;
    // Growing from 40 to 100 bytes or shrinking from 100 to 40 copies 40. The old block is freed
    // last, so a failed allocation leaves it intact.
    std::memcpy(fresh, hMem, old_size < uBytes ? old_size : uBytes);
    LocalFree(hMem);
    return fresh;
}

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return LocalAlloc(uFlags & GMEM_ZEROINIT, dwBytes); }
HGLOBAL GlobalFree(HGLOBAL hMem) { return LocalFree(hMem); }
