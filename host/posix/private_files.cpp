/*
 * Makes or checks folders and files closed to group and others, judging by the type, owner and
 * mode that stat reports. The folder functions test in a fixed order and return the first
 * condition that fails. Preparing and checking look at the name itself and refuse a symbolic link,
 * while KeepRootPrivate follows one and then also treats the entries directly inside.
 */
#include "posix/private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace host::posix {

PrivateFolder PreparePrivateFolder(const std::filesystem::path& folder) {
    (void)::mkdir(folder.c_str(), 0700);  // the folder itself private from its first moment
    struct stat st {};
    // The result of mkdir is ignored because an existing folder is the usual case; whatever stands
    // there now is judged here.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return PrivateFolder::kNotAFolder;
    if (st.st_uid != ::getuid()) return PrivateFolder::kNotOurs;
    // The mask takes in the setuid, setgid and sticky bits, so 02700 is also reset to 0700.
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return PrivateFolder::kCannotRestrict;
    return PrivateFolder::kReady;
}

PrivateFolder CheckPrivateFolder(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? PrivateFolder::kMissing : PrivateFolder::kNotAFolder;
    if (!S_ISDIR(st.st_mode)) return PrivateFolder::kNotAFolder;
    if (st.st_uid != ::getuid()) return PrivateFolder::kNotOurs;
    // Only group and other bits count here: 0500 passes, while 0750 leaves 050 and does not.
    if ((st.st_mode & 077) != 0) return PrivateFolder::kOpenToOthers;
    return PrivateFolder::kReady;
}

PrivateFolder KeepRootPrivate(const std::filesystem::path& folder) {
    (void)::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return PrivateFolder::kNotAFolder;
    if (st.st_uid != ::getuid()) return PrivateFolder::kNotOurs;
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return PrivateFolder::kCannotRestrict;
    // One descriptor serves both readdir and the calls relative to the folder, so it has to stay
    // open until closedir, which closes it too.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (entries == nullptr) {
        if (fd >= 0) ::close(fd);
        return PrivateFolder::kCannotRestrict;
    }
    bool restricted = true;
    while (const dirent* entry = ::readdir(entries)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat inner {};
        // A symbolic link's own mode means nothing; what it leads to is not the root's.
        if (::fstatat(fd, entry->d_name, &inner, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(inner.st_mode)) continue;
        if (inner.st_uid != ::getuid() || (inner.st_mode & 077) == 0) continue;
        // The mask keeps the owner's and the special bits: 0754 becomes 0700 and 04755 becomes
        // 04700. A failure is remembered, and the remaining entries are still treated.
        if (::fchmodat(fd, entry->d_name, inner.st_mode & 07700, 0) != 0) restricted = false;
    }
    ::closedir(entries);
    return restricted ? PrivateFolder::kReady : PrivateFolder::kCannotRestrict;
}

bool CreatePrivateFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST;
    return ::close(fd) == 0;
}

bool WritePrivateFile(const std::filesystem::path& file, const std::string& text) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A short write counts as a failure. The close comes before the two results are combined, so a
    // failed write cannot leave the descriptor open.
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    bool closed = ::close(fd) == 0;
    return written && closed;
}

}  // namespace host::posix
