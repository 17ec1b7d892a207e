/*
 * Puts a header in front of each block, links it into one doubly linked list and adds it to its
 * tag's slot; freeing searches that list, then unlinks and uncounts the block before the heap gets
 * it back. One critical section guards the list and the counts together, so they change in step.
 * Attach has to run before the first allocation that is to be counted, and detach after the last
 * use, because it destroys the lock.
 */
#include "tagged_alloc.h"

namespace {

// In front of every block while the table exists.
struct BlockHeader {
    DWORD tag;
    DWORD size;
    BlockHeader* prev;
    BlockHeader* next;
    DWORD_PTR pad;  // keeps the block 16-byte aligned on every build
};
// The caller's memory starts right behind the header, so its size decides the alignment. With
// 8-byte pointers it is 4 + 4 + 8 + 8 + 8 = 32.
static_assert(sizeof(BlockHeader) % 16 == 0);

struct TagSlot {
    DWORD tag;
    DWORD blocks;
    DWORD bytes;
};

struct TagTable {
    CRITICAL_SECTION lock;
    TagSlot slots[7];
    BlockHeader* live;  // every block handed out and not freed
};

// TAG_UNKNOWN has to stay last, because SlotOf falls back to the last slot. A new tag also needs a
// larger slots array.
const DWORD kSlotTags[] = {TAG_TRANSPORT, TAG_RING, TAG_RECEIVE, TAG_STAGING, TAG_KEY, TAG_OPEN, TAG_UNKNOWN};
static_assert(ARRAYSIZE(kSlotTags) == ARRAYSIZE(TagTable{}.slots));

TagTable* g_table = NULL;

// Callers hold the lock, since the slot returned is read or changed in place.
TagSlot* SlotOf(TagTable* table, DWORD tag) {
    for (TagSlot& slot : table->slots)
        if (slot.tag == tag) return &slot;
    return &table->slots[ARRAYSIZE(kSlotTags) - 1];
}

}  // namespace

void TaggedAllocAttach() {
    if (g_table != NULL) return;
    // LPTR zero-fills, so the counts start at 0 and the list starts empty.
    TagTable* table = static_cast<TagTable*>(LocalAlloc(LPTR, sizeof(TagTable)));
    if (table == NULL) return;
    InitializeCriticalSection(&table->lock);
    for (DWORD i = 0; i < ARRAYSIZE(kSlotTags); ++i) table->slots[i].tag = kSlotTags[i];
    // Set last, when the lock and the tags are ready for use.
    g_table = table;
}

void TaggedAllocDetach() {
    TagTable* table = g_table;
    if (table == NULL) return;
    g_table = NULL;
    // Blocks still held are the owner's to free; they are released with the
    // table so that nothing outlives the library.
    while (table->live != NULL) {
        BlockHeader* block = table->live;
        table->live = block->next;
        block->tag = TAG_DEAD;
        LocalFree(block);
    }
    DeleteCriticalSection(&table->lock);
    LocalFree(table);
}

void* TaggedAlloc(DWORD tag, DWORD size) {
    TagTable* table = g_table;
    if (table == NULL) return LocalAlloc(LPTR, size);
    // Keeps header plus size within a DWORD, so a huge request fails instead of wrapping to a
    // small block.
    if (size > MAXDWORD - sizeof(BlockHeader)) return NULL;
    BlockHeader* block = static_cast<BlockHeader*>(LocalAlloc(LPTR, sizeof(BlockHeader) + size));
    if (block == NULL) return NULL;
    block->tag = tag;
    block->size = size;
    EnterCriticalSection(&table->lock);
    // The zero fill left prev NULL, which marks the head of the list for TaggedFree.
    block->next = table->live;
    if (table->live != NULL) table->live->prev = block;
    table->live = block;
    TagSlot* slot = SlotOf(table, tag);
    ++slot->blocks;
    slot->bytes += size;
    LeaveCriticalSection(&table->lock);
    return block + 1;
}

void TaggedFree(void* pointer) {
    TagTable* table = g_table;
    if (pointer == NULL) return;
    if (table == NULL) {
        LocalFree(pointer);
        return;
    }
    EnterCriticalSection(&table->lock);
    // Only a block on the live list is released; its header is read only
    // once it is known to be ours.
    BlockHeader* block = table->live;
    while (block != NULL && block + 1 != pointer) block = block->next;
    if (block != NULL) {
        if (block->prev != NULL)
            block->prev->next = block->next;
        else
            table->live = block->next;
        if (block->next != NULL) block->next->prev = block->prev;
        // The tag in the header finds the slot that was charged, so it is read before TAG_DEAD
        // replaces it.
        TagSlot* slot = SlotOf(table, block->tag);
        --slot->blocks;
        slot->bytes -= block->size;
        block->tag = TAG_DEAD;
    }
    LeaveCriticalSection(&table->lock);
    // The block is off the list by now, so the heap call needs no lock.
    if (block != NULL) LocalFree(block);
}

void TaggedAllocCounts(DWORD tag, DWORD* blocks, DWORD* bytes) {
    *blocks = *bytes = 0;
    TagTable* table = g_table;
    if (table == NULL) return;
    EnterCriticalSection(&table->lock);
    TagSlot* slot = SlotOf(table, tag);
    *blocks = slot->blocks;
    *bytes = slot->bytes;
    LeaveCriticalSection(&table->lock);
}

DWORD TaggedAllocLiveBlocks() {
    TagTable* table = g_table;
    if (table == NULL) return 0;
    DWORD total = 0;
    EnterCriticalSection(&table->lock);
    // Each live block is counted in exactly one slot, so the sum equals the length of the list.
    for (const TagSlot& slot : table->slots) total += slot.blocks;
    LeaveCriticalSection(&table->lock);
    return total;
}
