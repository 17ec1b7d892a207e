// The files behind the entries: receiving under a temporary name, moving a
// finished object to its name, opening objects for sending, and the three
// object operations the OBEX library calls.
#include "obapp_hooks.h"
#include "owner_card.h"
#include "peer_name.h"
#include "store_state.h"

using obstore::NameFit;
using obstore::Store;

namespace {

constexpr WCHAR kListingType[] = u"x-obex/folder-listing";
constexpr WCHAR kVCardType[] = u"text/x-vCard";
constexpr WCHAR kIndexName[] = u"index.txt";
// Nameless objects are kept as "obp<n>.tmp", n counting up from here (the
// two temporary names sit just below).
constexpr unsigned kFirstKeptNumber = 15380;
constexpr unsigned kKeptNumbers = 1000;

void SetName(ObjectStoreEntry* entry, const WCHAR* name) {
    entry->name[0] = 0;
    entry->nameLength = 0;
    OBSTORE_ExtendName(entry, name, 0);
}

void CutToLastComponent(ObjectStoreEntry* entry) {
    WCHAR* last = obstore::LastComponent(entry->name);
    size_t length = wcslen(last);
    wmemmove(entry->name, last, length + 1);
    entry->nameLength = static_cast<WORD>(length);
}

// Takes the entry's file back to the pool with its temporary name.
void ReturnToPool(ObjectStoreEntry** holder) {
    ObjectStoreEntry* entry = *holder;
    OBSTORE_ReleaseTempName(entry->tempName);
    entry->tempName = nullptr;
    Store().pool.Give(entry);
    *holder = nullptr;
    obstore::RemoveLeftovers();
}

// Opens the receiving file under a temporary name in `folder`, after
// checking that the final path will fit as well.
BYTE OpenReceivingFile(ObjectStoreEntry* entry, const WCHAR* folder) {
    obstore::CloseEntryFile(entry);
    if (obstore::IsTempName(entry->name) || !obstore::JoinedPath(folder, entry->name).ok()) return OBRSP_NOT_FOUND;
    if (entry->tempName == nullptr) {
        entry->tempName = OBSTORE_TakeTempName();
    } else {
        // Created again: the file of the first time goes, so it is not left behind.
        obstore::JoinedPath earlier(folder, entry->tempName);
        if (earlier.ok()) obstore::RemoveTempFile(earlier.c_str());
    }
    // Never over, or into, anything that is there already.
    if (entry->tempName == nullptr || !obstore::ChooseFreeTempName(entry->tempName, folder)) return OBRSP_NOT_FOUND;
    obstore::JoinedPath path(folder, entry->tempName);
    if (path.ok()) entry->file = _wfopen(path.c_str(), u"wb");
    entry->bytesDone = 0;
    return entry->file != nullptr ? OBRSP_SUCCESS : OBRSP_NOT_FOUND;
}

// Gives a nameless object a name of its own in `folder`.
bool NameNewObject(ObjectStoreEntry* entry, const WCHAR* folder) {
    for (unsigned n = kFirstKeptNumber; n < kFirstKeptNumber + kKeptNumbers; ++n) {
        WCHAR name[16];
        _snwprintf(name, 16, u"obp%05u.tmp", n);
        obstore::JoinedPath path(folder, name);
        if (path.ok() && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            SetName(entry, name);
            entry->flags |= OBSTORE_NAMED_BY_STORE;
            return true;
        }
    }
    return false;
}

// Moves a received object from its temporary file to its name; on any
// failure the temporary file is deleted and an older file of the name kept.
BYTE PlaceReceivedObject(ObjectStoreEntry* entry, bool complete) {
    const WCHAR* folder = obstore::EntryFolder(entry, FALSE);
    obstore::JoinedPath temp(folder, entry->tempName);
    if (!temp.ok()) return OBRSP_UNAUTHORIZED;
    bool named = complete && (entry->name[0] != 0 || NameNewObject(entry, folder));
    if (!named || obstore::ClassifyName(entry->name) != NameFit::kFit || obstore::IsTempName(entry->name)) {
        obstore::RemoveTempFile(temp.c_str());
        return OBRSP_UNAUTHORIZED;
    }
    obstore::JoinedPath target(folder, entry->name);
    if (target.ok() && MoveFileW(temp.c_str(), target.c_str())) return OBRSP_SUCCESS;
    // The older file goes only now, just before its replacement moves in, and
    // only when it is what stood in the way (not when the move itself failed).
    if (target.ok() && GetLastError() == ERROR_ALREADY_EXISTS && DeleteFileW(target.c_str()) &&
        MoveFileW(temp.c_str(), target.c_str()))
        return OBRSP_SUCCESS;
    obstore::RemoveTempFile(temp.c_str());
    return OBRSP_UNAUTHORIZED;
}

ObjectStoreEntry* AsEntry(ObexObjectRef ref) { return static_cast<ObjectStoreEntry*>(ref); }

// Counts a block that was moved whole and reports the progress: 0 before
// the first block, then the bytes done after every block.
BYTE CountBlock(ObjectStoreEntry* entry, bool done, WORD count) {
    if (done) {
        if (entry->bytesDone == 0) App_UpdateProgressBar(entry->progressId, 0, entry->objectLength);
        entry->bytesDone += count;
    }
    App_UpdateProgressBar(entry->progressId, entry->bytesDone, entry->objectLength);
    return done ? OBRSP_SUCCESS : OBRSP_UNAUTHORIZED;
}

}  // namespace

namespace obstore {

BYTE OpenForSending(ObjectStoreEntry* entry, const WCHAR* path) {
    FILE* file = _wfopen(path, u"rb");
    if (file == nullptr) return OBRSP_NOT_FOUND;
    // The object's length travels as 32 bits; a larger file cannot be sent whole.
    long long length = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    if (length < 0 || length > 0xFFFFFFFFLL || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return OBRSP_NOT_FOUND;
    }
    entry->file = file;
    entry->objectLength = static_cast<DWORD>(length);
    entry->bytesDone = 0;
    return OBRSP_SUCCESS;
}

}  // namespace obstore

extern "C" const ObexObjectOps OBSTORE_ObjectOps = {OBSTORE_FetchBlock, OBSTORE_StoreBlock, OBSTORE_EntryLength};

extern "C" BYTE OBSTORE_Create(ObjectStoreEntry* entry, BOOL inCurrentFolder) {
    if (entry == nullptr) return OBRSP_NOT_FOUND;
    entry->flags |= OBSTORE_RECEIVING | (inCurrentFolder ? OBSTORE_IN_CURRENT_FOLDER : 0);
    if (entry->name[0] != 0) {
        // A local name keeps only its last component; a peer's name must be
        // one component already.
        if (!inCurrentFolder) CutToLastComponent(entry);
        NameFit fit = obstore::ClassifyName(entry->name);
        if (fit != NameFit::kFit) return obstore::RefusalFor(fit, OBRSP_NOT_FOUND);
    }
    return OpenReceivingFile(entry, obstore::EntryFolder(entry, inCurrentFolder));
}

extern "C" BYTE OBSTORE_CreateInFolder(ObjectStoreEntry* entry, const WCHAR* folder) {
    if (entry == nullptr) return OBRSP_NOT_FOUND;
    entry->flags |= OBSTORE_RECEIVING;
    NameFit fit = entry->name[0] != 0 ? obstore::ClassifyName(entry->name) : NameFit::kFit;
    BYTE result;
    if (fit != NameFit::kFit) {
        result = obstore::RefusalFor(fit, OBRSP_NOT_FOUND);
    } else if (OBSTORE_SetFolder(entry, folder) != OBRSP_SUCCESS) {
        result = OBRSP_NOT_FOUND;
    } else {
        // Kept as the entry's folder, so that finishing or erasing the entry
        // works on the file created here.
        entry->flags &= static_cast<BYTE>(~OBSTORE_IN_CURRENT_FOLDER);
        result = OpenReceivingFile(entry, entry->folder);
    }
    if (result != OBRSP_SUCCESS) entry->flags = OBSTORE_RECEIVING;
    return result;
}

extern "C" BYTE OBSTORE_Open(ObjectStoreEntry* entry, BOOL inCurrentFolder) {
    if (entry == nullptr) return OBRSP_NOT_FOUND;
    obstore::CloseEntryFile(entry);
    if (entry->name[0] == 0) {
        if (_wcsicmp(entry->type, kListingType) == 0) {
            entry->flags |= OBSTORE_NAMED_BY_STORE | (inCurrentFolder ? OBSTORE_IN_CURRENT_FOLDER : 0);
            return OBSTORE_MakeListing(entry);
        }
        entry->flags |= OBSTORE_NAMED_BY_STORE;
        if (_wcsicmp(entry->type, kVCardType) == 0) {
            // The owner's card lies in \Windows whatever the folder asked for.
            WCHAR card[OBSTORE_NAME_UNITS];
            if (!obstore::OwnerCardPath(card)) return OBRSP_NOT_FOUND;
            SetName(entry, card);
            return obstore::OpenForSending(entry, card);
        }
        SetName(entry, kIndexName);
    } else if (inCurrentFolder) {
        NameFit fit = obstore::ClassifyName(entry->name);
        if (fit != NameFit::kFit) return obstore::RefusalFor(fit, OBRSP_NOT_FOUND);
        // A receive in progress, not an object.
        if (obstore::IsTempName(entry->name)) return OBRSP_NOT_FOUND;
    }
    if (inCurrentFolder) entry->flags |= OBSTORE_IN_CURRENT_FOLDER;
    obstore::JoinedPath path(obstore::EntryFolder(entry, inCurrentFolder), entry->name);
    return path.ok() ? obstore::OpenForSending(entry, path.c_str()) : OBRSP_NOT_FOUND;
}

extern "C" BYTE OBSTORE_StoreBlock(ObexObjectRef ref, const BYTE* bytes, WORD count) {
    ObjectStoreEntry* entry = AsEntry(ref);
    if (entry == nullptr) return OBRSP_UNAUTHORIZED;
    bool done =
        entry->file != nullptr && (count == 0 || (bytes != nullptr && fwrite(bytes, 1, count, entry->file) == count));
    return CountBlock(entry, done, count);
}

extern "C" BYTE OBSTORE_FetchBlock(ObexObjectRef ref, BYTE* buffer, WORD count) {
    ObjectStoreEntry* entry = AsEntry(ref);
    if (entry == nullptr) return OBRSP_UNAUTHORIZED;
    bool done =
        entry->file != nullptr && (count == 0 || (buffer != nullptr && fread(buffer, 1, count, entry->file) == count));
    return CountBlock(entry, done, count);
}

extern "C" DWORD OBSTORE_EntryLength(ObexObjectRef ref) {
    ObjectStoreEntry* entry = AsEntry(ref);
    return entry != nullptr ? entry->objectLength : 0;
}

extern "C" BYTE OBSTORE_EraseEntry(ObjectStoreEntry** holder, BOOL inCurrentFolder) {
    if (holder == nullptr || *holder == nullptr) return OBRSP_NOT_FOUND;
    ObjectStoreEntry* entry = *holder;
    obstore::CloseEntryFile(entry);
    bool deleted = (entry->flags & OBSTORE_LISTING) != 0 && DeleteFileW(obstore::kListingPath);
    BYTE refusal = 0;
    const WCHAR* folder = obstore::EntryFolder(entry, inCurrentFolder);
    if (entry->tempName != nullptr) {
        obstore::JoinedPath path(folder, entry->tempName);
        deleted = (path.ok() && obstore::RemoveTempFile(path.c_str())) || deleted;
    } else if (entry->name[0] != 0 && (entry->flags & OBSTORE_RECEIVING) == 0) {
        // A delete request. A peer's name names one file or empty folder of
        // the current folder.
        bool peer_name = inCurrentFolder || (entry->flags & OBSTORE_IN_CURRENT_FOLDER) != 0;
        NameFit fit = peer_name ? obstore::ClassifyName(entry->name) : NameFit::kFit;
        obstore::JoinedPath path(folder, entry->name);
        if (fit != NameFit::kFit) {
            refusal = obstore::RefusalFor(fit, OBRSP_NOT_FOUND);
        } else if (peer_name && obstore::IsTempName(entry->name)) {
            refusal = OBRSP_NOT_FOUND;  // neither the store's files nor folders of their names
        } else if (path.ok()) {
            deleted = DeleteFileW(path.c_str()) || RemoveDirectoryW(path.c_str()) || deleted;
        }
    }
    ReturnToPool(holder);
    if (refusal != 0) return refusal;
    return deleted ? OBRSP_SUCCESS : OBRSP_NOT_FOUND;
}

extern "C" BYTE OBSTORE_FinishEntry(ObjectStoreEntry** holder) {
    if (holder == nullptr || *holder == nullptr) return OBRSP_UNAUTHORIZED;
    ObjectStoreEntry* entry = *holder;
    BYTE result = OBRSP_SUCCESS;
    if (entry->file != nullptr) {
        // A write error may only show when the buffered bytes are flushed.
        bool complete = fclose(entry->file) == 0;
        entry->file = nullptr;
        if ((entry->flags & OBSTORE_LISTING) != 0) DeleteFileW(obstore::kListingPath);
        if (entry->tempName != nullptr) result = PlaceReceivedObject(entry, complete);
    }
    ReturnToPool(holder);
    return result;
}
