/*
 * Deletes, moves, copies and creates entries and reads or changes their attributes, answering with
 * an ERROR_* code and leaving the last error to the callers. Most operations resolve a device path
 * to an open folder descriptor plus a name, check what was found, and then act on that name
 * relative to the descriptor. CopyEntry goes through OpenFile instead, so both of its files stay
 * in the share table while the bytes move. A failing host call leaves its reason in errno, which
 * has to be read before another call can change it.
 */
#include "files/file_ops.h"

#include "files/file_open.h"
#include "files/path_resolver.h"

#include <cerrno>
#include <vector>

#include "posix/file_calls.h"

namespace host::files {
namespace {

// Resolves a path that must name an existing entry.
Result<Entry> ResolveExisting(const DevicePath& path) {
    auto entry = ResolveEntry(path);
    // ResolveEntry succeeds with an empty info when only the last name is missing. Making that an
    // error here lets callers use entry->info without a check of their own.
    if (entry.Ok() && !entry->Exists()) return Error{ERROR_FILE_NOT_FOUND};
    return entry;
}

// The same name in the same folder (a hard link elsewhere is another entry).
bool SameEntry(const Entry& a, const Entry& b) {
    // The id alone is not enough, since two hard links in one folder share it. The names compared
    // are the host's own spellings, so "A.txt" and "a.txt" that both matched one entry compare
    // equal here.
    if (!a.info || !b.info || a.info->id != b.info->id || a.name != b.name) return false;
    // Equal ids and names can still be hard links in two folders, so the folders are compared too.
    // A folder that cannot be examined counts as different.
    auto folder_a = StatFd(a.folder.Get());
    auto folder_b = StatFd(b.folder.Get());
    return folder_a.Ok() && folder_b.Ok() && folder_a->id == folder_b->id;
}

// The new name is passed separately because to_folder_entry.name may hold the spelling of an
// existing entry; only its folder is used.
DWORD RenameNoReplace(const Entry& from, const Entry& to_folder_entry, const std::string& to_name) {
    if (posix::RenameNoReplaceAt(from.folder.Get(), from.name.c_str(), to_folder_entry.folder.Get(), to_name.c_str())) {
        return ERROR_SUCCESS;
    }
    if (errno == EEXIST) return ERROR_ALREADY_EXISTS;
    if (errno == EINVAL) return ERROR_ACCESS_DENIED;  // a folder into itself
    return ErrorFromErrno(errno);
}

DWORD CopyBytes(int from, int to) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        long n = posix::ReadRetrying(from, buffer.data(), buffer.size());
        if (n < 0) return ErrorFromErrno(errno);
        if (n == 0) return ERROR_SUCCESS;
        // A write may take fewer bytes than asked. If 65536 were read and the first write took
        // 40000, the next starts at offset 40000 with 25536 left.
        for (long done = 0; done < n;) {
            long w = posix::WriteRetrying(to, buffer.data() + done, static_cast<size_t>(n - done));
            // A write of zero bytes would repeat this loop without progress, so it ends the copy
            // as a full disk.
            if (w <= 0) return w == 0 ? static_cast<DWORD>(ERROR_DISK_FULL) : ErrorFromErrno(errno);
            done += w;
        }
    }
}

}  // namespace

DWORD DeleteEntry(const DevicePath& path) {
    auto entry = ResolveExisting(path);
    if (!entry.Ok()) return entry.ErrorCode();
    // The root resolves as a folder, so this check refuses it as well.
    if (entry->IsFolder() || entry->info->IsReadOnly()) return ERROR_ACCESS_DENIED;
    if (path.trailing_separator) return ERROR_INVALID_NAME;  // "name\" names a folder, not this file
    if (IsOpen(entry->info->id)) return ERROR_SHARING_VIOLATION;
    return posix::RemoveFileAt(entry->folder.Get(), entry->name.c_str()) ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

DWORD MoveEntry(const DevicePath& from, const DevicePath& to) {
    auto source = ResolveExisting(from);
    if (!source.Ok()) return source.ErrorCode();
    if (source->is_root || source->info->IsRom()) return ERROR_ACCESS_DENIED;
    // Only plain files are looked up: FinishOpen rejects other kinds before it registers an open,
    // so a folder has no registration from there.
    if (source->info->kind == EntryKind::kFile && IsOpen(source->info->id)) return ERROR_SHARING_VIOLATION;
    auto target = ResolveEntry(to);
    if (!target.Ok()) return target.ErrorCode();
    if (target->is_root) return ERROR_ALREADY_EXISTS;
    // The spelling comes from the path as given, because target->name is the existing one. Moving
    // "\a.txt" to "\A.TXT" finds target->name "a.txt" but needs "A.TXT".
    auto new_name = HostName(to.Leaf());
    if (!new_name.Ok()) return new_name.ErrorCode();
    if (target->Exists()) {
        // Only the entry itself may hold the new name: a change of case.
        if (!SameEntry(*source, *target)) return ERROR_ALREADY_EXISTS;
        if (*new_name == source->name) return ERROR_SUCCESS;
        // Never over an entry that took the new spelling since the look.
    }
    return RenameNoReplace(*source, *target, *new_name);
}

DWORD CopyEntry(const DevicePath& from, const DevicePath& to, bool fail_if_exists) {
    auto source = OpenFile(from, OpenRequest{GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0});
    if (!source.Ok()) return source.ErrorCode();
    auto info = StatFd(source->fd.Get());
    if (!info.Ok()) return info.ErrorCode();
    // The target shares nothing while it is written. OpenFile registers the open before it
    // truncates, so a target refused for sharing keeps its bytes.
    auto target = OpenFile(
        to, OpenRequest{GENERIC_WRITE, 0,
                        fail_if_exists ? static_cast<DWORD>(CREATE_NEW) : static_cast<DWORD>(CREATE_ALWAYS), 0});
    if (!target.Ok()) return target.ErrorCode();
    if (DWORD error = CopyBytes(source->fd.Get(), target->fd.Get()); error != ERROR_SUCCESS) return error;
    int64_t seconds;
    uint32_t nanoseconds;
    // The time was read before the copy and is set after the last write, since writing would move
    // it forward again.
    UnixFromFileTime(info->write, &seconds, &nanoseconds);
    posix::Timestamp written{seconds, nanoseconds};
    if (!posix::SetTimes(target->fd.Get(), nullptr, &written)) return ErrorFromErrno(errno);
    // A copy of a ROM file is an ordinary file; a read-only file stays read-only.
    if (info->IsReadOnly() && !info->IsRom()) {
        auto target_info = StatFd(target->fd.Get());
        if (target_info.Ok()) posix::ChangeMode(target->fd.Get(), ModeWithReadOnly(target_info->mode, true));
    }
    return ERROR_SUCCESS;
}

DWORD CreateFolder(const DevicePath& path) {
    auto entry = ResolveEntry(path);
    if (!entry.Ok()) return entry.ErrorCode();
    if (entry->Exists()) return ERROR_ALREADY_EXISTS;
    if (posix::MakeFolderAt(entry->folder.Get(), entry->name.c_str(), 0700)) return ERROR_SUCCESS;
    return ErrorFromErrno(errno);
}

DWORD RemoveFolder(const DevicePath& path) {
    auto entry = ResolveExisting(path);
    if (!entry.Ok()) return entry.ErrorCode();
    // The root's entry is named ".", which cannot be removed by name, so it is refused up front.
    if (entry->is_root) return ERROR_ACCESS_DENIED;
    if (!entry->IsFolder()) return ERROR_DIRECTORY;
    if (posix::RemoveFolderAt(entry->folder.Get(), entry->name.c_str())) return ERROR_SUCCESS;
    // From a removal, EEXIST means that the folder still has entries, not that a name is taken as
    // in RenameNoReplace, hence the separate code.
    return errno == EEXIST ? static_cast<DWORD>(ERROR_DIR_NOT_EMPTY) : ErrorFromErrno(errno);
}

DWORD GetAttributes(const DevicePath& path, DWORD* attributes) {
    auto entry = ResolveExisting(path);
    if (!entry.Ok()) return entry.ErrorCode();
    *attributes = entry->info->Attributes();
    return ERROR_SUCCESS;
}

DWORD SetAttributes(const DevicePath& path, DWORD attributes) {
    auto entry = ResolveExisting(path);
    if (!entry.Ok()) return entry.ErrorCode();
    if (entry->IsFolder()) return ERROR_SUCCESS;  // a folder has no attribute the host keeps
    if (entry->info->IsRom()) return ERROR_ACCESS_DENIED;
    // Write access is not requested: changing the mode does not need it, and asking for it could
    // fail on the read-only file whose attribute is to be cleared.
    UniqueFd fd = posix::OpenAt(entry->folder.Get(), entry->name.c_str(), posix::kOpenNoFollow | posix::kOpenNonBlock);
    if (!fd.Valid()) return ErrorFromErrno(errno);
    uint32_t mode = ModeWithReadOnly(entry->info->mode, (attributes & FILE_ATTRIBUTE_READONLY) != 0);
    return posix::ChangeMode(fd.Get(), mode) ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

}  // namespace host::files
