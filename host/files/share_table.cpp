/*
 * Decides whether opens of one file may coexist, from a process-wide table of the access and
 * sharing of each registered open. RegisterOpen checks and inserts under one lock, so two racing
 * opens cannot both pass without seeing each other. The registration it returns takes one matching
 * entry out again on release.
 */
#include "files/share_table.h"

#include <map>
#include <mutex>
#include <utility>

namespace host::files {
namespace {

struct Open {
    DWORD access;
    DWORD share;
};

struct Table {
    std::mutex lock;
    std::multimap<FileId, Open> opens;
};

Table& TheTable() {
    static Table* table = new Table;  // used by threads that may outlive static teardown
    return *table;
}

// An access bit that is not set needs no permission, so access 0 passes even against share 0;
// reading and writing together need both share bits.
bool Allows(DWORD granted_share, DWORD access) {
    return (!(access & GENERIC_READ) || (granted_share & FILE_SHARE_READ)) &&
           (!(access & GENERIC_WRITE) || (granted_share & FILE_SHARE_WRITE));
}

}  // namespace

ShareRegistration::ShareRegistration(ShareRegistration&& other) noexcept
    : id_(other.id_), access_(other.access_), share_(other.share_), held_(std::exchange(other.held_, false)) {}

ShareRegistration& ShareRegistration::operator=(ShareRegistration&& other) noexcept {
    if (this != &other) {
        // Must come before the copies below, because Release finds the old entry by these same
        // fields.
        Release();
        id_ = other.id_;
        access_ = other.access_;
        share_ = other.share_;
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

void ShareRegistration::Release() {
    if (!held_) return;
    held_ = false;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto [first, last] = t.opens.equal_range(id_);
    for (auto it = first; it != last; ++it) {
        // Opens with equal access and share are interchangeable, so removing the first match
        // leaves the right entries for the others.
        if (it->second.access == access_ && it->second.share == share_) {
            t.opens.erase(it);
            return;
        }
    }
}

Result<ShareRegistration> RegisterOpen(const FileId& id, DWORD access, DWORD share) {
    access &= GENERIC_READ | GENERIC_WRITE;
    share &= FILE_SHARE_READ | FILE_SHARE_WRITE;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto [first, last] = t.opens.equal_range(id);
    for (auto it = first; it != last; ++it) {
        if (!Allows(it->second.share, access) || !Allows(share, it->second.access)) {
            return Error{ERROR_SHARING_VIOLATION};
        }
    }
    t.opens.emplace(id, Open{access, share});
    return ShareRegistration(id, access, share);
}

bool IsOpen(const FileId& id) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.opens.count(id) != 0;
}

}  // namespace host::files
