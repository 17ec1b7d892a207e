// Replacing a file so that a crash at any moment leaves either the old or
// the new content: write a temporary file beside it, sync it, rename it
// over the old one, then sync the folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace host::registry {

// The points of a replacement, in order.
enum class ReplaceStep {
    kWriteTemp,   // half of the temporary file written
    kSyncTemp,    // temporary file written, not yet synced
    kRename,      // temporary file synced, not yet renamed
    kSyncFolder,  // renamed, folder not yet synced
};

// Called at each point; returning false makes the replacement stop there as
// if the process had been killed (nothing is cleaned up). For tests.
using ReplaceFaultHook = std::function<bool(ReplaceStep)>;

// The temporary file a replacement of `target` writes first.
std::filesystem::path TempPathFor(const std::filesystem::path& target);

// Replaces `target` with `content`, as a file of this user's alone (mode
// 0600: the registry holds the bond keys). On failure returns false and a message.
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content, const ReplaceFaultHook& hook,
                           std::string* error);

// Replaces a file a user named (a registry or contacts export, a picture of
// the screen): the same steps through a
// temporary file of a fresh name beside it, keeping the old file's mode.
// A target that exists and is not a regular file (a symbolic link, FIFO,
// device or folder) is refused and left untouched.
bool ReplaceRegularFile(const std::filesystem::path& target, std::string_view content, std::string* error);

// Reads a whole regular file a user named (following links; a registry or
// contacts import); anything else, or a failed read, gives false and a
// message naming the file and the reason. A FIFO is never waited on.
bool ReadRegularFile(const std::filesystem::path& file, std::string* content, std::string* error);

}  // namespace host::registry
