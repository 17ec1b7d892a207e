/*
 * Holds the one store and lends its two entries from a ring of links closed by free_. Take unlinks
 * at the front and Give appends at the back; null links mark an entry as lent out.
 */
#include "store_state.h"

namespace obstore {

StoreState& Store() {
    static StoreState state;
    return state;
}

// LevelLength ignores a "\" that a folder change has appended, so current "\a\" still counts as
// root "\a".
bool IsBelowRoot() { return Store().current.LevelLength() > Store().root.length(); }

void CloseEntryFile(ObjectStoreEntry* entry) {
    if (entry->file != nullptr) {
        fclose(entry->file);
        entry->file = nullptr;
    }
}

const WCHAR* EntryFolder(const ObjectStoreEntry* entry, BOOL inCurrentFolder) {
    if (inCurrentFolder || (entry->flags & OBSTORE_IN_CURRENT_FOLDER) != 0) return Store().current.c_str();
    return entry->folder;
}

void EntryPool::Reset() {
    free_.next = free_.prev = &free_;
    for (ObjectStoreEntry& entry : entries_) {
        CloseEntryFile(&entry);
        entry.tempName = nullptr;
        // Give skips an entry whose links are set, so they are cleared before it rejoins the
        // emptied ring.
        entry.links.next = entry.links.prev = nullptr;
        Give(&entry);
    }
}

ObjectStoreEntry* EntryPool::Take() {
    ObstoreLinks* first = free_.next;
    if (first == &free_) return nullptr;
    first->prev->next = first->next;
    first->next->prev = first->prev;
    first->next = first->prev = nullptr;
    return reinterpret_cast<ObjectStoreEntry*>(first);  // links are the entry's first member
}

void EntryPool::Give(ObjectStoreEntry* entry) {
    if (entry != &entries_[0] && entry != &entries_[1]) return;
    ObstoreLinks* links = &entry->links;
    if (links->next != nullptr) return;
    links->prev = free_.prev;
    links->next = &free_;
    free_.prev->next = links;
    free_.prev = links;
}

}  // namespace obstore
