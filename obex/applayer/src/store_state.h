// The one object store of a program: its folders, default object name,
// entry pool and temporary names.
#pragma once

#include <windows.h>

#include "obstore.h"
#include "store_path.h"

namespace obstore {

inline constexpr WCHAR kObexKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\OBEX";
inline constexpr WCHAR kListingPath[] = u"\\$temp.lst";

// The two entries and the free list they sit in.
class EntryPool {
public:
    EntryPool() { Reset(); }
    // Both entries free, files closed, temporary names dropped.
    void Reset();
    ObjectStoreEntry* Take();
    // An entry already in the pool, or not one of the two, is left alone.
    void Give(ObjectStoreEntry* entry);

private:
    ObjectStoreEntry entries_[2] = {};
    ObstoreLinks free_ = {&free_, &free_};
};

struct StoreState {
    FolderText root;
    FolderText current;
    FolderText saved;
    WCHAR defaultName[OBSTORE_NAME_UNITS] = u"$bizcard.vcf";
    EntryPool pool;
    BYTE tempNameBits = 0;  // bit 0 "obp15378.tmp", bit 1 "obp15379.tmp"
};

StoreState& Store();

bool IsBelowRoot();

// One of the two temporary names (any case). An object never takes such a
// name: the next receive would write over it.
bool IsTempName(const WCHAR* name);

// Closes the entry's file, if open.
void CloseEntryFile(ObjectStoreEntry* entry);

// Opens an existing file "rb" as the entry's file and takes its length.
// 0x20, or 0x44 when it does not open or is too long for a 32-bit length.
BYTE OpenForSending(ObjectStoreEntry* entry, const WCHAR* path);

// The folder an entry's file lies in.
const WCHAR* EntryFolder(const ObjectStoreEntry* entry, BOOL inCurrentFolder);

}  // namespace obstore
