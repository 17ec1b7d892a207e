/*
 * Replaces files through a synced temporary file and reads whole regular files back. The two
 * replacing functions differ in how they name, open and chmod the temporary file; both then hand
 * the open descriptor to WriteAndRename, which writes, syncs and renames. A failed system call is
 * reported as false plus a message built from errno, so that message has to be built before
 * another call can change errno.
 */
#include "registry/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "posix/file_calls.h"
#include "posix/random_bytes.h"
#include "posix/unique_fd.h"

namespace host::registry {
namespace {

using Fd = posix::UniqueFd;

// Returns false so that a caller can fail in one statement: `return SysFail(...)`.
bool SysFail(const char* what, const std::filesystem::path& path, std::string* error) {
    *error = std::string(what) + " " + path.string() + ": " + std::strerror(errno);
    return false;
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        // A write may take fewer bytes than asked; the loop drops the part taken and goes on with
        // the rest. Empty content makes no call and succeeds.
        long n = posix::WriteRetrying(fd, content.data(), content.size());
        if (n <= 0) return false;
        content.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Writes `content` to the open temporary file, syncs it, renames it over
// `target` and syncs the folder. `crash_at` may stop it at any step.
template <typename CrashAt>
bool WriteAndRename(Fd& fd, const std::filesystem::path& temp, const std::filesystem::path& target,
                    std::string_view content, CrashAt crash_at, std::string* error) {
    // Writing in two halves gives the kWriteTemp point a truly partial file: 5 bytes are written
    // as 2, then 3.
    const size_t half = content.size() / 2;
    bool written = WriteAll(fd.Get(), content.substr(0, half));
    // A simulated crash returns without removing the temporary file, while the real failures below
    // remove it.
    if (written && crash_at(ReplaceStep::kWriteTemp)) return false;
    if (!written || !WriteAll(fd.Get(), content.substr(half))) {
        // The message comes first, because removing the file could overwrite errno.
        SysFail("cannot write", temp, error);
        posix::RemoveFileAt(posix::kCurrentFolder, temp.c_str());
        return false;
    }
    if (crash_at(ReplaceStep::kSyncTemp)) return false;
    // The data must reach the disk before the rename does; otherwise a crash could leave the
    // target's name on an incomplete file.
    if (!posix::SyncAll(fd.Get()) || !posix::CloseChecked(&fd)) {
        SysFail("cannot sync", temp, error);
        posix::RemoveFileAt(posix::kCurrentFolder, temp.c_str());
        return false;
    }
    if (crash_at(ReplaceStep::kRename)) return false;
    if (!posix::RenameReplacing(temp.c_str(), target.c_str())) {
        SysFail("cannot rename over", target, error);
        posix::RemoveFileAt(posix::kCurrentFolder, temp.c_str());
        return false;
    }
    // From here on the target already holds the new content, even when a simulated crash makes the
    // result false.
    if (crash_at(ReplaceStep::kSyncFolder)) return false;
    std::filesystem::path folder = target.parent_path();
    // A bare file name such as "a.reg" has an empty parent path, which cannot be opened as a
    // folder.
    if (folder.empty()) folder = ".";
    Fd dir = posix::OpenAt(posix::kCurrentFolder, folder.c_str(), posix::kOpenFolder);
    if (dir.Valid()) posix::SyncAll(dir.Get());  // best effort: the new file is already in place
    return true;
}

const char* KindOf(posix::NodeKind kind) {
    switch (kind) {
        case posix::NodeKind::kLink:
            return "a symbolic link";
        case posix::NodeKind::kFifo:
            return "a FIFO";
        case posix::NodeKind::kDevice:
            return "a device";
        case posix::NodeKind::kFolder:
            return "a folder";
        case posix::NodeKind::kSocket:
            return "a socket";
        case posix::NodeKind::kFile:
        case posix::NodeKind::kOther:
            break;
    }
    return "not a regular file";
}

// A fresh temporary file beside `target`, created (never opened if it
// exists) with the umask's mode.
Fd CreateTempBeside(const std::filesystem::path& target, std::filesystem::path* temp) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint32_t random = 0;
        // Without random bytes the attempt number still gives each try its own name:
        // ".00000000.tmp", then ".00000001.tmp".
        if (posix::RandomBytes(&random, sizeof(random)) != sizeof(random)) random = static_cast<uint32_t>(attempt);
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), ".%08x.tmp", random);
        *temp = target;
        *temp += suffix;
        Fd fd =
            posix::OpenAt(posix::kCurrentFolder, temp->c_str(),
                          posix::kOpenWrite | posix::kOpenCreate | posix::kOpenExclusive | posix::kOpenNoFollow, 0666);
        // Only a name already taken is worth another try. Other errors go back at once, with errno
        // kept for the caller's message.
        if (fd.Get() >= 0 || errno != EEXIST) return Fd(fd.Release());
    }
    errno = EEXIST;
    return Fd(-1);
}

}  // namespace

std::filesystem::path TempPathFor(const std::filesystem::path& target) {
    // The suffix is added to the whole name, so "a.reg" becomes "a.reg.tmp". The name is the same
    // on each run, so a leftover file is reused and truncated.
    std::filesystem::path temp = target;
    temp += ".tmp";
    return temp;
}

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content, const ReplaceFaultHook& hook,
                           std::string* error) {
    auto crash_at = [&](ReplaceStep step) {
        // The hook returns false to stop, whereas crash_at returns true to stop. An empty hook is
        // tested first, since calling an empty std::function throws.
        if (!hook || hook(step)) return false;
        *error = "interrupted while replacing " + target.string();
        return true;
    };
    const std::filesystem::path temp = TempPathFor(target);
    Fd fd = posix::OpenAt(posix::kCurrentFolder, temp.c_str(),
                          posix::kOpenWrite | posix::kOpenCreate | posix::kOpenTruncate | posix::kOpenNoFollow, 0600);
    if (fd.Get() < 0) return SysFail("cannot create", temp, error);
    // A temporary file left by an earlier run keeps its mode when reopened: the
    // device's files (the bond keys among them) are this user's alone.
    if (!posix::ChangeMode(fd.Get(), 0600)) return SysFail("cannot restrict", temp, error);
    return WriteAndRename(fd, temp, target, content, crash_at, error);
}

bool ReplaceRegularFile(const std::filesystem::path& target, std::string_view content, std::string* error) {
    posix::NodeStat old;
    bool exists = posix::StatAt(posix::kCurrentFolder, target.c_str(), &old);
    // ENOENT just means there is no old file to check or to copy a mode from.
    if (!exists && errno != ENOENT) return SysFail("cannot use", target, error);
    if (exists && old.kind != posix::NodeKind::kFile) {
        *error = target.string() + " is " + KindOf(old.kind) + "; it is left as it is";
        return false;
    }
    std::filesystem::path temp;
    Fd fd = CreateTempBeside(target, &temp);
    if (fd.Get() < 0) return SysFail("cannot create a temporary file beside", target, error);
    // The mask keeps the permission, set-id and sticky bits. The mode is set before the rename, so
    // the target does not appear under its name with the temporary file's mode first.
    if (exists) (void)posix::ChangeMode(fd.Get(), old.mode & 07777);  // the file keeps its mode
    return WriteAndRename(
        fd, temp, target, content, [](ReplaceStep) { return false; }, error);
}

bool ReadRegularFile(const std::filesystem::path& file, std::string* content, std::string* error) {
    // Non-blocking: opening a FIFO must not wait for a writer.
    Fd fd = posix::OpenAt(posix::kCurrentFolder, file.c_str(), posix::kOpenNonBlock);
    if (fd.Get() < 0) return SysFail("cannot read", file, error);
    posix::NodeStat st;
    // The kind is taken from the open descriptor, so the file checked is the one that is read,
    // even if the path is changed meanwhile.
    if (!posix::StatOpen(fd.Get(), &st)) return SysFail("cannot read", file, error);
    if (st.kind != posix::NodeKind::kFile) {
        *error = "cannot read " + file.string() + ": it is " + KindOf(st.kind);
        return false;
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        long n = posix::ReadRetrying(fd.Get(), buffer, sizeof(buffer));
        if (n < 0) return SysFail("cannot read", file, error);
        if (n == 0) return true;
        content->append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace host::registry
