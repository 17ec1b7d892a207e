/*
 * Implements the platform's thread and process calls on std::thread, with a ThreadState for each
 * calling thread reached through t_current. StartThread builds that state, inserts a handle to its
 * ThreadObject and runs the body in a detached thread that ends in FinishThread. Other threads get
 * a state on their first platform call, and a thread-local destructor finishes them. The registry
 * maps ids to weak references under its own lock, so it keeps no process or queue alive. Exit
 * flags and codes change under the dispatcher lock, in the same step that wakes the waiters.
 */
#include "core/threads.h"

#include <map>
#include <mutex>
#include <thread>

#include <pkfuncs.h>

#include "core/message_queue.h"
#include "core/sync_objects.h"
#include "core/win_result.h"

namespace host {
namespace {

// Thrown by ExitThread and caught only by the thread trampoline.
struct ThreadExitSignal {
    DWORD code;
};

// Advances by 4 for each thread: 0x100, 0x104, 0x108.
std::atomic<DWORD> g_next_thread_id{0x100};
// Starts at 2 because id 1 belongs to the boot process.
std::atomic<DWORD> g_next_process_id{2};

struct Registry {
    std::mutex lock;
    std::map<DWORD, std::weak_ptr<ProcessObject>> processes;
    std::map<DWORD, std::weak_ptr<MessageQueue>> queues;  // by thread id
};

Registry& Reg() {
    static Registry* registry = new Registry;  // outlives static teardown
    return *registry;
}

}  // namespace

thread_local ThreadState* t_current __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

// Owns the state of a thread the host did not start.
struct AdoptedThread {
    std::unique_ptr<ThreadState> state;
    // Defined further down, after FinishThread, which it calls.
    ~AdoptedThread();
};
thread_local AdoptedThread t_adopted;

// Gives the thread an id, a waitable object and a queue, and makes the queue findable by id. The
// registry lock is taken only for the map insertion, once the objects are built.
std::unique_ptr<ThreadState> NewThreadState(std::shared_ptr<ProcessObject> process) {
    auto state = std::make_unique<ThreadState>();
    state->id = g_next_thread_id.fetch_add(4);
    state->process = std::move(process);
    state->object = std::make_shared<ThreadObject>(state->id);
    state->queue = std::make_shared<MessageQueue>(state->id);
    Registry& r = Reg();
    std::lock_guard<std::mutex> guard(r.lock);
    r.queues[state->id] = state->queue;
    return state;
}

// Ends a thread's life: abandons its mutexes, closes its queue and signals
// its handle.
void FinishThread(ThreadState* state, DWORD code) {
    // The handle is signaled last. Whoever wakes from waiting on the thread then finds its mutexes
    // already abandoned and its queue no longer registered.
    AbandonMutexes(state);
    state->queue->Close();
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> guard(r.lock);
        r.queues.erase(state->id);
    }
    state->object->Exit(code);
}

AdoptedThread::~AdoptedThread() {
    // Empty in threads from StartThread, which set t_current before the body runs and so are not
    // adopted.
    if (state) {
        FinishThread(state.get(), 0);
        // The state is freed right after this destructor, so the pointer must not outlive it.
        if (t_current == state.get()) t_current = nullptr;
    }
}

// Maps the classic range onto the top of the 0 to 255 scale: 0 becomes 248 and 7 becomes 255.
int ClassicToCe(int priority) { return 248 + priority; }

std::shared_ptr<ThreadObject> ThreadFromHandle(HANDLE h) {
    // The pseudo handle means whichever thread is calling, so it is resolved before the handle
    // table is searched. Null means that the handle names no thread.
    if (h == GetCurrentThread()) return CurrentThread()->object;
    return LookupHandleAs<ThreadObject>(h);
}

}  // namespace

// ---- ProcessObject / ThreadObject ------------------------------------------

bool ProcessObject::exited() const {
    // Do not call this with the dispatcher lock held: a std::mutex cannot be locked twice by one
    // thread.
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return exited_;
}
DWORD ProcessObject::exit_code() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return exit_code_;
}
void ProcessObject::Exit(DWORD code) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    // The first exit wins: Exit(3) followed by Exit(5) leaves the code at 3 and wakes nobody
    // again.
    if (exited_) return;
    exited_ = true;
    exit_code_ = code;
    WakeWaiters();
}

bool ThreadObject::exited() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return exited_;
}
DWORD ThreadObject::exit_code() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return exit_code_;
}
void ThreadObject::Exit(DWORD code) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    // Flag, code and wake-up share one hold of the lock, so a woken waiter never reads
    // STILL_ACTIVE from an ended thread.
    if (exited_) return;
    exited_ = true;
    exit_code_ = code;
    WakeWaiters();
}

// ---- Thread and process registry -------------------------------------------

ThreadState* AdoptCurrentThread() {
    if (t_current == nullptr) {
        // t_adopted owns the state and t_current only points to it. BootProcess returns before
        // NewThreadState takes the registry lock, which both of them need.
        t_adopted.state = NewThreadState(BootProcess());
        t_current = t_adopted.state.get();
    }
    return t_current;
}

std::shared_ptr<ProcessObject> BootProcess() {
    // The static initialiser runs once even if several threads arrive together. The pointer is
    // never freed, so the weak registry entry for id 1 cannot expire.
    static std::shared_ptr<ProcessObject>* boot = [] {
        auto* p = new std::shared_ptr<ProcessObject>(std::make_shared<ProcessObject>(1, u"nk.exe"));
        Registry& r = Reg();
        std::lock_guard<std::mutex> guard(r.lock);
        r.processes[1] = *p;
        return p;
    }();
    return *boot;
}

std::shared_ptr<ProcessObject> CreateProcessObject(std::u16string name) {
    auto process = std::make_shared<ProcessObject>(g_next_process_id.fetch_add(1), std::move(name));
    Registry& r = Reg();
    std::lock_guard<std::mutex> guard(r.lock);
    // The registry holds only a weak reference, so the process can be found just as long as the
    // caller, a thread or another owner keeps it alive.
    r.processes[process->id()] = process;
    return process;
}

std::shared_ptr<ProcessObject> FindProcess(DWORD id) {
    // Answered directly because the boot process is created on demand and may not be registered
    // yet.
    if (id == 1) return BootProcess();
    Registry& r = Reg();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.processes.find(id);
    if (it == r.processes.end()) return nullptr;
    auto process = it->second.lock();
    // Expired entries are dropped when someone looks them up; nothing else removes them.
    if (!process) r.processes.erase(it);
    return process;
}

std::shared_ptr<MessageQueue> FindThreadQueue(DWORD thread_id) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.queues.find(thread_id);
    return it == r.queues.end() ? nullptr : it->second.lock();
}

HANDLE StartThread(std::shared_ptr<ProcessObject> process, std::function<DWORD()> body, DWORD flags, DWORD* thread_id) {
    // Shared between this function and the new thread, so the state lives until both are done with
    // it.
    std::shared_ptr<ThreadState> state = NewThreadState(std::move(process));
    if (flags & CREATE_SUSPENDED) state->object->suspend_count = 1;
    // Handle, suspend count and thread id are all in place before the thread starts, so even a
    // body that ends at once leaves the caller a valid handle.
    HANDLE handle = InsertHandle(state->object);
    if (handle == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
    if (thread_id) *thread_id = state->id;
    try {
        std::thread([state, body = std::move(body)]() mutable {
            // Must come before the body runs: its first platform call would otherwise adopt the
            // thread into the boot process.
            t_current = state.get();
            if (state->object->suspend_count.load() > 0) {
                // ResumeThread lowers the count under this same lock, so its notification cannot
                // slip between the check and the sleep. The lock is released at the end of this
                // block, before the body can need it.
                std::unique_lock<std::mutex> lock(Dispatcher::Lock());
                state->object->resume_cv.wait(lock, [&] { return state->object->suspend_count.load() == 0; });
            }
            DWORD code = 0;
            // Only the exit signal is caught; another exception leaving the body would end the
            // whole program.
            try {
                code = body();
            } catch (const ThreadExitSignal& exit) {
                code = exit.code;
            }
            FinishThread(state.get(), code);
            // Cleared only after FinishThread, and before the closure drops its reference to the
            // state.
            t_current = nullptr;
        }).detach();
    } catch (const std::system_error&) {
        // The system could not start a thread, so the handle inserted above is taken back and the
        // caller gets NULL.
        RemoveHandle(handle);
        return Fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
    }
    return handle;
}

}  // namespace host

using host::CurrentThread;

// ---- Platform API ----------------------------------------------------------

DWORD GetLastError() { return CurrentThread()->last_error; }
void SetLastError(DWORD dwErrCode) { CurrentThread()->last_error = dwErrCode; }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (lpStartAddress == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    // A thread started inside a driver entry point belongs to the device
    // manager's process, as on the device.
    std::shared_ptr<host::ProcessObject> process = CurrentThread()->process;
    if (!CurrentThread()->entered_processes.empty()) {
        // The innermost entered process is used if it is still alive; otherwise the thread's own
        // process stays in effect.
        if (auto entered = host::FindProcess(CurrentThread()->entered_processes.back())) process = entered;
    }
    return host::StartThread(
        process, [=]() { return lpStartAddress(lpParameter); }, dwCreationFlags, lpThreadId);
}

DWORD ResumeThread(HANDLE hThread) {
    auto thread = host::ThreadFromHandle(hThread);
    if (!thread) return host::Fail(ERROR_INVALID_HANDLE, DWORD{0xFFFFFFFF});
    std::lock_guard<std::mutex> guard(host::Dispatcher::Lock());
    // Returns the count before the call. A count of 1 drops to 0 and opens the start gate; a count
    // of 0 stays 0, so resuming a running thread changes nothing.
    int previous = thread->suspend_count.load();
    if (previous > 0) {
        thread->suspend_count = previous - 1;
        if (previous == 1) thread->resume_cv.notify_all();
    }
    return static_cast<DWORD>(previous);
}

void ExitThread(DWORD dwExitCode) {
    CurrentThread()->exit_code = dwExitCode;
    // Unwinds the stack, so destructors such as that of ScopedProcessEntry run on the way. Call it
    // only in threads begun by StartThread, and let no catch-all handler in the body swallow it.
    throw host::ThreadExitSignal{dwExitCode};
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto thread = host::ThreadFromHandle(hThread);
    // The handle is checked before the pointer, so a call with both wrong reports
    // ERROR_INVALID_HANDLE.
    if (!thread) return host::Fail(ERROR_INVALID_HANDLE);
    if (lpExitCode == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    *lpExitCode = thread->exit_code();
    return TRUE;
}

DWORD GetCurrentThreadId() { return CurrentThread()->id; }
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

DWORD GetCurrentProcessId() {
    host::ThreadState* self = CurrentThread();
    if (!self->entered_processes.empty()) return self->entered_processes.back();
    return self->process->id();
}
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

// Process handles from GetOwnerProcess and GetCallerProcess are the process
// ids themselves, as on Windows CE.
HANDLE GetOwnerProcess() { return UlongToHandle(CurrentThread()->process->id()); }
HANDLE GetCallerProcess() {
    host::ThreadState* self = CurrentThread();
    size_t n = self->entered_processes.size();
    // With entered processes 5 and then 9, the caller is 5. With one entry or none, it is the
    // thread's own process.
    if (n >= 2) return UlongToHandle(self->entered_processes[n - 2]);
    return UlongToHandle(self->process->id());
}
DWORD GetProcessIdFromHandle(HANDLE hProcess) {
    if (hProcess == GetCurrentProcess()) return GetCurrentProcessId();
    // Real handles are tried before plain ids. A value that names no process handle is returned
    // unchanged, so this function reports no failure.
    if (auto process = host::LookupHandleAs<host::ProcessObject>(hProcess)) return process->id();
    return HandleToUlong(hProcess);
}

HANDLE OpenProcess(DWORD, BOOL, DWORD IDProcess) {
    auto process = host::FindProcess(IDProcess);
    if (!process) return host::Fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    HANDLE h = host::InsertHandle(process);
    if (h == nullptr) return host::Fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
    return h;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    std::shared_ptr<host::ProcessObject> process;
    if (hProcess == GetCurrentProcess()) {
        // The thread's own process is used here, even while it runs inside an entered one.
        process = CurrentThread()->process;
    } else {
        process = host::LookupHandleAs<host::ProcessObject>(hProcess);
    }
    if (!process) return host::Fail(ERROR_INVALID_HANDLE);
    if (lpExitCode == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    *lpExitCode = process->exit_code();
    return TRUE;
}

// Threads cannot be killed safely; the host never pretends to.
BOOL TerminateProcess(HANDLE, DWORD) { return host::Fail(ERROR_NOT_SUPPORTED); }

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
    // Lower numbers mean higher priority, so THREAD_PRIORITY_TIME_CRITICAL is the lower bound.
    if (nPriority < THREAD_PRIORITY_TIME_CRITICAL || nPriority > THREAD_PRIORITY_IDLE)
        return host::Fail(ERROR_INVALID_PARAMETER);
    return CeSetThreadPriority(hThread, host::ClassicToCe(nPriority));
}

int GetThreadPriority(HANDLE hThread) {
    int ce = CeGetThreadPriority(hThread);
    // Passed on before the subtraction, which would turn the error marker into an ordinary number.
    if (ce == THREAD_PRIORITY_ERROR_RETURN) return ce;
    // Values under 248 have no classic equivalent and read as the highest one: 249 gives 1, while
    // 100 gives THREAD_PRIORITY_TIME_CRITICAL.
    return ce >= 248 ? ce - 248 : THREAD_PRIORITY_TIME_CRITICAL;
}

// Priorities are recorded only: the host schedules threads as Linux does.
BOOL CeSetThreadPriority(HANDLE hThread, int nPriority) {
    auto thread = host::ThreadFromHandle(hThread);
    if (!thread) return host::Fail(ERROR_INVALID_HANDLE);
    if (nPriority < 0 || nPriority > 255) return host::Fail(ERROR_INVALID_PARAMETER);
    // The field is atomic, so no lock is needed.
    thread->priority = nPriority;
    return TRUE;
}

int CeGetThreadPriority(HANDLE hThread) {
    auto thread = host::ThreadFromHandle(hThread);
    if (!thread) return host::Fail(ERROR_INVALID_HANDLE, int{THREAD_PRIORITY_ERROR_RETURN});
    return thread->priority;
}

BOOL CeSetThreadQuantum(HANDLE hThread, DWORD) {
    // The quantum is ignored and only the handle is checked.
    if (!host::ThreadFromHandle(hThread)) return host::Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}
