#include "core/device_root.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "posix/file_lock.h"
#include "posix/private_files.h"
#include "posix/process.h"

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
    int owner = 0;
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

// Why a root cannot be kept private, or null when it is.
const char* Unfit(posix::PrivateFolder state) {
    switch (state) {
        case posix::PrivateFolder::kReady:
            return nullptr;
        case posix::PrivateFolder::kNotOurs:
            return " belongs to another user";
        case posix::PrivateFolder::kCannotRestrict:
            return " cannot be made private to this user (mode 0700, its files 0600)";
        default:
            return " is not a folder";
    }
}

}  // namespace

RootClaim ClaimDeviceRoot(const std::filesystem::path& root) {
    std::error_code ec;
    if (root.has_parent_path()) std::filesystem::create_directories(root.parent_path(), ec);
    if (ec) return Failed("cannot create " + root.string() + ": " + ec.message());
    // A root holds the bond keys: this user's alone, however it was made.
    if (const char* why = Unfit(posix::KeepRootPrivate(root))) return Failed(root.string() + why);
    std::filesystem::path key = std::filesystem::weakly_canonical(root, ec);
    if (ec) key = root;
    Claims& claims = TheClaims();
    std::lock_guard<std::mutex> guard(claims.lock);
    if (claims.owner != posix::ProcessId()) {
        claims.owner = posix::ProcessId();
        claims.files.clear();  // the descriptors stay open: closing one is harmless but pointless
    }
    if (claims.files.count(key) != 0) {
        RootClaim claim;
        claim.outcome = RootClaim::Outcome::kClaimed;
        return claim;
    }
    const std::filesystem::path file = root / kLockFileName;
    posix::FileLock lock = posix::LockWholeFile(file);
    if (lock.outcome == posix::FileLock::Outcome::kLocked) claims.files.emplace(key, lock.fd);
    RootClaim claim;
    claim.outcome = lock.outcome == posix::FileLock::Outcome::kLocked ? RootClaim::Outcome::kClaimed
                    : lock.outcome == posix::FileLock::Outcome::kHeld ? RootClaim::Outcome::kHeld
                                                                      : RootClaim::Outcome::kFailed;
    claim.holder = lock.holder;
    claim.error = std::move(lock.error);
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
    if (root.has_parent_path()) std::filesystem::create_directories(root.parent_path(), ec);
    (void)posix::KeepRootPrivate(root);  // a claim says why when it cannot be
    if (s.temporary && !s.root.empty() && s.root != root) std::filesystem::remove_all(s.root, ec);
    s.root = root;
    s.temporary = false;
}

}  // namespace host
