// Temporary files left behind. One that cannot be removed when its receive
// ends (the folder refuses, something holds the file) is remembered and
// tried again whenever an entry returns to the pool. Those of an earlier
// run (a receive cut off by a reset, one remembered no longer) are removed
// when the server starts: from the root and every folder below it that a
// peer can make its current folder. Only files of the store's temporary
// names go; folders of those names are someone's own, and a temporary file
// this store is writing stays.
#include "find_handle.h"
#include "peer_name.h"
#include "store_state.h"

using obstore::Store;

namespace {

bool BeingWritten(const WCHAR* name) {
    for (int slot = 0; slot < 2; ++slot)
        if ((Store().tempNameBits & (1u << slot)) != 0 && _wcsicmp(name, Store().tempNames[slot]) == 0) return true;
    return false;
}

bool IsFolderEntry(const WIN32_FIND_DATAW& found) { return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Each level adds at least two characters, so the depth is bounded by the
// length a current folder may have.
void RemoveIn(const WCHAR* folder) {
    obstore::JoinedPath pattern(folder, u"*");
    if (!pattern.ok()) return;
    WIN32_FIND_DATAW found;
    obstore::FindHandle search(pattern.c_str(), &found);
    for (bool more = search.valid(); more; more = search.Next(&found)) {
        obstore::JoinedPath path(folder, found.cFileName);
        if (!path.ok()) continue;
        if (IsFolderEntry(found)) {
            if (wcslen(path.c_str()) <= OBSTORE_FOLDER_MAX) RemoveIn(path.c_str());
        } else if (obstore::IsTempName(found.cFileName) && !BeingWritten(found.cFileName)) {
            DeleteFileW(path.c_str());
        }
    }
}

}  // namespace

namespace obstore {

bool RemoveTempFile(const WCHAR* path) {
    if (DeleteFileW(path)) return true;
    for (const WCHAR* slot : Store().leftovers)
        if (_wcsicmp(slot, path) == 0) return false;  // remembered already
    for (WCHAR* slot : Store().leftovers) {
        if (slot[0] == 0) {
            CopyFitting(slot, MAX_PATH, path);
            break;
        }
    }
    return false;  // with every slot taken, the next start removes it
}

void RemoveLeftovers() {
    for (WCHAR* slot : Store().leftovers) {
        // A name this store writes to again is another receive's file now.
        if (slot[0] == 0 || BeingWritten(LastComponent(slot))) continue;
        if (DeleteFileW(slot) || GetFileAttributesW(slot) == INVALID_FILE_ATTRIBUTES) slot[0] = 0;
    }
}

}  // namespace obstore

extern "C" void OBSTORE_RemoveStaleTempFiles(void) { RemoveIn(Store().root.c_str()); }
