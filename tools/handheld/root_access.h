// Opening the device root for one command of the tool.
#pragma once

#include <filesystem>

namespace handheld {

enum class RootAccess {
    kNone,   // the command does not use the root
    kRead,   // it only reads: a root another process holds is read as a snapshot
    kWrite,  // it changes the root: it must hold it
};

// Opens `root` for a command: claims it for this process (a root another
// handheld holds is refused, naming the holder, unless the command only
// reads) and boots its registry, giving a new root the device's default
// content. Prints why it cannot and returns a nonzero exit code; else 0.
int OpenDeviceRoot(const std::filesystem::path& root, RootAccess access);

}  // namespace handheld
