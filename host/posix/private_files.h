// A folder and files of this user alone (the air's rendezvous): other users
// can neither feed entries in nor see who is there.
#pragma once

#include <filesystem>
#include <string>

namespace host::posix {

enum class PrivateFolder {
    kReady,
    kNotAFolder,      // missing (when it could not be made), a file, or a symbolic link
    kNotOurs,         // another user's
    kCannotRestrict,  // its mode could not be made 0700
    kMissing,         // (checking only) there is none
    kOpenToOthers,    // (checking only) others may read, enter or write it
};

// Creates `folder` (mode 0700) if missing and checks it is this user's
// and private, restricting its mode when it is not.
PrivateFolder PreparePrivateFolder(const std::filesystem::path& folder);
// Checks without changing anything that `folder` is this user's and private.
PrivateFolder CheckPrivateFolder(const std::filesystem::path& folder);

// A device root: `folder` (created mode 0700 if missing; a symbolic link
// to a folder is followed, as a root may be one) made this user's alone,
// and each entry directly in it stripped of group and other access. The
// folder's own mode keeps everything deeper out of others' reach.
PrivateFolder KeepRootPrivate(const std::filesystem::path& folder);

// Creates `file` empty with mode 0600 unless something of that name exists
// (never through a symbolic link), for a library that would otherwise make it
// open to others; false when it could not be made.
bool CreatePrivateFile(const std::filesystem::path& file);

// Writes `text` to a new or truncated file of mode 0600, never through a
// symbolic link; false when any step fails.
bool WritePrivateFile(const std::filesystem::path& file, const std::string& text);

}  // namespace host::posix
