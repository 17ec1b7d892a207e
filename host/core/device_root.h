// The device root: the folder on the host that holds one handheld's
// persistent state (its registry file and its file system).
#pragma once

#include <filesystem>

namespace host {

// The current device root. Until one is set, a fresh temporary folder is
// created on first use (and removed when the process ends).
std::filesystem::path DeviceRoot();

// Makes `root` the device root (created if missing). Services that cache
// state from the root are told through their own reset calls.
void SetDeviceRoot(const std::filesystem::path& root);

}  // namespace host
