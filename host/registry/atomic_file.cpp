#include "registry/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "posix/unique_fd.h"

namespace host::registry {
namespace {

using Fd = posix::UniqueFd;

bool SysFail(const char* what, const std::filesystem::path& path, std::string* error) {
    *error = std::string(what) + " " + path.string() + ": " + std::strerror(errno);
    return false;
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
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
    const size_t half = content.size() / 2;
    bool written = WriteAll(fd.Get(), content.substr(0, half));
    if (written && crash_at(ReplaceStep::kWriteTemp)) return false;
    if (!written || !WriteAll(fd.Get(), content.substr(half))) {
        SysFail("cannot write", temp, error);
        ::unlink(temp.c_str());
        return false;
    }
    if (crash_at(ReplaceStep::kSyncTemp)) return false;
    if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        SysFail("cannot sync", temp, error);
        ::unlink(temp.c_str());
        return false;
    }
    if (crash_at(ReplaceStep::kRename)) return false;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        SysFail("cannot rename over", target, error);
        ::unlink(temp.c_str());
        return false;
    }
    if (crash_at(ReplaceStep::kSyncFolder)) return false;
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());  // best effort: the new file is already in place
    return true;
}

const char* KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// A fresh temporary file beside `target`, created (never opened if it
// exists) with the umask's mode.
Fd CreateTempBeside(const std::filesystem::path& target, std::filesystem::path* temp) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint32_t random = 0;
        if (::getrandom(&random, sizeof(random), 0) != static_cast<ssize_t>(sizeof(random))) random = attempt;
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), ".%08x.tmp", random);
        *temp = target;
        *temp += suffix;
        Fd fd(::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.Get() >= 0 || errno != EEXIST) return Fd(fd.Release());
    }
    errno = EEXIST;
    return Fd(-1);
}

}  // namespace

std::filesystem::path TempPathFor(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp += ".tmp";
    return temp;
}

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content, const ReplaceFaultHook& hook,
                           std::string* error) {
    auto crash_at = [&](ReplaceStep step) {
        if (!hook || hook(step)) return false;
        *error = "interrupted while replacing " + target.string();
        return true;
    };
    const std::filesystem::path temp = TempPathFor(target);
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.Get() < 0) return SysFail("cannot create", temp, error);
    return WriteAndRename(fd, temp, target, content, crash_at, error);
}

bool ReplaceRegularFile(const std::filesystem::path& target, std::string_view content, std::string* error) {
    struct stat old {};
    bool exists = ::lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return SysFail("cannot use", target, error);
    if (exists && !S_ISREG(old.st_mode)) {
        *error = target.string() + " is " + KindOf(old.st_mode) + "; it is left as it is";
        return false;
    }
    std::filesystem::path temp;
    Fd fd = CreateTempBeside(target, &temp);
    if (fd.Get() < 0) return SysFail("cannot create a temporary file beside", target, error);
    if (exists) (void)::fchmod(fd.Get(), old.st_mode & 07777);  // the file keeps its mode
    return WriteAndRename(
        fd, temp, target, content, [](ReplaceStep) { return false; }, error);
}

bool ReadRegularFile(const std::filesystem::path& file, std::string* content, std::string* error) {
    // Non-blocking: opening a FIFO must not wait for a writer.
    Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) return SysFail("cannot read", file, error);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return SysFail("cannot read", file, error);
    if (!S_ISREG(st.st_mode)) {
        *error = "cannot read " + file.string() + ": it is " + KindOf(st.st_mode);
        return false;
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SysFail("cannot read", file, error);
        if (n == 0) return true;
        content->append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace host::registry
