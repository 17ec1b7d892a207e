// Slotwire's counting allocator: every block carries a 4-character tag and
// its size in front of it, and counts of blocks and bytes are kept per tag
// (tags without a slot of their own share "NKNU"). The table is built when
// the library is attached and freed when it is detached; without it the
// allocator is a plain zero-filling heap allocation.
//
// Only blocks this allocator handed out and has not freed yet are ever
// released: freeing any other pointer, or a block twice, does nothing.
#pragma once

#include <windows.h>

#define TAG4(a, b, c, d) ((DWORD)(a) | ((DWORD)(b) << 8) | ((DWORD)(c) << 16) | ((DWORD)(d) << 24))

#define TAG_TRANSPORT TAG4('S', 'D', 'T', 'R')
#define TAG_RING TAG4('R', 'I', 'N', 'G')
#define TAG_RECEIVE TAG4('R', 'B', 'U', 'F')
#define TAG_STAGING TAG4('S', 'T', 'A', 'G')
#define TAG_KEY TAG4('D', 'K', 'E', 'Y')
#define TAG_OPEN TAG4('O', 'P', 'E', 'N')
#define TAG_UNKNOWN TAG4('N', 'K', 'N', 'U')
#define TAG_DEAD TAG4('D', 'E', 'A', 'D')

void TaggedAllocAttach();
void TaggedAllocDetach();

// Zero-filled; NULL when memory runs out.
void* TaggedAlloc(DWORD tag, DWORD size);
void TaggedFree(void* block);

// Blocks and bytes held under `tag` now (its own slot, or NKNU's).
void TaggedAllocCounts(DWORD tag, DWORD* blocks, DWORD* bytes);
// Blocks held under every tag.
DWORD TaggedAllocLiveBlocks();
