#include "posix/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host::posix {

PrivateFolder PreparePrivateFolder(const std::filesystem::path& folder) {
    (void)::mkdir(folder.c_str(), 0700);  // the folder itself private from its first moment
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return PrivateFolder::kNotAFolder;
    if (st.st_uid != ::getuid()) return PrivateFolder::kNotOurs;
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return PrivateFolder::kCannotRestrict;
    return PrivateFolder::kReady;
}

PrivateFolder CheckPrivateFolder(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? PrivateFolder::kMissing : PrivateFolder::kNotAFolder;
    if (!S_ISDIR(st.st_mode)) return PrivateFolder::kNotAFolder;
    if (st.st_uid != ::getuid()) return PrivateFolder::kNotOurs;
    if ((st.st_mode & 077) != 0) return PrivateFolder::kOpenToOthers;
    return PrivateFolder::kReady;
}

bool WritePrivateFile(const std::filesystem::path& file, const std::string& text) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    bool closed = ::close(fd) == 0;
    return written && closed;
}

}  // namespace host::posix
