// The device's contact store: contacts.db (SQLite) in the device root.
// Every change is one transaction with synchronous writes, so a crash or a
// killed process leaves each contact whole or as it was. Any number of
// stores (threads, simulated processes, separate host processes) may be open
// on the same root at once; each sees the others' committed changes.
#pragma once

#include <windbase.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pim/contact_record.h"

struct sqlite3;

namespace host::pim {

enum class StoreResult { kOk, kNotFound, kFailed };

class ContactStore {
public:
    // Opens (creating when missing) the store of the current device root;
    // null when the file cannot be opened or is not a contact store, with
    // SQLite's reason in `why` when given.
    static std::shared_ptr<ContactStore> Open(std::string* why = nullptr);
    static std::filesystem::path PathInRoot();

    ~ContactStore();
    ContactStore(const ContactStore&) = delete;
    ContactStore& operator=(const ContactStore&) = delete;

    // Writes the whole record; a record with oid 0 is added and gets its
    // identifier. kNotFound when the record was deleted meanwhile.
    StoreResult Save(ContactRecord& record);
    std::optional<ContactRecord> Load(CEOID oid);
    StoreResult Delete(CEOID oid);
    // Every identifier, ascending; nothing when the store cannot be read.
    std::optional<std::vector<CEOID>> Oids();

private:
    explicit ContactStore(sqlite3* db) : db_(db) {}
    StoreResult SaveLocked(ContactRecord& record);

    std::mutex lock_;
    sqlite3* db_;
};

}  // namespace host::pim
