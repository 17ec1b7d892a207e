/*
 * Turns device paths into open folder descriptors and host names. OpenFilesRoot prepares and opens
 * the root, OpenFolder walks down from it, asking LookupName for the host's spelling of each name,
 * and ResolveEntry adds the last name, which may be missing. One RootSetup is shared by all
 * threads and holds its lock during the whole set-up. Code that runs as part of the set-up must
 * therefore work from the descriptor it is given: calling OpenFilesRoot there would take the same
 * lock again.
 */
#include "files/path_resolver.h"

#include "files/ce_name.h"
#include "files/rom_image.h"

#include "core/device_root.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
#include <mutex>

#include "posix/file_calls.h"

namespace host::files {
namespace {

constexpr std::u16string_view kDefaultFolders[] = {u"Windows", u"My Documents", u"Temp"};

DWORD CreateDefaultFolders(int root_fd) {
    for (std::u16string_view folder : kDefaultFolders) {
        auto found = LookupName(root_fd, folder);
        if (!found.Ok()) return found.ErrorCode();
        // LookupName ignores case, so an existing "windows" stands for "Windows" and no second
        // folder is made.
        if (*found) continue;
        // LookupName has already converted this same name, so the result is used without a check.
        auto name = HostName(folder);
        // EEXIST is accepted because another process may create the folder between the look and
        // this call.
        if (!posix::MakeFolderAt(root_fd, name->c_str(), 0700) && errno != EEXIST) return ErrorFromErrno(errno);
    }
    return ERROR_SUCCESS;
}

// Creates the file system folder of a device root once per process (and
// again if it disappears).
class RootSetup {
public:
    Result<UniqueFd> Open() {
        std::filesystem::path fs = DeviceRoot() / "fs";
        std::lock_guard<std::mutex> guard(lock_);
        // ready_ is empty at first, so the first call does the set-up. A different device root
        // later compares unequal too and is set up in turn.
        if (fs != ready_) {
            std::error_code ec;
            std::filesystem::create_directories(fs, ec);
            if (ec) return Error{ErrorFromErrno(ec.value())};
            UniqueFd root = posix::OpenAt(posix::kCurrentFolder, fs.c_str(), posix::kOpenFolder);
            if (!root.Valid()) return Error{ErrorFromErrno(errno)};
            if (DWORD error = CreateDefaultFolders(root.Get()); error != ERROR_SUCCESS) return Error{error};
            if (DWORD error = PlaceRomFiles(root.Get()); error != ERROR_SUCCESS) return Error{error};
            // Recorded only after every step has succeeded. A set-up that fails midway is run
            // again on the next call, and its steps pass over what is already there.
            ready_ = fs;
            return root;
        }
        UniqueFd root = posix::OpenAt(posix::kCurrentFolder, fs.c_str(), posix::kOpenFolder);
        if (!root.Valid()) {
            ready_.clear();  // set up again on the next call
            return Error{errno == ENOENT ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND) : ErrorFromErrno(errno)};
        }
        return root;
    }

private:
    std::mutex lock_;
    std::filesystem::path ready_;
};

}  // namespace

Result<UniqueFd> OpenFilesRoot() {
    static RootSetup* setup = new RootSetup;  // used by threads that may outlive static teardown
    return setup->Open();
}

Result<std::string> HostName(std::u16string_view name) {
    auto utf8 = Utf16ToUtf8(name);
    if (!utf8) return Error{ERROR_INVALID_NAME};
    // The limit counts UTF-8 bytes, not characters: with a NAME_MAX of 255, a name of 100
    // characters that take three bytes each is 300 bytes and is refused.
    if (utf8->size() > NAME_MAX) return Error{ERROR_FILENAME_EXCED_RANGE};
    return std::move(*utf8);
}

DWORD ForEachDeviceName(int dir_fd, const std::function<void(const std::string&, std::u16string_view)>& visit) {
    bool listed = posix::ListFolder(dir_fd, [&](const char* item) {
        std::string host_name = item;
        auto name = Utf8ToUtf16(host_name);
        if (!name || !IsValidName(*name)) return;  // the device cannot name it
        visit(host_name, *name);
    });
    return listed ? static_cast<DWORD>(ERROR_SUCCESS) : ErrorFromErrno(errno);
}

Result<std::optional<std::string>> LookupName(int dir_fd, std::u16string_view name) {
    auto exact = HostName(name);
    if (!exact.Ok()) return Error{exact.ErrorCode()};
    // An exact match is settled without listing the folder, and it wins over names that differ
    // only in case.
    if (posix::ExistsAt(dir_fd, exact->c_str())) return std::optional<std::string>(*exact);
    // Only a missing name leads on to the listing; any other failure is reported, since it does
    // not show that the name is absent.
    if (errno != ENOENT) return Error{ErrorFromErrno(errno)};

    std::optional<std::string> best;
    DWORD error = ForEachDeviceName(dir_fd, [&](const std::string& host_name, std::u16string_view device_name) {
        // Keeping the smallest host name makes the result independent of the listing order. For
        // "readme", with "Readme" and "README" present, "README" wins because 'E' sorts before
        // 'e'.
        if (NamesEqualNoCase(device_name, name) && (!best || host_name < *best)) best = host_name;
    });
    if (error != ERROR_SUCCESS) return Error{error};
    return best;
}

Result<UniqueFd> OpenFolder(const DevicePath& path, size_t count) {
    auto dir = OpenFilesRoot();
    if (!dir.Ok()) return dir;
    // Each name is looked up relative to the folder opened in the step before, so renaming a
    // parent meanwhile does not divert the walk. A count of 0 returns the root itself.
    for (size_t i = 0; i < count; ++i) {
        auto found = LookupName(dir->Get(), path.names[i]);
        if (!found.Ok()) return Error{found.ErrorCode()};
        if (!*found) return Error{ERROR_PATH_NOT_FOUND};
        auto info = StatEntry(dir->Get(), **found);
        if (!info.Ok()) return Error{ERROR_PATH_NOT_FOUND};
        if (info->kind == EntryKind::kLink) return Error{ERROR_ACCESS_DENIED};
        if (info->kind != EntryKind::kFolder) return Error{ERROR_PATH_NOT_FOUND};
        UniqueFd next = posix::OpenAt(dir->Get(), (*found)->c_str(), posix::kOpenFolder | posix::kOpenNoFollow);
        if (!next.Valid()) {
            // Replaced since the look: a link now is refused, anything else is missing.
            return Error{errno == ELOOP ? static_cast<DWORD>(ERROR_ACCESS_DENIED)
                                        : static_cast<DWORD>(ERROR_PATH_NOT_FOUND)};
        }
        *dir = std::move(next);
    }
    return dir;
}

Result<Entry> ResolveEntry(const DevicePath& path) {
    Entry entry;
    // The root has no last name, so it is handled before the code below, which subtracts one from
    // the number of names.
    if (path.IsRoot()) {
        auto root = OpenFilesRoot();
        if (!root.Ok()) return Error{root.ErrorCode()};
        auto info = StatFd(root->Get());
        if (!info.Ok()) return Error{info.ErrorCode()};
        entry.folder = std::move(*root);
        entry.name.assign(1, '.');  // not from a literal: g++ 12 misreads that copy as overlapping
        entry.info = *info;
        entry.is_root = true;
        return entry;
    }
    auto folder = OpenFolder(path, path.names.size() - 1);
    if (!folder.Ok()) return Error{folder.ErrorCode()};
    auto found = LookupName(folder->Get(), path.Leaf());
    if (!found.Ok()) return Error{found.ErrorCode()};
    entry.folder = std::move(*folder);
    if (*found) {
        entry.name = std::move(**found);
        auto info = StatEntry(entry.folder.Get(), entry.name);
        // An entry that vanishes between the lookup and this look keeps an empty info and counts
        // as missing, so a caller may still create it. Other failures are passed on.
        if (info.Ok()) {
            if (info->kind != EntryKind::kFile && info->kind != EntryKind::kFolder) return Error{ERROR_ACCESS_DENIED};
            entry.info = *info;
        } else if (info.ErrorCode() != ERROR_FILE_NOT_FOUND) {
            return Error{info.ErrorCode()};
        }
    } else {
        entry.name = *HostName(path.Leaf());  // LookupName has checked it converts
    }
    return entry;
}

}  // namespace host::files
