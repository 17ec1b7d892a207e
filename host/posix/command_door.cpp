/*
 * Lets one process run commands for others of the same user over a Unix socket, and holds both
 * ends of that exchange. The caller sends a header carrying its output and error descriptors, then
 * each word as a length and its bytes, and reads back a 32-bit exit code. On the serving side one
 * thread accepts connections and reads the requests in turn, then gives each accepted command a
 * detached thread. The count of running commands, guarded by lock_, ties those threads to the
 * object's lifetime.
 */
#include "posix/command_door.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace host::posix {
namespace {

constexpr char kFolder[] = "door";
constexpr char kSocket[] = "commands";
// In little-endian memory the bytes are 48 48 44 31, which spell the text. A message that starts
// otherwise is refused before its words are read.
constexpr uint32_t kMagic = 0x31444848;  // "HHD1"
// These limits bound what a caller can make the device allocate: at most 64 words of 4096 bytes,
// 256 KiB in all.
constexpr uint32_t kMostWords = 64;
constexpr uint32_t kLongestWord = 4096;
constexpr size_t kMostRunning = 16;
// The exit code sent for a refused command. The caller cannot tell it from a command that itself
// ended with 1.
constexpr int32_t kFailed = 1;

struct Header {
    uint32_t magic;
    uint32_t words;
};
// The struct is sent as raw bytes in the machine's own byte order, which works as both ends run on
// one machine; padding would change the format.
static_assert(sizeof(Header) == 8);

// A path to `name` in the folder open as `directory`, short enough for a
// socket address however deep the root lies.
std::string InFolder(int directory, const char* name) {
    return "/proc/self/fd/" + std::to_string(directory) + "/" + name;
}

// For descriptor 7 the path is "/proc/self/fd/7/commands", 24 characters and a terminating null.
// It means something only in this process and while `directory` is open.
bool Address(int directory, sockaddr_un* address) {
    std::string path = InFolder(directory, kSocket);
    if (path.size() >= sizeof address->sun_path) return false;
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Whether the other end of a connected socket runs as this user.
bool SameUser(int socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

// The folder "<root>/door", this user's alone, opened without following links.
int OpenFolder(const std::filesystem::path& root, bool create, std::string* error) {
    std::string path = (root / kFolder).string();
    // A folder left from an earlier run is fine; the checks on the opened descriptor below decide
    // whether it can be used.
    if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = std::string("cannot make ") + path + ": " + std::strerror(errno);
        return -1;
    }
    int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // The checks look at the opened folder, not at the path again, so a folder swapped in under
    // the same name afterwards has no effect. The chmod goes through /proc because fchmod does not
    // accept an O_PATH descriptor; it also narrows a folder that already existed with a wider
    // mode.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (create && chmod(InFolder(fd, ".").c_str(), 0700) != 0)) {
        if (fd >= 0) close(fd);
        *error = path + " is not a folder of this user's";
        return -1;
    }
    return fd;
}

// A stream socket may deliver less than asked, so this reads on until `size` bytes are in. End of
// file, an error or a receive timeout gives false, with the buffer perhaps partly filled.
bool ReadAll(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; a plain write would raise
        // SIGPIPE and could end the process.
        ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The header with the caller's output and error descriptors.
bool ReceiveHeader(int connection, Header* header, int fds[2]) {
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
    iovec io{header, sizeof *header};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Received descriptors are open in this process as soon as recvmsg returns. MSG_CMSG_CLOEXEC
    // marks them in the same step, so a program started by another thread cannot inherit them.
    ssize_t n = recvmsg(connection, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    bool passed = c != nullptr && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
                  c->cmsg_len == CMSG_LEN(2 * sizeof(int));
    if (passed) std::memcpy(fds, CMSG_DATA(c), 2 * sizeof(int));
    if (n == static_cast<ssize_t>(sizeof *header) && passed && !(message.msg_flags & MSG_CTRUNC)) return true;
    // The header was short or the control data cut off, but the descriptors are already ours and
    // would leak if not closed here.
    if (passed) {
        close(fds[0]);
        close(fds[1]);
    }
    return false;
}

// The word "ls" arrives as the 32-bit number 2 and then two bytes. Each length is checked before
// its string is allocated. On false, `words` may hold the words read so far.
bool ReceiveWords(int connection, uint32_t count, std::vector<std::string>* words) {
    if (count == 0 || count > kMostWords) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!ReadAll(connection, &length, sizeof length) || length > kLongestWord) return false;
        std::string word(length, '\0');
        if (!ReadAll(connection, word.data(), length)) return false;
        words->push_back(std::move(word));
    }
    return true;
}

// Watches a caller while its command runs: when the caller goes (stopped
// with Ctrl-C, killed), the command's output descriptors are pointed at
// /dev/null in place, so the caller's terminal or pipe is let go at once
// (a reader of the pipe sees its end) while the command runs on.
class CallerWatch {
public:
    CallerWatch(int connection, std::vector<int> outputs) : outputs_(std::move(outputs)) {
        // Without the pipe the watch could not be told to finish, so no thread starts and the
        // command simply runs unwatched.
        if (pipe2(done_, O_CLOEXEC) != 0) return;
        thread_ = std::thread([this, connection] { Watch(connection); });
    }
    CallerWatch(const CallerWatch&) = delete;
    CallerWatch& operator=(const CallerWatch&) = delete;
    // The byte wakes the poll in Watch, and the join comes before the pipe is closed, so the
    // thread does not poll a closed or reused descriptor.
    ~CallerWatch() {
        if (thread_.joinable()) {
            char done = 1;
            (void)!write(done_[1], &done, 1);
            thread_.join();
        }
        for (int fd : done_)
            if (fd >= 0) close(fd);
    }

private:
    void Watch(int connection) {
        // The caller sends nothing after its words: any sign on the
        // connection is its end.
        pollfd fds[2] = {{connection, POLLRDHUP, 0}, {done_[0], POLLIN, 0}};
        while (poll(fds, 2, -1) < 0)
            if (errno != EINTR) return;
        // A finished command takes precedence over a departed caller: the outputs are then left
        // alone.
        if (fds[1].revents != 0 || fds[0].revents == 0) return;
        int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nothing < 0) return;
        // dup2 keeps the descriptor numbers, so the FILE objects the command is using go on
        // working and just write elsewhere.
        for (int fd : outputs_) dup2(nothing, fd);
        close(nothing);
    }

    std::vector<int> outputs_;
    int done_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace

CommandDoor::~CommandDoor() {
    // The order matters: Close ends the accepting, so the count can only fall, and the wait then
    // lets the detached threads finish, as they still use handler_ and lock_ of this object.
    Close();
    WaitIdle(std::chrono::hours(24));
}

// On failure, whatever was opened stays in the members, and Close or the destructor releases it.
bool CommandDoor::Open(const std::filesystem::path& root, DoorHandler handler, std::string* error) {
    directory_ = OpenFolder(root, true, error);
    if (directory_ < 0) return false;
    sockaddr_un address{};
    if (!Address(directory_, &address)) {
        *error = "the door's address is too long";
        return false;
    }
    unlink(address.sun_path);  // one left by a device that ended without closing it
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind creates the socket file, and its mode is narrowed before listen; until listen,
    // connections are refused, so none gets in under the wider mode.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(address.sun_path, 0600) != 0 || listen(listener_, 8) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
        *error = std::string("cannot open the door in ") + root.string() + ": " + std::strerror(errno);
        return false;
    }
    // The real path is kept for Close, since the address used for bind depends on the number of
    // directory_.
    socket_ = root / kFolder / kSocket;
    handler_ = std::move(handler);
    // Started last, because Serve reads listener_, stop_ and handler_ without a lock.
    server_ = std::thread([this] { Serve(); });
    return true;
}

// May be called again: a joined thread, an empty socket_ and descriptors of -1 are all skipped.
// The thread is joined before the descriptors it polls are closed.
void CommandDoor::Close() {
    if (server_.joinable()) {
        char stop = 1;
        (void)!write(stop_[1], &stop, 1);
        server_.join();
    }
    if (!socket_.empty()) unlink(socket_.c_str());
    socket_.clear();
    for (int* fd : {&listener_, &directory_, &stop_[0], &stop_[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

size_t CommandDoor::Running() const {
    std::lock_guard<std::mutex> guard(lock_);
    return running_;
}

bool CommandDoor::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock_);
    return idle_.wait_for(guard, timeout, [this] { return running_ == 0; });
}

void CommandDoor::Serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop pipe is looked at first, so a connection waiting at the same moment is not
        // taken.
        if (fds[1].revents) return;
        int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Take(connection);
    }
}

void CommandDoor::Take(int connection) {
    // A caller that sends nothing must not hold the door.
    timeval patience{5, 0};
    // The limit applies to each receive, and a timeout makes the reading fail. It matters because
    // the request is read on the serving thread, where other callers wait meanwhile.
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    Header header{};
    int fds[2] = {-1, -1};
    std::vector<std::string> words;
    if (!SameUser(connection) || !ReceiveHeader(connection, &header, fds)) {
        close(connection);
        return;
    }
    // From here a FILE owns its descriptor, so it is closed with fclose; the plain close below is
    // for one whose fdopen failed.
    FILE* out = fdopen(fds[0], "w");
    FILE* err = fdopen(fds[1], "w");
    bool ok = out && err && header.magic == kMagic && ReceiveWords(connection, header.words, &words);
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (ok && running_ >= kMostRunning) {
            std::fprintf(err, "handheld: the running device has %zu commands running; try again later\n", running_);
            ok = false;
        }
        // Counted under the same lock as the limit check and before the thread starts, so WaitIdle
        // cannot see zero while a command is about to begin.
        if (ok) ++running_;
    }
    if (!ok) {
        int32_t failed = kFailed;
        WriteAll(connection, &failed, sizeof failed);
        out ? std::fclose(out) : close(fds[0]);
        err ? std::fclose(err) : close(fds[1]);
        close(connection);
        return;
    }
    std::thread([this, connection, out, err, words = std::move(words)] {
        int32_t code;
        {
            // The inner block ends the watch before the files are closed. Otherwise its dup2 could
            // hit a descriptor number already reused for something else.
            CallerWatch watch(connection, {fileno(out), fileno(err)});
            code = handler_(words, out, err);
        }
        // Closing flushes the output, so all of it is written before the caller gets the exit code
        // and goes on.
        std::fclose(out);
        std::fclose(err);
        WriteAll(connection, &code, sizeof code);
        close(connection);
        // The count falls last, after the handler is done. Notifying under the lock keeps
        // WaitIdle, and so the destructor, from going on before notify_all has been called.
        std::lock_guard<std::mutex> guard(lock_);
        if (--running_ == 0) idle_.notify_all();
    }).detach();
}

Handed HandToRunningDevice(const std::filesystem::path& root, const std::vector<std::string>& args, int* code) {
    std::string error;
    struct stat st {};
    // Leaves early when there is no socket, and lstat does not take a symbolic link for one.
    if (lstat((root / kFolder / kSocket).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return Handed::kNoDoor;
    int directory = OpenFolder(root, false, &error);
    if (directory < 0) return Handed::kNoDoor;
    sockaddr_un address{};
    int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool connected = Address(directory, &address) && connection >= 0 &&
                     connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     SameUser(connection);
    // The folder was needed only for the path used by connect; the connection does not depend on
    // it.
    close(directory);
    if (!connected) {
        if (connection >= 0) close(connection);
        return Handed::kNoDoor;  // no device behind the door (it ended): the caller claims the root itself
    }
    // Text this process has already buffered must come out before the command writes to the same
    // descriptors.
    std::fflush(stdout);
    std::fflush(stderr);
    Header header{kMagic, static_cast<uint32_t>(args.size())};
    int fds[2] = {STDOUT_FILENO, STDERR_FILENO};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    iovec io{&header, sizeof header};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    // The descriptors travel with the header in one message, which is where ReceiveHeader looks
    // for them.
    bool sent = sendmsg(connection, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof header);
    for (const std::string& word : args) {
        uint32_t length = static_cast<uint32_t>(word.size());
        sent = sent && WriteAll(connection, &length, sizeof length) && WriteAll(connection, word.data(), length);
    }
    int32_t answer = 0;
    // Waits as long as the command runs. If the connection ends first, the result is kLost and
    // `code` gets no meaningful exit code, so look at the result first.
    bool answered = sent && ReadAll(connection, &answer, sizeof answer);
    close(connection);
    *code = answer;
    return answered ? Handed::kDone : Handed::kLost;
}

}  // namespace host::posix
