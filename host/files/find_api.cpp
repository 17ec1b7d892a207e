// FindFirstFileW / FindNextFileW / FindClose. A search takes its snapshot of
// the folder when it starts and returns it in a stable order (names compared
// case-insensitively), never with "." or "..", links or host-only entries.
#include "files/ce_name.h"
#include "files/path_resolver.h"

#include "core/handles.h"
#include "core/win_result.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace host::files {
namespace {

// The state behind one search handle: a finished list of results and the position of the next one.
// Changes made to the folder after the search began do not show up in it.
class FindObject final : public KernelObject {
public:
    explicit FindObject(std::vector<WIN32_FIND_DATAW> entries) : entries_(std::move(entries)) {}
    const char* TypeName() const override { return "find"; }

    bool Next(WIN32_FIND_DATAW* data) {
        // Reading an entry and advancing are one step under the lock, so two threads sharing a
        // handle do not get the same entry. At the end the caller's data stays untouched, and
        // further calls keep returning false.
        std::lock_guard<std::mutex> guard(lock_);
        if (next_ >= entries_.size()) return false;
        *data = entries_[next_++];
        return true;
    }

private:
    std::mutex lock_;
    std::vector<WIN32_FIND_DATAW> entries_;
    size_t next_ = 0;
};

WIN32_FIND_DATAW FindDataOf(const EntryInfo& info, std::u16string_view name) {
    // Zeroing the whole structure ends the name copied below with a null character and leaves a
    // folder's size at 0.
    WIN32_FIND_DATAW data{};
    data.dwFileAttributes = info.Attributes();
    data.ftCreationTime = info.creation;
    data.ftLastAccessTime = info.access;
    data.ftLastWriteTime = info.write;
    if (info.kind == EntryKind::kFile) {
        // The 64-bit size is split into two halves: 5368709120 bytes (0x140000000) give a high
        // part of 1 and a low part of 0x40000000.
        data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(info.size);
    }
    std::copy(name.begin(), name.end(), data.cFileName);  // IsValidName bounds it below MAX_PATH
    return data;
}

Result<std::vector<WIN32_FIND_DATAW>> Search(LPCWSTR pattern_path) {
    auto path = ParseDevicePath(pattern_path, PathUse::kPattern);
    if (!path.Ok()) return Error{path.ErrorCode()};
    // A search names entries in a folder: "\" or "\Temp\" alone name none.
    if (path->IsRoot() || path->trailing_separator) return Error{ERROR_FILE_NOT_FOUND};
    // Everything but the last name is the folder to list. "\Temp\*.txt" has two names, so one is
    // walked and "*.txt" stays as the pattern. The root was turned away above, so the subtraction
    // cannot wrap.
    auto folder = OpenFolder(*path, path->names.size() - 1);
    if (!folder.Ok()) return Error{folder.ErrorCode()};

    // The name is kept as a string beside the data for the sort; only the data goes into the
    // snapshot.
    struct Found {
        std::u16string name;
        WIN32_FIND_DATAW data;
    };
    std::vector<Found> found;
    const std::u16string& pattern = path->Leaf();
    DWORD error = ForEachDeviceName(folder->Get(), [&](const std::string& host_name, std::u16string_view name) {
        if (!MatchesPattern(pattern, name)) return;
        auto info = StatEntry(folder->Get(), host_name);
        // An entry that cannot be examined, for example one deleted during the listing, is left
        // out instead of failing the search.
        if (!info.Ok() || (info->kind != EntryKind::kFile && info->kind != EntryKind::kFolder)) return;
        found.push_back(Found{std::u16string(name), FindDataOf(*info, name)});
    });
    if (error != ERROR_SUCCESS) return Error{error};
    // No match is an error, so a successful result holds at least one entry. FindFirstFileW relies
    // on this.
    if (found.empty()) return Error{ERROR_FILE_NOT_FOUND};
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return NameLess(a.name, b.name); });
    std::vector<WIN32_FIND_DATAW> entries;
    entries.reserve(found.size());
    for (Found& f : found) entries.push_back(f.data);
    return entries;
}

}  // namespace
}  // namespace host::files

using host::Fail;

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (lpFindFileData == nullptr) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    auto entries = host::files::Search(lpFileName);
    if (!entries.Ok()) return Fail(entries.ErrorCode(), INVALID_HANDLE_VALUE);
    auto search = std::make_shared<host::files::FindObject>(std::move(*entries));
    WIN32_FIND_DATAW first;
    // The result is not checked because Search does not succeed with an empty list.
    search->Next(&first);
    // The handle is made before the caller's buffer is written, so a failure here leaves the
    // buffer as it was.
    HANDLE h = host::InsertHandle(search);
    if (h == nullptr) return Fail(ERROR_TOO_MANY_OPEN_FILES, INVALID_HANDLE_VALUE);
    *lpFindFileData = first;
    return h;
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto search = host::LookupHandleAs<host::files::FindObject>(hFindFile);
    if (!search) return Fail(ERROR_INVALID_HANDLE);
    if (lpFindFileData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if (!search->Next(lpFindFileData)) return Fail(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    // The typed lookup comes before the removal, so a handle of another kind is refused instead of
    // being closed.
    if (!host::LookupHandleAs<host::files::FindObject>(hFindFile)) return Fail(ERROR_INVALID_HANDLE);
    host::RemoveHandle(hFindFile);
    return TRUE;
}
