// The one object store of a program: its folders, default object name,
// entry pool and temporary names.
#pragma once

#include <windows.h>

#include "obstore.h"
#include "store_path.h"

namespace obstore {

inline constexpr WCHAR kObexKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\OBEX";
inline constexpr WCHAR kListingPath[] = u"\\$temp.lst";
inline constexpr size_t kTempNameUnits = 13;  // "obpNNNNN.tmp" and its terminator
inline constexpr size_t kLeftovers = 4;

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
    BYTE tempNameBits = 0;  // bit 0: the first temporary name is taken, bit 1: the second
    // The two temporary names as last chosen (see temp_names.cpp).
    WCHAR tempNames[2][kTempNameUnits] = {u"obp15378.tmp", u"obp15379.tmp"};
    // Temporary files that could not be removed when their receive ended
    // (see stale_temp_files.cpp).
    WCHAR leftovers[kLeftovers][MAX_PATH] = {};
};

StoreState& Store();

bool IsBelowRoot();

// A name of the store's temporary files, "obp15300.tmp" to "obp15379.tmp"
// (any case). No object or folder of a peer's may have such a name: a
// receive would write over it or stumble on it.
bool IsTempName(const WCHAR* name);
// Makes the temporary name `name` (from OBSTORE_TakeTempName) one that
// nothing in `folder` has yet; false when there is none left.
bool ChooseFreeTempName(const WCHAR* name, const WCHAR* folder);

// Removes a temporary file whose receive ended; when it cannot go now (the
// folder refuses, something holds the file), it is tried again whenever an
// entry returns to the pool. True when it went now.
bool RemoveTempFile(const WCHAR* path);
// Tries again to remove the temporary files that could not go before.
void RemoveLeftovers();

// Closes the entry's file, if open.
void CloseEntryFile(ObjectStoreEntry* entry);

// Opens an existing file "rb" as the entry's file and takes its length.
// 0x20, or 0x44 when it does not open or is too long for a 32-bit length.
BYTE OpenForSending(ObjectStoreEntry* entry, const WCHAR* path);

// The folder an entry's file lies in.
const WCHAR* EntryFolder(const ObjectStoreEntry* entry, BOOL inCurrentFolder);

}  // namespace obstore
