#include "pim/contact_store.h"

#include <sqlite3.h>

#include <cstring>
#include <string>

#include "core/device_root.h"
#include "pim/hooks/pim_hooks.h"
#include "posix/private_files.h"

namespace host::pim {
namespace {

// Another process may hold the write lock for a while (a big import).
constexpr int kBusyTimeoutMs = 30000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS contacts(oid INTEGER PRIMARY KEY AUTOINCREMENT, birthday REAL);"
    "CREATE TABLE IF NOT EXISTS contact_texts(oid INTEGER NOT NULL REFERENCES contacts(oid) ON DELETE CASCADE,"
    " name TEXT NOT NULL, value BLOB NOT NULL, PRIMARY KEY(oid, name)) WITHOUT ROWID;";

// One prepared statement; parameters are bound, never spliced into the SQL.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& Bind(int index, sqlite3_int64 value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& Bind(int index, const std::optional<double>& value) {
        if (value)
            sqlite3_bind_double(stmt_, index, *value);
        else
            sqlite3_bind_null(stmt_, index);
        return *this;
    }
    Statement& Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // UTF-16 as bytes: every unit comes back exactly, lone surrogates too.
    Statement& Bind(int index, const std::u16string& units) {
        sqlite3_bind_blob(stmt_, index, units.data(), static_cast<int>(units.size() * sizeof(char16_t)),
                          SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    bool Run() { return Step() == SQLITE_DONE; }

    sqlite3_int64 Int(int column) { return sqlite3_column_int64(stmt_, column); }
    std::optional<double> Real(int column) {
        if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_double(stmt_, column);
    }
    std::string Text(int column) {
        auto* text = sqlite3_column_text(stmt_, column);
        return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column)) : "";
    }
    std::u16string Units(int column) {
        const void* data = sqlite3_column_blob(stmt_, column);
        size_t bytes = static_cast<size_t>(sqlite3_column_bytes(stmt_, column));
        std::u16string units(bytes / sizeof(char16_t), u'\0');
        if (data != nullptr) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
        return units;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Rolls back unless committed, so an early return never leaves a
// transaction open.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db), open_(Exec(db, "BEGIN IMMEDIATE")) {}
    ~Transaction() {
        if (open_) Exec(db_, "ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool open() const { return open_; }
    bool Commit() {
        open_ = false;
        return Exec(db_, "COMMIT");
    }

private:
    sqlite3* db_;
    bool open_;
};

// Switches a new store to WAL. The switch needs the file to itself, and
// SQLite reports a clash with another connection doing the same at once
// without waiting, so this waits and retries (the mode then stays with the
// file, and later opens find it set).
bool UseWriteAheadLog(sqlite3* db) {
    constexpr int kPauseMs = 5;
    for (int waited = 0;; waited += kPauseMs) {
        int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        if ((rc & 0xFF) != SQLITE_BUSY || waited >= kBusyTimeoutMs) return false;
        sqlite3_sleep(kPauseMs);
    }
}

bool Exists(sqlite3* db, CEOID oid) {
    Statement find(db, "SELECT 1 FROM contacts WHERE oid = ?1");
    return find.Bind(1, sqlite3_int64{oid}).Step() == SQLITE_ROW;
}

}  // namespace

std::filesystem::path ContactStore::PathInRoot() { return DeviceRoot() / "contacts.db"; }

std::shared_ptr<ContactStore> ContactStore::Open(std::string* why) {
    sqlite3* db = nullptr;
    // The store's own files (its log among them) take the database file's
    // mode: made this user's alone before the library makes it for everyone.
    (void)posix::CreatePrivateFile(PathInRoot());
    int rc = sqlite3_open_v2(PathInRoot().c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // Owned from here, also when opening failed (sqlite3_open_v2 still
    // hands out a handle to close).
    std::shared_ptr<ContactStore> store(new ContactStore(db));
    auto failed = [&] {
        if (why != nullptr) *why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return nullptr;
    };
    if (rc != SQLITE_OK) return failed();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL: readers never block the writer, and a transaction cut short by a
    // crash is simply not in the log; FULL: committed means on the disk.
    if (!UseWriteAheadLog(db) || !Exec(db, "PRAGMA synchronous=FULL") || !Exec(db, "PRAGMA foreign_keys=ON")) {
        return failed();
    }
    Transaction schema(db);
    if (!schema.open() || !Exec(db, kSchema) || !schema.Commit()) return failed();
    return store;
}

ContactStore::~ContactStore() { sqlite3_close_v2(db_); }

StoreResult ContactStore::Save(ContactRecord& record) {
    std::lock_guard lock(lock_);
    CEOID before = record.oid;
    StoreResult result = SaveLocked(record);
    if (result != StoreResult::kOk) record.oid = before;  // an added record that was rolled back has none
    return result;
}

StoreResult ContactStore::SaveLocked(ContactRecord& record) {
    Transaction transaction(db_);
    if (!transaction.open()) return StoreResult::kFailed;
    if (record.oid == 0) {
        Statement add(db_, "INSERT INTO contacts(birthday) VALUES(?1)");
        if (!add.Bind(1, record.birthday).Run()) return StoreResult::kFailed;
        record.oid = static_cast<CEOID>(sqlite3_last_insert_rowid(db_));
    } else {
        if (!Exists(db_, record.oid)) return StoreResult::kNotFound;
        Statement update(db_, "UPDATE contacts SET birthday = ?1 WHERE oid = ?2");
        if (!update.Bind(1, record.birthday).Bind(2, sqlite3_int64{record.oid}).Run()) return StoreResult::kFailed;
        Statement clear(db_, "DELETE FROM contact_texts WHERE oid = ?1");
        if (!clear.Bind(1, sqlite3_int64{record.oid}).Run()) return StoreResult::kFailed;
    }
    size_t written = 0;
    for (size_t i = 0; i < kContactTextCount; ++i) {
        if (record.texts[i].empty()) continue;
        Statement put(db_, "INSERT INTO contact_texts(oid, name, value) VALUES(?1, ?2, ?3)");
        if (!put.Bind(1, sqlite3_int64{record.oid}).Bind(2, kContactTextNames[i]).Bind(3, record.texts[i]).Run()) {
            return StoreResult::kFailed;
        }
        RunSaveProbe(++written);
    }
    return transaction.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

std::optional<ContactRecord> ContactStore::Load(CEOID oid) {
    std::lock_guard lock(lock_);
    // One read transaction, so the record and its texts are one version.
    Exec(db_, "BEGIN");
    ContactRecord record;
    Statement head(db_, "SELECT birthday FROM contacts WHERE oid = ?1");
    bool found = head.Bind(1, sqlite3_int64{oid}).Step() == SQLITE_ROW;
    if (found) {
        record.oid = oid;
        record.birthday = head.Real(0);
        Statement texts(db_, "SELECT name, value FROM contact_texts WHERE oid = ?1");
        texts.Bind(1, sqlite3_int64{oid});
        while (texts.Step() == SQLITE_ROW) {
            // A name this build does not know (a newer store) is kept out.
            if (auto text = ContactTextByName(texts.Text(0))) record[*text] = texts.Units(1);
        }
    }
    Exec(db_, "COMMIT");
    if (!found) return std::nullopt;
    return record;
}

StoreResult ContactStore::Delete(CEOID oid) {
    std::lock_guard lock(lock_);
    Transaction transaction(db_);
    if (!transaction.open()) return StoreResult::kFailed;
    if (!Exists(db_, oid)) return StoreResult::kNotFound;
    Statement texts(db_, "DELETE FROM contact_texts WHERE oid = ?1");
    Statement head(db_, "DELETE FROM contacts WHERE oid = ?1");
    if (!texts.Bind(1, sqlite3_int64{oid}).Run() || !head.Bind(1, sqlite3_int64{oid}).Run()) {
        return StoreResult::kFailed;
    }
    return transaction.Commit() ? StoreResult::kOk : StoreResult::kFailed;
}

std::optional<std::vector<CEOID>> ContactStore::Oids() {
    std::lock_guard lock(lock_);
    Statement all(db_, "SELECT oid FROM contacts ORDER BY oid");
    if (!all.ok()) return std::nullopt;
    std::vector<CEOID> oids;
    int rc;
    while ((rc = all.Step()) == SQLITE_ROW) oids.push_back(static_cast<CEOID>(all.Int(0)));
    if (rc != SQLITE_DONE) return std::nullopt;
    return oids;
}

}  // namespace host::pim
