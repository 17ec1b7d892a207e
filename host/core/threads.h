// Threads and simulated processes. Every thread that touches the platform
// has a ThreadState: its id, its process, its last error and its message
// queue. Threads the host did not start (a test's main thread, a library's
// own std::thread) are adopted on first use into the boot process.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dispatcher.h"

namespace host {

class MessageQueue;
class MutexObject;

// A simulated device process: an id, a name, and an exit code; signaled
// when it has exited.
class ProcessObject : public Waitable {
public:
    ProcessObject(DWORD id, std::u16string name) : id_(id), name_(std::move(name)) {}
    const char* TypeName() const override { return "process"; }
    bool CanAcquire(const ThreadState*) const override { return exited_; }
    DWORD Acquire(ThreadState*) override { return WAIT_OBJECT_0; }

    DWORD id() const { return id_; }
    const std::u16string& name() const { return name_; }
    bool exited() const;
    DWORD exit_code() const;
    // Marks the process exited (once) and wakes its waiters.
    void Exit(DWORD code);

private:
    const DWORD id_;
    const std::u16string name_;
    bool exited_ = false;  // guarded by the dispatcher lock
    DWORD exit_code_ = STILL_ACTIVE;
};

// A thread's waitable side: signaled when the thread has ended.
class ThreadObject : public Waitable {
public:
    explicit ThreadObject(DWORD id) : id_(id) {}
    const char* TypeName() const override { return "thread"; }
    bool CanAcquire(const ThreadState*) const override { return exited_; }
    DWORD Acquire(ThreadState*) override { return WAIT_OBJECT_0; }

    DWORD id() const { return id_; }
    bool exited() const;
    DWORD exit_code() const;
    void Exit(DWORD code);

    std::atomic<int> priority{THREAD_PRIORITY_NORMAL + 248};  // CE real-time scale
    // Start gate for CREATE_SUSPENDED (waited on under the dispatcher lock).
    std::atomic<int> suspend_count{0};
    std::condition_variable resume_cv;

private:
    const DWORD id_;
    bool exited_ = false;  // guarded by the dispatcher lock
    DWORD exit_code_ = STILL_ACTIVE;
};

struct ThreadState {
    DWORD id = 0;
    std::shared_ptr<ProcessObject> process;
    std::shared_ptr<ThreadObject> object;
    DWORD last_error = 0;
    DWORD exit_code = 0;                  // what the thread ends with (set by ExitThread as it unwinds)
    std::shared_ptr<MessageQueue> queue;  // created with the thread
    // Mutexes this thread owns (abandoned if it ends holding them).
    std::vector<std::weak_ptr<MutexObject>> owned_mutexes;
    // Process ids the thread has entered through driver calls (the device
    // manager pushes its own process while a driver entry point runs).
    std::vector<DWORD> entered_processes;
};

// The calling thread's state, set while the thread runs (initial-exec: the
// host library is loaded with the program, never later, so every platform
// call reaches it without a call into the dynamic linker).
extern thread_local ThreadState* t_current __attribute__((tls_model("initial-exec")));
// Adopts a thread the host did not start, on its first platform call.
ThreadState* AdoptCurrentThread();

// The calling thread's state (adopting the thread on first use).
inline ThreadState* CurrentThread() {
    ThreadState* state = t_current;
    return state != nullptr ? state : AdoptCurrentThread();
}

// The boot process (id 1, "nk.exe"), owner of adopted threads.
std::shared_ptr<ProcessObject> BootProcess();

// Creates a new simulated process with a fresh id.
std::shared_ptr<ProcessObject> CreateProcessObject(std::u16string name);

// Finds a live process by id.
std::shared_ptr<ProcessObject> FindProcess(DWORD id);

// The message queue of a live thread, or null.
std::shared_ptr<MessageQueue> FindThreadQueue(DWORD thread_id);

// Starts a thread in `process` (CreateThread starts in the caller's).
// Returns a new handle to the thread, or NULL with the last error set.
HANDLE StartThread(std::shared_ptr<ProcessObject> process, std::function<DWORD()> body, DWORD flags, DWORD* thread_id);

// While alive, the calling thread runs inside `process_id` (as a driver
// entry point runs inside the device manager's process): GetCurrentProcessId
// answers it, and GetOwnerProcess still answers the thread's own process.
class ScopedProcessEntry {
public:
    explicit ScopedProcessEntry(DWORD process_id) { CurrentThread()->entered_processes.push_back(process_id); }
    ~ScopedProcessEntry() { CurrentThread()->entered_processes.pop_back(); }
    ScopedProcessEntry(const ScopedProcessEntry&) = delete;
    ScopedProcessEntry& operator=(const ScopedProcessEntry&) = delete;
};

}  // namespace host
