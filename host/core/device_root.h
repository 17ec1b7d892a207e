// The device root: the folder on the host that holds one handheld's
// persistent state (its registry file and its file system).
#pragma once

#include <filesystem>
#include <string>

namespace host {

// The current device root. Until one is set, a fresh temporary folder is
// created on first use (and removed when the process ends).
std::filesystem::path DeviceRoot();

// Makes `root` the device root (created if missing). Services that cache
// state from the root are told through their own reset calls.
void SetDeviceRoot(const std::filesystem::path& root);

// ---- One process per root ---------------------------------------------------
// A root is used by one running handheld at a time. The process that claims
// it holds an exclusive lock on its lock file ("handheld.lock") until the
// process ends, however it ends: the kernel releases the lock.

struct RootClaim {
    enum class Outcome {
        kClaimed,  // this process holds the root
        kHeld,     // another process holds it: `holder` is its process id
        kFailed,   // the lock could not be taken: `error` says why
    };
    Outcome outcome = Outcome::kFailed;
    int holder = 0;
    std::string error;
};

// Claims `root` (created if missing) for the rest of this process's life.
// Claiming a root this process holds again succeeds.
RootClaim ClaimDeviceRoot(const std::filesystem::path& root);

}  // namespace host
