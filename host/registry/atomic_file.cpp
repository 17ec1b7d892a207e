#include "registry/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::registry {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool SysFail(const char* what, const std::filesystem::path& path, std::string* error) {
    *error = std::string(what) + " " + path.string() + ": " + std::strerror(errno);
    return false;
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        content.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::filesystem::path TempPathFor(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp += ".tmp";
    return temp;
}

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content, const ReplaceFaultHook& hook,
                           std::string* error) {
    auto crash_at = [&](ReplaceStep step) {
        if (!hook || hook(step)) return false;
        *error = "interrupted while replacing " + target.string();
        return true;
    };
    const std::filesystem::path temp = TempPathFor(target);
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return SysFail("cannot create", temp, error);
    const size_t half = content.size() / 2;
    bool written = WriteAll(fd.get(), content.substr(0, half));
    if (written && crash_at(ReplaceStep::kWriteTemp)) return false;
    if (!written || !WriteAll(fd.get(), content.substr(half))) {
        SysFail("cannot write", temp, error);
        ::unlink(temp.c_str());
        return false;
    }
    if (crash_at(ReplaceStep::kSyncTemp)) return false;
    if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        SysFail("cannot sync", temp, error);
        ::unlink(temp.c_str());
        return false;
    }
    if (crash_at(ReplaceStep::kRename)) return false;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        SysFail("cannot rename over", target, error);
        ::unlink(temp.c_str());
        return false;
    }
    if (crash_at(ReplaceStep::kSyncFolder)) return false;
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());  // best effort: the new file is already in place
    return true;
}

}  // namespace host::registry
