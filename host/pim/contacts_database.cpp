// "Contacts Database": the CE database calls over the contact store. A
// handle keeps its own position, the identifier of the record it is on, so
// records added or removed by others never make it skip or repeat one.
#include <windbase.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "core/handles.h"
#include "core/win_result.h"
#include "pim/contact_store.h"
#include "pim/hooks/pim_hooks.h"

namespace host::pim {
namespace {

// The name is matched exactly, case included; CeOpenDatabase compares against it when the caller
// gives no identifier.
constexpr std::u16string_view kContactsDatabase = u"Contacts Database";
// The database's own object identifier, for opening by identifier.
constexpr CEOID kContactsDatabaseOid = 0x00010001;

// Each successful CeOpenDatabase makes one of these, so two handles on the same contacts move
// independently. What a handle remembers is an identifier rather than an index, because an index
// would shift when another store adds or deletes a record.
class ContactsDatabase final : public KernelObject {
public:
    ContactsDatabase(std::shared_ptr<ContactStore> store, bool auto_increment)
        : store(std::move(store)), auto_increment(auto_increment) {}
    const char* TypeName() const override { return "database"; }

    // Shared ownership keeps the store open for as long as this object lives.
    const std::shared_ptr<ContactStore> store;
    const bool auto_increment;
    // Guards position, and is held through a whole read or seek, so threads sharing a handle take
    // turns: with auto_increment, two simultaneous reads get successive records instead of the
    // same one.
    std::mutex lock;
    CEOID position = 0;  // the first record at or after this identifier is current
};

// One entry of a reply. With found false the text is empty, BytesFor reserves no characters for it
// and Lay marks it CEDB_PROPNOTFOUND.
struct Property {
    CEPROPID id;
    std::u16string text;
    bool found;
};

// The record's properties: those asked for (flagged when missing), or every
// one it has.
std::vector<Property> PropertiesOf(const ContactRecord& record, const CEPROPID* wanted, WORD count) {
    // The order here is the order of the reply when no particular properties are asked for.
    // CONTACTS_PROP_FILEAS has no text of its own in this table; it is worked out from the record
    // by ListText.
    const std::pair<CEPROPID, std::u16string> all[] = {
        {CONTACTS_PROP_FIRST_NAME, record[ContactText::FirstName]},
        {CONTACTS_PROP_MIDDLE_NAME, record[ContactText::MiddleName]},
        {CONTACTS_PROP_LAST_NAME, record[ContactText::LastName]},
        {CONTACTS_PROP_FILEAS, ListText(record)},
    };
    std::vector<Property> out;
    // Without a wanted list, empty texts are left out, so the reply can be shorter than the table,
    // or even have no entries for a record with no text at all.
    if (wanted == nullptr) {
        for (const auto& [id, text] : all) {
            if (!text.empty()) out.push_back({id, text, true});
        }
        return out;
    }
    // The reply follows the caller's list one for one, duplicates included, so entry i answers
    // wanted[i]. An identifier the table lacks and a text that is empty both come back as not
    // found.
    for (WORD i = 0; i < count; ++i) {
        auto it = std::find_if(std::begin(all), std::end(all), [&](const auto& p) { return p.first == wanted[i]; });
        bool found = it != std::end(all) && !it->second.empty();
        out.push_back({wanted[i], found ? it->second : std::u16string(), found});
    }
    return out;
}

// Must agree with Lay, which writes without checking bounds. For "Ada" found and a second property
// missing, the size is two CEPROPVALs plus (3 + 1) * 2 = 8 bytes.
size_t BytesFor(const std::vector<Property>& properties) {
    size_t bytes = properties.size() * sizeof(CEPROPVAL);
    for (const auto& p : properties) {
        if (p.found) bytes += (p.text.size() + 1) * sizeof(WCHAR);
    }
    return bytes;
}

// CEPROPVALs first, then the strings they point at.
void Lay(const std::vector<Property>& properties, BYTE* buffer) {
    // The buffer needs at least BytesFor(properties) bytes and must stay where it is afterwards,
    // because each lpwstr is an absolute pointer into its tail.
    auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
    auto* text = reinterpret_cast<WCHAR*>(values + properties.size());
    for (size_t i = 0; i < properties.size(); ++i) {
        // Zeroed first, so a found property carries no flags and a missing one has a null string
        // pointer.
        CEPROPVAL value{};
        value.propid = properties[i].id;
        if (properties[i].found) {
            value.val.lpwstr = text;
            std::memcpy(text, properties[i].text.c_str(), (properties[i].text.size() + 1) * sizeof(WCHAR));
            // Steps over the terminating null too, so the next string starts right after it.
            text += properties[i].text.size() + 1;
        } else {
            value.wFlags = CEDB_PROPNOTFOUND;
        }
        values[i] = value;
    }
}

// The index of the current record in `oids` (oids.size() past the end).
size_t IndexOf(const std::vector<CEOID>& oids, CEOID position) {
    // Needs oids in ascending order, as Oids() returns them. With {3, 5, 9}, position 5 gives 1,
    // position 6 gives 2 (its record is gone, so the next one counts) and position 10 gives 3,
    // past the end.
    return static_cast<size_t>(std::lower_bound(oids.begin(), oids.end(), position) - oids.begin());
}

}  // namespace
}  // namespace host::pim

using host::pim::ContactsDatabase;

HANDLE CeOpenDatabase(PCEOID poid, LPWSTR lpszName, CEPROPID propid, DWORD dwFlags, HWND hwndNotify) {
    // A nonzero identifier decides alone and the name is then ignored; a null pointer or a zero
    // identifier means opening by name.
    bool by_oid = poid != nullptr && *poid != 0;
    if (by_oid ? *poid != host::pim::kContactsDatabaseOid
               : lpszName == nullptr || std::u16string_view(lpszName) != host::pim::kContactsDatabase) {
        return host::Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    // Injected only after the database has been recognised, so a wrong name still reports
    // ERROR_FILE_NOT_FOUND while a fault is set.
    if (DWORD fault = host::pim::CurrentPimFaults().open; fault != 0) return host::Fail(fault, INVALID_HANDLE_VALUE);
    auto store = host::pim::ContactStore::Open();
    if (store == nullptr) return host::Fail(ERROR_OPEN_FAILED, INVALID_HANDLE_VALUE);
    HANDLE h =
        host::InsertHandle(std::make_shared<ContactsDatabase>(std::move(store), (dwFlags & CEDB_AUTOINCREMENT) != 0));
    if (h == nullptr) return host::Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
    // Tells a caller who opened by name which identifier to use next time; written only on
    // success.
    if (poid != nullptr) *poid = host::pim::kContactsDatabaseOid;
    return h;
}

CEOID CeReadRecordProps(HANDLE hDbase, DWORD dwFlags, LPWORD lpcPropID, CEPROPID* rgPropID, LPBYTE* lplpBuffer,
                        LPDWORD lpcbBuffer) {
    auto db = host::LookupHandleAs<ContactsDatabase>(hDbase);
    if (db == nullptr) return host::Fail(ERROR_INVALID_HANDLE, CEOID{0});
    // The property count is both input and output, so it is required even when rgPropID is null
    // and every property is wanted. A list with a count of zero is refused.
    if (lpcPropID == nullptr || lplpBuffer == nullptr || lpcbBuffer == nullptr ||
        (rgPropID != nullptr && *lpcPropID == 0)) {
        return host::Fail(ERROR_INVALID_PARAMETER, CEOID{0});
    }
    std::lock_guard lock(db->lock);
    auto oids = db->store->Oids();
    if (!oids) return host::Fail(ERROR_READ_FAULT, CEOID{0});
    // The current record, or the next one when it was removed meanwhile.
    std::optional<host::pim::ContactRecord> record;
    // The identifiers were listed a moment ago, and another store may have deleted one since. If
    // position is 4, the list is {3, 4, 7} and 4 no longer loads, the loop goes on to 7.
    for (size_t i = host::pim::IndexOf(*oids, db->position); i < oids->size() && !record; ++i) {
        record = db->store->Load((*oids)[i]);
    }
    // Position stays put at the end, so a record added later with a higher identifier can still be
    // reached by the next read.
    if (!record) return host::Fail(ERROR_NO_MORE_ITEMS, CEOID{0});

    auto properties = host::pim::PropertiesOf(*record, rgPropID, *lpcPropID);
    size_t needed = host::pim::BytesFor(properties);
    if (needed > std::numeric_limits<DWORD>::max()) return host::Fail(ERROR_NOT_ENOUGH_MEMORY, CEOID{0});
    // A null buffer counts as too small whatever size is passed with it, which lets a caller ask
    // for the size first. The early return leaves position alone, so the retry reads from the same
    // place.
    if (*lplpBuffer == nullptr || *lpcbBuffer < needed) {
        if ((dwFlags & CEDB_ALLOWREALLOC) == 0) {
            *lpcbBuffer = static_cast<DWORD>(needed);
            return host::Fail(ERROR_INSUFFICIENT_BUFFER, CEOID{0});
        }
        // The block comes from the local heap, so a buffer passed in with CEDB_ALLOWREALLOC must
        // be a LocalAlloc block, and LMEM_MOVEABLE lets it move while growing.
        HLOCAL grown =
            *lplpBuffer == nullptr ? LocalAlloc(LMEM_FIXED, needed) : LocalReAlloc(*lplpBuffer, needed, LMEM_MOVEABLE);
        // A failed LocalReAlloc leaves the old block valid, and the caller's pointer and size have
        // not been touched yet, so the caller still owns a usable buffer.
        if (grown == nullptr) return host::Fail(ERROR_NOT_ENOUGH_MEMORY, CEOID{0});
        *lplpBuffer = static_cast<LPBYTE>(grown);
        *lpcbBuffer = static_cast<DWORD>(needed);
    }
    // Has to come after any reallocation, since the strings' addresses are taken from the final
    // block.
    host::pim::Lay(properties, *lplpBuffer);
    *lpcPropID = static_cast<WORD>(properties.size());
    // Based on the record actually read, not on the old position, which may have pointed at a
    // deleted one. After reading 5 with auto_increment, position is 6 and IndexOf finds the next
    // record at or after it.
    db->position = db->auto_increment ? record->oid + 1 : record->oid;
    return record->oid;
}

CEOID CeSeekDatabase(HANDLE hDatabase, DWORD dwSeekType, DWORD dwValue, LPDWORD lpdwIndex) {
    auto db = host::LookupHandleAs<ContactsDatabase>(hDatabase);
    if (db == nullptr) return host::Fail(ERROR_INVALID_HANDLE, CEOID{0});
    std::lock_guard lock(db->lock);
    auto oids = db->store->Oids();
    if (!oids) return host::Fail(ERROR_READ_FAULT, CEOID{0});
    const auto count = static_cast<int64_t>(oids->size());
    // Signed and 64 bits wide, so a step before the first record or far past the last stays out of
    // range instead of wrapping round. The initial -1 means not found.
    int64_t index = -1;
    switch (dwSeekType) {
        case CEDB_SEEK_CEOID: {
            // An exact match is needed here, unlike in IndexOf: seeking a deleted identifier fails
            // rather than landing on its successor.
            auto it = std::find(oids->begin(), oids->end(), dwValue);
            if (it != oids->end()) index = it - oids->begin();
            break;
        }
        case CEDB_SEEK_BEGINNING:
            index = dwValue;
            break;
        case CEDB_SEEK_CURRENT:
            // The offset is read as signed: with {3, 5, 9}, position 10 after an automatic advance
            // past 9 and dwValue 0xFFFFFFFF, the index is 3 - 1 = 2, which is record 9 again.
            index = static_cast<int64_t>(host::pim::IndexOf(*oids, db->position)) + static_cast<LONG>(dwValue);
            break;
        case CEDB_SEEK_END:
            // Counts backwards from the last record: of three records, 0 gives index 2 and 2 gives
            // index 0.
            index = count - 1 - static_cast<int64_t>(dwValue);
            break;
        default:
            return host::Fail(ERROR_INVALID_PARAMETER, CEOID{0});
    }
    // Also catches an empty store, where no index is valid. A failed seek leaves position and
    // lpdwIndex unchanged.
    if (index < 0 || index >= count) return host::Fail(ERROR_SEEK, CEOID{0});
    CEOID oid = (*oids)[static_cast<size_t>(index)];
    db->position = oid;
    if (lpdwIndex != nullptr) *lpdwIndex = static_cast<DWORD>(index);
    return oid;
}
