// One process per device root: the claim, who holds it, and its end with
// the process.
#include <gtest/gtest.h>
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

}  // namespace
