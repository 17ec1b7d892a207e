#include "posix/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::posix {
namespace {

FileLock Failed(std::string error) {
    FileLock lock;
    lock.error = std::move(error);
    return lock;
}

// Takes the lock on the open file, or names who holds it.
FileLock Lock(int fd, const std::filesystem::path& file) {
    // The holder may end between a refused lock and the question who holds
    // it: ask again a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &whole) == 0) {
            std::string pid = std::to_string(::getpid()) + "\n";  // for people; the lock itself is the truth
            if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
            FileLock lock;
            lock.outcome = FileLock::Outcome::kLocked;
            lock.fd = fd;
            return lock;
        }
        if (errno != EACCES && errno != EAGAIN)
            return Failed("cannot lock " + file.string() + ": " + std::strerror(errno));
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
            FileLock lock;
            lock.outcome = FileLock::Outcome::kHeld;
            lock.holder = probe.l_pid;
            return lock;
        }
    }
    return Failed("cannot lock " + file.string() + ": it keeps changing hands");
}

}  // namespace

FileLock LockWholeFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Failed("cannot open " + file.string() + ": " + std::strerror(errno));
    FileLock lock = Lock(fd, file);
    if (lock.outcome != FileLock::Outcome::kLocked) ::close(fd);
    return lock;
}

}  // namespace host::posix
