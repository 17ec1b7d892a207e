/*
 * Claims a device root for this process, points the host layer at it and boots its registry,
 * turning each failure into a message and the exit code that Fail returns. When another process
 * holds the root, a reading command loads the registry that process last saved, while a writing
 * one is refused. On both paths the root is set before the registry is touched, because the
 * registry's path is taken from the root set last.
 */
#include "root_access.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "arguments.h"
#include "core/device_root.h"
#include "boot/boot.h"
#include "registry/registry_store.h"

namespace handheld {
namespace {

std::string HeldBy(const std::filesystem::path& root, int holder) {
    return "the device root " + root.string() + " is in use by process " + std::to_string(holder) +
           " (one handheld at a time per root)";
}

// A registry that does not load; for a damaged file (an error on a line), how to recover.
int RegistryFailure(const host::registry::RegStatus& status) {
    if (status.line == 0) return Fail(status.message);
    return Fail(status.message +
                "\nThe device's registry file is damaged. Mend that line (the file is REGEDIT4 text), or move "
                "registry.reg aside: the device then starts with its default settings, and your own come back "
                "only from a .reg file you exported earlier ('handheld reg import FILE').");
}

// Reads the last state the holder saved, changing nothing in the root.
int OpenSnapshot(const std::filesystem::path& root, int holder) {
    std::error_code ec;
    host::SetDeviceRoot(root);
    // With the error code a failed check does not throw: it gives false and is reported like a
    // missing file.
    if (!std::filesystem::exists(host::registry::RegistryFilePath(), ec))
        return Fail(HeldBy(root, holder) + " and has no saved registry yet");
    if (auto status = host::registry::LoadRegistrySnapshot(); !status) return RegistryFailure(status);
    // Standard error keeps this notice out of what the command prints on standard output.
    std::fprintf(stderr, "handheld: process %d holds %s; reading its last saved state\n", holder, root.c_str());
    return 0;
}

}  // namespace

int OpenDeviceRoot(const std::filesystem::path& root, RootAccess access) {
    if (access == RootAccess::kNone) return 0;
    host::RootClaim claim = host::ClaimDeviceRoot(root);
    switch (claim.outcome) {
        case host::RootClaim::Outcome::kFailed:
            return Fail("cannot use " + root.string() + " as a device root: " + claim.error);
        case host::RootClaim::Outcome::kHeld:
            if (access == RootAccess::kRead) return OpenSnapshot(root, claim.holder);
            return Fail(HeldBy(root, claim.holder));
        case host::RootClaim::Outcome::kClaimed:
            break;
    }
    // Reached only with the claim held, so booting may write default content into the root.
    host::SetDeviceRoot(root);
    if (auto status = host::BootDeviceRegistry(); !status) return RegistryFailure(status);
    return 0;
}

}  // namespace handheld
