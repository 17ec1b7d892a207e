// The inbox root and the current folder that remote SETPATH requests move.
// The current folder is always the root followed by folder names that were
// checked one by one, so no step can take it above the root.
#include "obex_settings.h"
#include "peer_name.h"
#include "store_state.h"

using obstore::Store;

namespace {

constexpr WCHAR kDefaultInbox[] = u"\\My Documents\\Bluetooth Shared Folder";
constexpr WCHAR kFallbackInbox[] = u"\\temp";

bool AtRoot() { return !obstore::IsBelowRoot(); }

BYTE RefuseFolderChange() {
    Store().current = Store().saved;
    return OBRSP_UNAUTHORIZED;
}

// The last folder name of a path without a trailing "\".
const WCHAR* LastLevel(const obstore::FolderText& folder) {
    const WCHAR* name = folder.c_str() + folder.length();
    while (name > folder.c_str() && name[-1] != u'\\') --name;
    return name;
}

bool IsFolder(const WCHAR* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

extern "C" BOOL OBSTORE_SetupInbox(void) {
    obstore::StoreState& store = Store();
    WCHAR configured[obstore::kSettingUnits];
    // An empty or over-long setting counts as missing: the root must be a
    // folder path the current folder can hold.
    if (!obstore::ReadObexSetting(u"ObexInbox", configured) || configured[0] == 0 || !store.root.Assign(configured)) {
        store.root.Assign(kDefaultInbox);
    }
    store.root.DropTrailingSeparator();
    if (!CreateDirectoryW(store.root.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        store.root.Assign(kFallbackInbox);
    }
    store.current = store.root;
    store.saved = store.root;
    store.pool.Reset();
    store.tempNameBits = 0;
    return TRUE;
}

extern "C" const WCHAR* OBSTORE_RootFolder(void) { return Store().root.c_str(); }

extern "C" const WCHAR* OBSTORE_CurrentFolder(void) { return Store().current.c_str(); }

extern "C" BOOL OBSTORE_ChooseRoot(const WCHAR* path) {
    obstore::StoreState& store = Store();
    if (path == nullptr || path[0] != u'\\' || store.current.length() != store.root.length()) return FALSE;
    obstore::FolderText chosen;
    if (!chosen.Assign(path)) return FALSE;
    if (wcscmp(path, u"\\") != 0 && !IsFolder(path)) return FALSE;
    chosen.DropTrailingSeparator();
    store.root = chosen;
    OBSTORE_BackToRoot();
    return TRUE;
}

extern "C" void OBSTORE_BackToRoot(void) { Store().current = Store().root; }

extern "C" BYTE OBSTORE_ChangeFolder(const WCHAR* chunk, WORD chunkLength, BOOL firstChunk, BOOL backUp) {
    obstore::StoreState& store = Store();
    if (firstChunk) {
        store.saved = store.current;
        if (backUp) {
            if (AtRoot()) return OBRSP_UNAUTHORIZED;
            store.current.CutLastLevel();
        }
        if (!store.current.EndsWithSeparator() && !store.current.Append(u"\\")) return RefuseFolderChange();
    }
    if (chunkLength == 0 || chunk == nullptr) return OBRSP_SUCCESS;
    if (wcschr(chunk, u'\\') != nullptr || !store.current.Append(chunk)) return RefuseFolderChange();
    // The name so far (everything after the last "\") must stay one folder
    // name. An empty one (a Name of only its terminator) leaves the folder
    // where it is.
    const WCHAR* name = LastLevel(store.current);
    if (name[0] != 0 && obstore::ClassifyName(name) != obstore::NameFit::kFit) return RefuseFolderChange();
    return OBRSP_SUCCESS;
}

extern "C" BYTE OBSTORE_CommitFolder(BYTE flags, BOOL check) {
    obstore::StoreState& store = Store();
    if (flags & OBSETPATH_BACKUP) {
        if (AtRoot()) return OBRSP_UNAUTHORIZED;
        // Saved here too, so a refusal below returns to where this step began.
        store.saved = store.current;
        store.current.CutLastLevel();
    }
    store.current.DropTrailingSeparator();
    // A folder of a temporary name would be in the way of a later receive.
    if (!AtRoot() && obstore::IsTempName(LastLevel(store.current))) return RefuseFolderChange();
    if (!check) return OBRSP_SUCCESS;
    DWORD attributes = GetFileAttributesW(store.current.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (wcscmp(store.current.c_str(), u"\\") == 0) return OBRSP_SUCCESS;
        if ((flags & OBSETPATH_NO_CREATE) == 0 && CreateDirectoryW(store.current.c_str(), nullptr)) {
            return OBRSP_SUCCESS;
        }
        store.current = store.saved;
        return OBRSP_NOT_FOUND;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        store.current = store.saved;
        return OBRSP_UNAUTHORIZED;
    }
    return OBRSP_SUCCESS;
}

extern "C" void OBSTORE_UndoChangeFolder(void) { Store().current = Store().saved; }
