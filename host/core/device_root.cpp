#include "core/device_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace host {
namespace {

struct RootState {
    std::mutex lock;
    std::filesystem::path root;
    bool temporary = false;
    ~RootState() {
        if (temporary && !root.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    }
};

RootState& State() {
    static RootState state;
    return state;
}

std::filesystem::path MakeTemporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "handheld-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::filesystem::temp_directory_path() / "handheld-fallback";
    return pattern;
}

constexpr char kLockFileName[] = "handheld.lock";

// The lock files of the roots this process holds, open until it ends
// (closing any descriptor of a lock file would drop its lock). A child made
// by fork() inherits the table but not the locks: it starts afresh.
struct Claims {
    std::mutex lock;
    pid_t owner = 0;
    std::map<std::filesystem::path, int> files;
};

Claims& TheClaims() {
    static Claims* claims = new Claims;  // never destroyed: the locks last as long as the process
    return *claims;
}

RootClaim Failed(std::string error) {
    RootClaim claim;
    claim.error = std::move(error);
    return claim;
}

// Takes the lock on the open lock file, or names who holds it.
RootClaim Lock(int fd, const std::filesystem::path& file) {
    // The holder may end between a refused lock and the question who holds
    // it: ask again a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &whole) == 0) {
            std::string pid = std::to_string(::getpid()) + "\n";  // for people; the lock itself is the truth
            if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
            RootClaim claim;
            claim.outcome = RootClaim::Outcome::kClaimed;
            return claim;
        }
        if (errno != EACCES && errno != EAGAIN)
            return Failed("cannot lock " + file.string() + ": " + std::strerror(errno));
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
            RootClaim claim;
            claim.outcome = RootClaim::Outcome::kHeld;
            claim.holder = probe.l_pid;
            return claim;
        }
    }
    return Failed("cannot lock " + file.string() + ": it keeps changing hands");
}

}  // namespace

RootClaim ClaimDeviceRoot(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return Failed("cannot create " + root.string() + ": " + ec.message());
    if (!std::filesystem::is_directory(root, ec)) return Failed(root.string() + " is not a folder");
    std::filesystem::path key = std::filesystem::weakly_canonical(root, ec);
    if (ec) key = root;
    Claims& claims = TheClaims();
    std::lock_guard<std::mutex> guard(claims.lock);
    if (claims.owner != ::getpid()) {
        claims.owner = ::getpid();
        claims.files.clear();  // the descriptors stay open: closing one is harmless but pointless
    }
    if (claims.files.count(key) != 0) {
        RootClaim claim;
        claim.outcome = RootClaim::Outcome::kClaimed;
        return claim;
    }
    const std::filesystem::path file = root / kLockFileName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return Failed("cannot open " + file.string() + ": " + std::strerror(errno));
    RootClaim claim = Lock(fd, file);
    if (claim.outcome == RootClaim::Outcome::kClaimed)
        claims.files.emplace(key, fd);
    else
        ::close(fd);
    return claim;
}

std::filesystem::path DeviceRoot() {
    RootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.root.empty()) {
        s.root = MakeTemporaryRoot();
        s.temporary = true;
    }
    return s.root;
}

void SetDeviceRoot(const std::filesystem::path& root) {
    RootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (s.temporary && !s.root.empty() && s.root != root) std::filesystem::remove_all(s.root, ec);
    s.root = root;
    s.temporary = false;
}

}  // namespace host
