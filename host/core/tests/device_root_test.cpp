// One process per device root: the claim, who holds it, and its end with
// the process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "core/device_root.h"
#include "host_testing/device.h"

namespace {

using Outcome = host::RootClaim::Outcome;

// Claims `root` in a child process; returns what the child saw, coded as
// its exit status: 0 claimed, 1 held by this process, 2 anything else.
int ClaimInChild(const std::filesystem::path& root, bool hold_until_killed = false, pid_t* child = nullptr) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        host::RootClaim claim = host::ClaimDeviceRoot(root);
        int code = claim.outcome == Outcome::kClaimed                               ? 0
                   : claim.outcome == Outcome::kHeld && claim.holder == ::getppid() ? 1
                                                                                    : 2;
        char byte = static_cast<char>(code);
        (void)!::write(ready[1], &byte, 1);
        if (hold_until_killed) ::pause();
        ::_exit(code);
    }
    ::close(ready[1]);
    char byte = 3;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    if (child != nullptr) *child = pid;
    if (!hold_until_killed) ::waitpid(pid, nullptr, 0);
    return byte;
}

TEST(HostDeviceRoot, AClaimedRootRefusesOtherProcessesNamingTheHolder) {
    host_testing::TempDeviceRoot folder;
    const std::filesystem::path root = folder.path() / "device";
    host::RootClaim claim = host::ClaimDeviceRoot(root);
    ASSERT_EQ(claim.outcome, Outcome::kClaimed) << claim.error;
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_EQ(host::ClaimDeviceRoot(root).outcome, Outcome::kClaimed);  // again, by its holder
    EXPECT_EQ(ClaimInChild(root), 1);
}

TEST(HostDeviceRoot, TheClaimEndsWithItsProcess) {
    host_testing::TempDeviceRoot folder;
    const std::filesystem::path root = folder.path() / "device";
    pid_t child = 0;
    ASSERT_EQ(ClaimInChild(root, /*hold_until_killed=*/true, &child), 0);
    host::RootClaim held = host::ClaimDeviceRoot(root);
    EXPECT_EQ(held.outcome, Outcome::kHeld);
    EXPECT_EQ(held.holder, child);
    ::kill(child, SIGKILL);  // however it ends, the kernel lets go
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(host::ClaimDeviceRoot(root).outcome, Outcome::kClaimed);
}

TEST(HostDeviceRoot, ARootThatIsNotAFolderCannotBeClaimed) {
    host_testing::TempDeviceRoot folder;
    const std::filesystem::path file = folder.path() / "file";
    { std::ofstream(file) << "x"; }
    host::RootClaim claim = host::ClaimDeviceRoot(file);
    EXPECT_EQ(claim.outcome, Outcome::kFailed);
    EXPECT_NE(claim.error.find(file.string()), std::string::npos) << claim.error;
}

unsigned ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

// A root holds the bond keys: a new one is made private, and one that an
// earlier version left open to others is closed when it is claimed.
TEST(HostDeviceRoot, ARootIsKeptPrivateToItsUser) {
    host_testing::TempDeviceRoot folder;
    const std::filesystem::path fresh = folder.path() / "new" / "device";
    ASSERT_EQ(host::ClaimDeviceRoot(fresh).outcome, Outcome::kClaimed);
    EXPECT_EQ(ModeOf(fresh), 0700u);
    EXPECT_EQ(ModeOf(fresh / "handheld.lock") & 077, 0u);

    const std::filesystem::path old = folder.path() / "old";
    std::filesystem::create_directories(old / "fs");
    { std::ofstream(old / "registry.reg") << "REGEDIT4\n"; }
    std::filesystem::create_symlink(folder.path() / "elsewhere", old / "link");
    { std::ofstream(folder.path() / "elsewhere") << "not the root's"; }
    const struct {
        std::filesystem::path path;
        unsigned before, after;
    } cases[] = {
        {old, 0755, 0700},
        {old / "registry.reg", 0644, 0600},
        {old / "fs", 0775, 0700},
        {folder.path() / "elsewhere", 0644, 0644},  // behind a link: not the root's to change
    };
    for (const auto& c : cases) ASSERT_EQ(::chmod(c.path.c_str(), c.before), 0) << c.path;
    // Claimed through a symbolic link to it, as a user's root may be.
    std::filesystem::create_directory_symlink(old, folder.path() / "alias");
    ASSERT_EQ(host::ClaimDeviceRoot(folder.path() / "alias").outcome, Outcome::kClaimed);
    for (const auto& c : cases) EXPECT_EQ(ModeOf(c.path), c.after) << c.path;
}

}  // namespace
