/*
 * Drives windows and message queues from code rather than from a user. The pump functions empty
 * the calling thread's own queue, while UiThread owns a second thread with its own message loop
 * and hands it work as sent messages. MessageBoxScript and MessageLog install callbacks in the
 * host and collect what passes under a mutex, since the callbacks run on whichever thread makes
 * the call. The remaining functions search snapshots of the windows and post input, so a posted
 * tap or key has no effect until the target thread pumps.
 */
#include "host_testing/window_driver.h"

#include "host_testing/device.h"

#include <thread>

#include "core/message_queue.h"
#include "core/threads.h"
#include "window/dialog_hooks.h"
#include "window/input_hooks.h"
#include "window/window_hooks.h"

namespace host_testing {
namespace {

// Handles at most one posted message without blocking. False means either an empty queue or a quit
// message.
bool DispatchOne() {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        // Not ours to swallow: the thread's own loop must see it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        // Reported like an empty queue, so the pump can stop instead of fetching the reposted quit
        // again.
        return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

bool SameText(std::u16string_view a, const std::u16string& b) {
    // The view need not end in a terminator, which _wcsicmp requires, so it is copied into a
    // string first.
    return _wcsicmp(std::u16string(a).c_str(), b.c_str()) == 0;
}

}  // namespace

// Alternates between sent and posted messages until neither is left. The limit is tested once per
// round, so a batch of sends can carry the count past max_messages.
int PumpUntilIdle(int max_messages) {
    int count = 0;
    while (count < max_messages) {
        count += host::ServiceSentMessages();
        if (!DispatchOne()) {
            // Sends may have arrived while the last message ran.
            if (host::ServiceSentMessages() == 0) break;
            // The sends just served may have posted new messages, so the queue is read again
            // before it counts as idle.
            continue;
        }
        ++count;
    }
    return count;
}

// Pumps before testing the condition and tests it before the deadline, so even a zero timeout
// gives one full pump and one check.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        PumpUntilIdle();
        if (condition()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Wake on new input, or after a short real-time slice for conditions
        // that change without any message (another thread's state).
        DWORD slice = static_cast<DWORD>(
            std::min<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count(), 5));
        // With 12 ms left this sleeps 5 ms. With 0.4 ms left the cast truncates to 0, and 1 ms is
        // slept so that the loop does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(slice == 0 ? 1 : slice));
    }
}

// ---- UiThread ------------------------------------------------------------------

UiThread::UiThread(std::u16string process_name) {
    auto process = host::CreateProcessObject(std::move(process_name));
    process_id_ = process->id();
    process_ = process;
    // Manual-reset and initially unset. The lambda copies the handle, so it must stay open until
    // the new thread has signalled it.
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = host::StartThread(
        process,
        [started]() -> DWORD {
            MSG msg;
            // Peeking makes the system create this thread's message queue. It has to exist before
            // the constructor returns, because Run, Start and the destructor's quit message all
            // address the thread through its queue.
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            SetEvent(started);
            BOOL r;
            // GetMessageW returns 0 for WM_QUIT and -1 on an error; comparing with 0 ends the loop
            // for both.
            while ((r = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            return static_cast<DWORD>(msg.wParam);
        },
        0, &thread_id_);
    WaitForSingleObject(started, INFINITE);
    CloseHandle(started);
}

UiThread::~UiThread() {
    if (thread_ == nullptr) return;
    // The quit ends the thread's GetMessageW loop. The thread is then waited for before its handle
    // is closed, and the process object exits last, when no code of the thread runs any more.
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    static_cast<host::ProcessObject*>(process_.get())->Exit(0);
}

void UiThread::Run(const std::function<void()>& work) {
    auto queue = host::FindThreadQueue(thread_id_);
    if (!queue) return;
    // The lambda borrows work by reference, so this frame must stay alive until the message has
    // run. Start does not wait and therefore moves the work into its message.
    auto message = std::make_shared<host::SentMessage>([&work]() -> LRESULT {
        work();
        return 0;
    });
    host::SendAndWait(*queue, message);
}

void UiThread::Start(std::function<void()> work) {
    auto queue = host::FindThreadQueue(thread_id_);
    if (!queue) return;
    queue->Send(std::make_shared<host::SentMessage>([work = std::move(work)]() -> LRESULT {
        work();
        return 0;
    }));
}

void UiThread::WaitIdle() {
    // The pump runs on the UI thread itself, as the work of a sent message, because a thread can
    // only empty its own queue.
    Run([] { PumpUntilIdle(); });
}

// ---- MessageBoxScript ----------------------------------------------------------

MessageBoxScript::MessageBoxScript() {
    // Runs on the thread that opens the box. Scripted answers are used up in the order they were
    // added; once they run out, the default for the box type is given. The callback holds this, so
    // the destructor has to remove it.
    host::SetMessageBoxHandler([this](HWND owner, std::u16string text, std::u16string caption, UINT type) {
        std::lock_guard<std::mutex> guard(lock_);
        RecordedBox box{owner, std::move(text), std::move(caption), type, GetCurrentThreadId(), 0};
        if (!answers_.empty()) {
            box.answer = answers_.front();
            answers_.pop_front();
        } else {
            box.answer = host::DefaultMessageBoxAnswer(type);
        }
        boxes_.push_back(box);
        return box.answer;
    });
    host::SetMessageBeepHandler([this](UINT type) {
        std::lock_guard<std::mutex> guard(lock_);
        beeps_.push_back(type);
    });
}

MessageBoxScript::~MessageBoxScript() {
    host::SetMessageBoxHandler(nullptr);
    host::SetMessageBeepHandler(nullptr);
}

void MessageBoxScript::Answer(int id) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(id);
}

std::vector<RecordedBox> MessageBoxScript::boxes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return boxes_;
}

std::vector<UINT> MessageBoxScript::beeps() const {
    std::lock_guard<std::mutex> guard(lock_);
    return beeps_;
}

size_t MessageBoxScript::unused_answers() const {
    std::lock_guard<std::mutex> guard(lock_);
    return answers_.size();
}

bool MessageBoxScript::WaitForBoxes(size_t count, std::chrono::milliseconds timeout) const {
    // Takes no lock here: boxes() locks for each check, and std::mutex is not recursive.
    return WaitUntil([&] { return boxes().size() >= count; }, timeout);
}

// ---- MessageLog ------------------------------------------------------------------

MessageLog::MessageLog() {
    host::SetWindowCallObserver([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.push_back(Entry{hwnd, message, wParam, lParam});
    });
}

MessageLog::~MessageLog() { host::SetWindowCallObserver(nullptr); }

std::vector<MessageLog::Entry> MessageLog::entries() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_;
}

std::vector<UINT> MessageLog::Messages(HWND hwnd) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<UINT> out;
    for (const Entry& e : entries_) {
        // A null hwnd selects the messages of every window, in the order they were recorded.
        if (hwnd == nullptr || e.hwnd == hwnd) out.push_back(e.message);
    }
    return out;
}

std::vector<std::pair<HWND, UINT>> MessageLog::Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::pair<HWND, UINT>> out;
    for (const Entry& e : entries_) out.emplace_back(e.hwnd, e.message);
    return out;
}

void MessageLog::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
}

// ---- Finding windows ---------------------------------------------------------------

std::u16string WindowText(HWND hwnd) {
    host::WindowSnapshot s;
    return host::SnapshotWindow(hwnd, &s) ? s.text : std::u16string();
}

// Returns the first match in snapshot order. An empty class name or text matches anything, and a
// null parent searches the children of all windows; top-level windows are never returned.
HWND FindDescendant(HWND parent, std::u16string_view class_name, std::u16string_view text) {
    for (const host::WindowSnapshot& s : host::SnapshotWindows()) {
        if (s.hwnd == parent || s.parent == nullptr) continue;
        // IsChild also accepts grandchildren and deeper, so the search is not limited to direct
        // children.
        if (parent != nullptr && !IsChild(parent, s.hwnd)) continue;
        if (!class_name.empty() && !SameText(class_name, s.class_name)) continue;
        if (!text.empty() && !SameText(text, s.text)) continue;
        return s.hwnd;
    }
    return nullptr;
}

std::vector<HWND> TopLevelWindowsOf(DWORD process_id) {
    std::vector<HWND> out;
    for (const host::WindowSnapshot& s : host::SnapshotWindows()) {
        if (s.parent == nullptr && s.process_id == process_id) out.push_back(s.hwnd);
    }
    return out;
}

// ---- Input -------------------------------------------------------------------------

void Tap(HWND hwnd, int x, int y) {
    LPARAM at = MAKELPARAM(x, y);
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

// The three actions share pressed_, which carries the pen's state from one delivery to the next.
void Stylus::Down(int x, int y) { host::DeliverStylus(host::StylusAction::kDown, POINT{x, y}, &pressed_); }
void Stylus::Move(int x, int y) { host::DeliverStylus(host::StylusAction::kMove, POINT{x, y}, &pressed_); }
void Stylus::Up(int x, int y) { host::DeliverStylus(host::StylusAction::kUp, POINT{x, y}, &pressed_); }

void Stylus::Tap(int x, int y) {
    Down(x, y);
    Up(x, y);
}

// A path A, B, C becomes down at A, moves to B and C, and up at C. A single point gives a plain
// tap.
void Stylus::Drag(const std::vector<POINT>& path) {
    if (path.empty()) return;
    Down(path.front().x, path.front().y);
    for (size_t i = 1; i < path.size(); ++i) Move(path[i].x, path[i].y);
    Up(path.back().x, path.back().y);
}

POINT ScreenPointOf(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

void PressKey(HWND hwnd, UINT vk) {
    if (hwnd == nullptr) hwnd = GetFocus();
    PostMessageW(hwnd, WM_KEYDOWN, vk, 1);
    // Bits 30 and 31 mark a key that was down and is now released; the low word is a repeat count
    // of 1.
    PostMessageW(hwnd, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

void TypeText(HWND hwnd, std::u16string_view text) {
    // One WM_CHAR per 16-bit unit, without key-down or key-up messages. A character outside the
    // basic plane arrives as two messages.
    for (char16_t c : text) PostMessageW(hwnd, WM_CHAR, c, 1);
}

void PostCommand(HWND parent, int id, WORD code) {
    HWND control = GetDlgItem(parent, id);
    // The low word carries the control id and the high word the notification code, with the
    // control's handle in lParam, as a real control notifies its parent.
    PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

KeyHeld::KeyHeld(int vk) : vk_(vk) { host::SetKeyDown(vk, true); }
KeyHeld::~KeyHeld() { host::SetKeyDown(vk_, false); }

}  // namespace host_testing
