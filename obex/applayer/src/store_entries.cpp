// Entries of the pool, their names and types.
#include "store_state.h"

using obstore::Store;

namespace {

// Appends text to a NUL-terminated field of `units` units; false and no
// change when it would not fit.
bool AppendToField(WCHAR* field, size_t units, const WCHAR* text) {
    // A field without a terminator gives length == units and is refused, so the copy never starts
    // beyond the field.
    size_t length = wcsnlen(field, units);
    return length < units && obstore::CopyFitting(field + length, units - length, text);
}

}  // namespace

extern "C" ObjectStoreEntry* OBSTORE_TakeEntry(void) {
    ObjectStoreEntry* entry = Store().pool.Take();
    if (entry == nullptr) return nullptr;
    // The links and the progress id outlive the reset below; everything else from the entry's
    // previous use is cleared.
    DWORD progress_id = entry->progressId;
    ObstoreLinks links = entry->links;
    *entry = ObjectStoreEntry{};
    entry->links = links;
    entry->progressId = progress_id;
    return entry;
}

// Appends, so repeated calls build up one name; the length is counted again from the stored text.
// The length argument is not used.
extern "C" BYTE OBSTORE_ExtendName(ObjectStoreEntry* entry, const WCHAR* text, WORD /*length*/) {
    if (entry == nullptr) return OBRSP_UNAUTHORIZED;
    if (!AppendToField(entry->name, OBSTORE_NAME_UNITS, text)) return OBRSP_UNAUTHORIZED;
    entry->nameLength = static_cast<WORD>(wcslen(entry->name));
    return OBRSP_SUCCESS;
}

// The default name is appended to whatever name the entry already has. The flag is set even when
// the append is refused.
extern "C" BYTE OBSTORE_NameByDefault(ObjectStoreEntry* entry) {
    BYTE result = OBSTORE_ExtendName(entry, Store().defaultName, 0);
    if (entry != nullptr) entry->flags |= OBSTORE_NAMED_BY_STORE;
    return result;
}

// An empty default is refused, so the previous one stays in place.
extern "C" BYTE OBSTORE_ChangeDefaultName(const WCHAR* text) {
    if (text == nullptr || text[0] == 0) return OBRSP_UNAUTHORIZED;
    return obstore::CopyFitting(Store().defaultName, OBSTORE_NAME_UNITS, text) ? OBRSP_SUCCESS : OBRSP_UNAUTHORIZED;
}

extern "C" BYTE OBSTORE_ExtendType(ObjectStoreEntry* entry, const WCHAR* text) {
    if (entry == nullptr) return OBRSP_UNAUTHORIZED;
    if (!AppendToField(entry->type, OBSTORE_TYPE_UNITS, text)) return OBRSP_UNAUTHORIZED;
    entry->typeLength = static_cast<BYTE>(wcslen(entry->type));
    return OBRSP_SUCCESS;
}

extern "C" BYTE OBSTORE_SetFolder(ObjectStoreEntry* entry, const WCHAR* folder) {
    if (entry == nullptr) return OBRSP_UNAUTHORIZED;
    if (folder == nullptr) folder = u"";
    size_t length = wcsnlen(folder, OBSTORE_FOLDER_UNITS);
    // "\Temp" is stored as "\Temp\", ready for a file name to follow. An empty or null folder
    // stays empty and gets no separator.
    bool separator = length > 0 && folder[length - 1] != u'\\';
    // The added separator is counted before anything is written, so a refused folder leaves the
    // entry's old one intact.
    if (length + (separator ? 1 : 0) >= OBSTORE_FOLDER_UNITS) return OBRSP_UNAUTHORIZED;
    wmemcpy(entry->folder, folder, length);
    if (separator) entry->folder[length++] = u'\\';
    entry->folder[length] = 0;
    return OBRSP_SUCCESS;
}

extern "C" WORD OBSTORE_CopyName(ObjectStoreEntry* entry, WCHAR* out, WORD size, BOOL restart) {
    if (entry == nullptr || out == nullptr || size == 0) return 0;
    // A cursor beyond the name, as after the name became shorter, starts over; otherwise the
    // subtraction below would wrap to a huge count.
    if (restart || entry->nameCursor > entry->nameLength) entry->nameCursor = 0;
    size_t count = entry->nameLength - entry->nameCursor;
    if (count > static_cast<size_t>(size) - 1) count = static_cast<size_t>(size) - 1;
    wmemcpy(out, entry->name + entry->nameCursor, count);
    out[count] = 0;
    entry->nameCursor = entry->nameLength;
    // The result is the size of the whole name with its terminator, not the units copied: a
    // 10-character name read from the start with size 4 yields 3 characters and returns 11.
    return static_cast<WORD>(entry->nameLength + 1);
}
