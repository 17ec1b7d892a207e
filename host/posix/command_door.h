// The door of a running device: a process that holds a device root for as
// long as a person uses it (the tool's screen) takes the commands later
// invocations on the same root hand to it through a Unix socket in the root,
// instead of their being refused.
//
// The socket lives in "<root>/door/" (mode 0700, this user's), so only this
// user reaches it; both ends check the other's user with SO_PEERCRED. The
// caller passes its standard output and error with the command, so what the
// command prints appears on the caller's terminal, and gets the command's
// exit code back. A caller that goes before its command ends (Ctrl-C) takes
// its output with it: the command runs on, writing nowhere, and the caller's
// terminal or pipe is no longer held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::posix {

// Runs one handed-over command (its words, the command first) and answers
// its exit code; `out` and `err` are the caller's standard output and error.
using DoorHandler = std::function<int(const std::vector<std::string>& args, FILE* out, FILE* err)>;

class CommandDoor {
public:
    CommandDoor() = default;
    CommandDoor(const CommandDoor&) = delete;
    CommandDoor& operator=(const CommandDoor&) = delete;
    ~CommandDoor();

    // Opens the door in `root` (which this process holds) and serves it on
    // a thread of its own, each command on a thread of its own.
    bool Open(const std::filesystem::path& root, DoorHandler handler, std::string* error);
    // Stops taking commands and removes the socket; commands still running go on.
    void Close();
    // Commands running now.
    size_t Running() const;
    // Waits up to `timeout` for running commands to end; whether they did.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    void Serve();
    void Take(int connection);

    std::filesystem::path socket_;
    int directory_ = -1;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    DoorHandler handler_;
    std::thread server_;
    mutable std::mutex lock_;
    std::condition_variable idle_;
    size_t running_ = 0;
};

// Hands a command to the device running on `root`, if one serves a door
// there, and waits for its exit code (its output goes straight to this
// process's standard output and error).
enum class Handed {
    kNoDoor,  // no running device takes commands on that root
    kDone,    // `code` is the command's exit code
    kLost,    // the device ended before answering
};
Handed HandToRunningDevice(const std::filesystem::path& root, const std::vector<std::string>& args, int* code);

}  // namespace host::posix
