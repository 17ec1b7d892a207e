// A whole-file write lock held by this process until it ends (the kernel
// drops it however the process ends).
#pragma once

#include <filesystem>
#include <string>

namespace host::posix {

struct FileLock {
    enum class Outcome {
        kLocked,  // this process holds the lock: `fd` stays open with it
        kHeld,    // another process holds it: `holder` is its process id
        kFailed,  // `error` says why
    };
    Outcome outcome = Outcome::kFailed;
    int fd = -1;
    int holder = 0;
    std::string error;
};

// Opens (creating) `file` and takes an exclusive lock on all of it, writing
// this process's id into it for people to read. Closing any descriptor of
// the file drops the lock, so a locked `fd` must stay open.
FileLock LockWholeFile(const std::filesystem::path& file);

}  // namespace host::posix
