#include "files/file_open.h"

#include "files/path_resolver.h"

#include <cerrno>

#include "posix/file_calls.h"

namespace host::files {
namespace {

constexpr unsigned kOpenFlags =
    posix::kOpenNoFollow | posix::kOpenNonBlock;  // non-blocking: never hang on a planted FIFO

bool Truncates(DWORD disposition) { return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING; }

// Registers the open and applies the disposition to a file now open.
Result<OpenedFile> FinishOpen(UniqueFd fd, const OpenRequest& request, bool existed) {
    auto info = StatFd(fd.Get());
    if (!info.Ok()) return Error{info.ErrorCode()};
    if (info->kind != EntryKind::kFile) return Error{ERROR_ACCESS_DENIED};
    auto share = RegisterOpen(info->id, request.access, request.share);
    if (!share.Ok()) return Error{share.ErrorCode()};
    if (existed && Truncates(request.disposition) && !posix::TruncateTo(fd.Get(), 0))
        return Error{ErrorFromErrno(errno)};
    if ((!existed || request.disposition == CREATE_ALWAYS) && (request.attributes & FILE_ATTRIBUTE_READONLY)) {
        // The new handle keeps its write access; later opens see a read-only file.
        if (!posix::ChangeMode(fd.Get(), ModeWithReadOnly(info->mode, true))) return Error{ErrorFromErrno(errno)};
    }
    return OpenedFile{std::move(fd), std::move(*share), existed};
}

Result<OpenedFile> OpenExisting(const Entry& entry, const OpenRequest& request) {
    if (entry.IsFolder())
        return Error{static_cast<DWORD>(request.disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED)};
    if (request.disposition == CREATE_NEW) return Error{ERROR_FILE_EXISTS};
    bool writes = (request.access & GENERIC_WRITE) || Truncates(request.disposition);
    if (writes && entry.info->IsReadOnly()) return Error{ERROR_ACCESS_DENIED};
    // The host descriptor is writable whenever the file is; the handle's own
    // access is checked on every call.
    unsigned mode = entry.info->IsReadOnly() ? posix::kOpenRead : posix::kOpenReadWrite;
    UniqueFd fd = posix::OpenAt(entry.folder.Get(), entry.name.c_str(), mode | kOpenFlags);
    if (!fd.Valid()) return Error{ErrorFromErrno(errno)};
    return FinishOpen(std::move(fd), request, true);
}

}  // namespace

Result<OpenedFile> OpenFile(const DevicePath& path, const OpenRequest& request) {
    if (request.disposition < CREATE_NEW || request.disposition > TRUNCATE_EXISTING) {
        return Error{ERROR_INVALID_PARAMETER};
    }
    if (request.disposition == TRUNCATE_EXISTING && !(request.access & GENERIC_WRITE)) {
        return Error{ERROR_INVALID_PARAMETER};
    }
    // A second round covers a file created by someone else between the look
    // and the create.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto entry = ResolveEntry(path);
        if (!entry.Ok()) return Error{entry.ErrorCode()};
        if (entry->is_root) return Error{ERROR_ACCESS_DENIED};
        // "name\" names a folder: a file under it is neither opened nor truncated.
        if (path.trailing_separator && !entry->IsFolder()) return Error{ERROR_INVALID_NAME};
        if (entry->Exists()) return OpenExisting(*entry, request);
        if (request.disposition == OPEN_EXISTING || request.disposition == TRUNCATE_EXISTING) {
            return Error{ERROR_FILE_NOT_FOUND};
        }
        UniqueFd fd =
            posix::OpenAt(entry->folder.Get(), entry->name.c_str(),
                          posix::kOpenReadWrite | posix::kOpenCreate | posix::kOpenExclusive | kOpenFlags, 0600);
        if (fd.Valid()) return FinishOpen(std::move(fd), request, false);
        if (errno != EEXIST) return Error{ErrorFromErrno(errno)};
    }
    return Error{static_cast<DWORD>(request.disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED)};
}

}  // namespace host::files
