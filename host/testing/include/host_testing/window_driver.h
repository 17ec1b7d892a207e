// Test driving of the window system: pumping messages until idle or until a
// condition holds, threads with a message loop in their own simulated
// processes, scripted message boxes, a recorder of window-procedure calls,
// finding windows, and input.
#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace host_testing {

// Runs what waits for the calling thread (sent messages, posted messages,
// WM_PAINT, due timers) until nothing is left, dispatching each message.
// Returns the number dispatched; stops after `max_messages` (a window that
// never validates itself would otherwise paint forever).
int PumpUntilIdle(int max_messages = 100000);

// Pumps the calling thread's messages, waiting for more, until `condition`
// holds or `timeout` of real time passes. Returns whether it held.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A thread running a standard message loop (GetMessage, TranslateMessage,
// DispatchMessage), in a simulated process of its own unless one is given.
// The destructor posts WM_QUIT and waits for the thread to end.
class UiThread {
public:
    explicit UiThread(std::u16string process_name = u"uithread.exe");
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;
    ~UiThread();

    DWORD thread_id() const { return thread_id_; }
    DWORD process_id() const { return process_id_; }

    // Runs `work` on the thread, served from its message loop, and waits
    // for it (serving messages sent to the calling thread meanwhile).
    void Run(const std::function<void()>& work);
    template <typename F>
    auto Call(F f) -> decltype(f()) {
        if constexpr (std::is_void_v<decltype(f())>) {
            Run(f);
        } else {
            decltype(f()) result{};
            Run([&] { result = f(); });
            return result;
        }
    }
    // Starts `work` on the thread without waiting for it (work that waits
    // for the calling thread, such as a send to its windows).
    void Start(std::function<void()> work);
    // Waits until the thread has nothing left to do now.
    void WaitIdle();

private:
    HANDLE thread_ = nullptr;
    DWORD thread_id_ = 0;
    DWORD process_id_ = 0;
    std::shared_ptr<void> process_;
};

// A message box as the system asked for it.
struct RecordedBox {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    DWORD thread_id = 0;
    int answer = 0;
};

// While alive, every MessageBoxW is recorded and answered from the script
// (queued answers in order; the box's default button once they run out), and
// every MessageBeep is recorded. A box left open is recorded with answer 0.
class MessageBoxScript {
public:
    MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;
    ~MessageBoxScript();

    void Answer(int id);
    // The next box stays open (its handler answers 0) for the test to press
    // one of its buttons through the dialog driver.
    void LeaveOpen() { Answer(0); }
    std::vector<RecordedBox> boxes() const;
    std::vector<UINT> beeps() const;
    size_t unused_answers() const;
    // Waits (real time) until `count` boxes have been shown.
    bool WaitForBoxes(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    mutable std::mutex lock_;
    std::deque<int> answers_;
    std::vector<RecordedBox> boxes_;
    std::vector<UINT> beeps_;
};

// While alive, records every call of a window procedure (on any thread), in
// the order the calls begin.
class MessageLog {
public:
    struct Entry {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    ~MessageLog();

    std::vector<Entry> entries() const;
    // The messages `hwnd` received, in order (all windows when null).
    std::vector<UINT> Messages(HWND hwnd = nullptr) const;
    // (window, message) pairs, for checking an order across windows.
    std::vector<std::pair<HWND, UINT>> Calls() const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};

// Finding windows.
// A window's text as stored, read without messages (empty when gone).
std::u16string WindowText(HWND hwnd);
// The first descendant of `parent` (null: of any top-level window) of this
// class (empty: any) and text (empty: any), both compared without case.
HWND FindDescendant(HWND parent, std::u16string_view class_name, std::u16string_view text = {});
// The top-level windows of a simulated process, in Z order.
std::vector<HWND> TopLevelWindowsOf(DWORD process_id);

// Input. Messages are posted, as the input system would queue them.
// A tap at a client point: WM_LBUTTONDOWN then WM_LBUTTONUP.
void Tap(HWND hwnd, int x, int y);
// The stylus on the screen (screen coordinates), routed as the touch panel
// routes it: to the window under the point or the one that captured it, a
// press on a window's own scroll bar as WM_NCLBUTTONDOWN. Messages are
// posted; the windows' threads serve them.
class Stylus {
public:
    void Down(int x, int y);
    void Move(int x, int y);
    void Up(int x, int y);
    // Down and up at one point.
    void Tap(int x, int y);
    // Down at the first point, a move to each of the others, up at the last.
    void Drag(const std::vector<POINT>& path);

private:
    HWND pressed_ = nullptr;
};
// A window's screen point `x`, `y` from its client area's corner (negative
// or beyond the client area: on its frame or bars).
POINT ScreenPointOf(HWND hwnd, int x, int y);
// A key press: WM_KEYDOWN then WM_KEYUP, to `hwnd` (null: the focus window
// of the calling thread). TranslateMessage turns it into WM_CHAR.
void PressKey(HWND hwnd, UINT vk);
// Characters typed into `hwnd`: one WM_CHAR each.
void TypeText(HWND hwnd, std::u16string_view text);
// A control's notification to its parent: WM_COMMAND (id, code, control).
void PostCommand(HWND parent, int id, WORD code = 0);
// Holds a key down (Shift, Ctrl) while alive, as GetKeyState sees it.
class KeyHeld {
public:
    explicit KeyHeld(int vk);
    KeyHeld(const KeyHeld&) = delete;
    KeyHeld& operator=(const KeyHeld&) = delete;
    ~KeyHeld();

private:
    int vk_;
};

}  // namespace host_testing
