// The two small threads of a search: the animation of the searching (and
// browsing) page's icon, and the countdown of its progress bar.
#include "program_state.h"
#include "search.h"

namespace {

constexpr int kFrames = 12;
constexpr DWORD kFrameMs = 200;
constexpr DWORD kTickMs = 250;
constexpr int kTicksPerSecond = 4;
constexpr int kEventCountdownStop = 2;

// Device milliseconds left of `period` since `since`.
DWORD LeftOf(DWORD period, DWORD since) {
    // Unsigned subtraction stays right when the tick count wraps. A period already used up gives
    // 0, so a late caller waits no time at all: of 200 ms, 50 spent leaves 150 and 260 spent
    // leaves 0.
    DWORD spent = GetTickCount() - since;
    return spent < period ? period - spent : 0;
}

DWORD WINAPI SearchAnimationThread(LPVOID parameter) {
    HWND icon_control = GetDlgItem(static_cast<HWND>(parameter), kIdAnimation);
    HICON icons[kFrames] = {};
    for (int i = 0; i < kFrames; ++i) {
        WCHAR name[16];
        // The resource names count from 1 while the array counts from 0: frame 0 shows IDI_ICON1,
        // frame 11 shows IDI_ICON12.
        wsprintfW(name, u"IDI_ICON%d", i + 1);
        icons[i] = LoadIconW(App().resources, name);
    }
    SearchState& search = Search();
    int frame = 0;
    while (!search.animation_stop) {
        DWORD shown = GetTickCount();
        SendMessageW(icon_control, STM_SETICON, reinterpret_cast<WPARAM>(icons[frame]), 0);
        frame = (frame + 1) % kFrames;
        // The wait is both the frame's pause and the way out: StopSearchAnimation sets the event,
        // so the thread ends at once instead of after the rest of the 200 ms. Time spent in the
        // send above is taken off the pause.
        WaitForSingleObject(search.animation_wake, LeftOf(kFrameMs, shown));
    }
    // The control must let go of its icon before the icons are destroyed.
    SendMessageW(icon_control, STM_SETICON, 0, 0);
    for (HICON icon : icons) {
        if (icon != nullptr) DestroyIcon(icon);
    }
    return 0;
}

DWORD WINAPI CountdownThread(LPVOID parameter) {
    HWND bar = GetDlgItem(static_cast<HWND>(parameter), kIdProgressBar);
    SearchState& search = Search();
    HANDLE stop = App().events[kEventCountdownStop];
    DWORD tick = GetTickCount();
    int ticks = 0;
    while (search.countdown > 0) {
        if (WaitForSingleObject(stop, LeftOf(kTickMs, tick)) == WAIT_OBJECT_0) break;
        // The tick moves on by the nominal 250 ms, not to the current time, so delays do not add
        // up: a wake at 270 ms leaves 230 ms for the next wait.
        tick += kTickMs;
        if (++ticks % kTicksPerSecond != 0) continue;
        int left = --search.countdown;
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(left > 0 ? left : 0), 0);
    }
    return 0;
}

// Starts a thread of the search, or beeps when it cannot.
HANDLE StartSearchThread(LPTHREAD_START_ROUTINE routine, HWND page) {
    HANDLE thread = CreateThread(nullptr, 0, routine, page, 0, nullptr);
    if (thread == nullptr) MessageBeep(MB_ICONHAND);
    return thread;
}

// Waits for a thread's end while taking the messages it sends this thread's
// windows (its progress, rows and icons): a plain wait would hold it in its send.
void Join(HANDLE& thread) {
    if (thread == nullptr) return;
    // A result of WAIT_OBJECT_0 + 1 means a sent message is waiting; the thread's end, or a failed
    // wait, leaves the loop.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // runs the sent ones, leaves the posted
    }
    CloseHandle(thread);
    thread = nullptr;
}

}  // namespace

void StartSearchAnimation(HWND page) {
    SearchState& search = Search();
    // The old thread must be gone before the stop flag is cleared, or it would see the cleared
    // flag and run on beside the new one. Join gives no stop signal, so StopSearchAnimation has to
    // come before a restart.
    Join(search.animation_thread);
    // A manual-reset event, kept from one search to the next: once set it stays set until the
    // reset below.
    if (search.animation_wake == nullptr) search.animation_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (search.animation_wake == nullptr) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    ResetEvent(search.animation_wake);
    search.animation_stop = false;
    search.animation_thread = StartSearchThread(SearchAnimationThread, page);
}

void StopSearchAnimation() {
    SearchState& search = Search();
    // The flag goes first, so that the woken thread finds it set. Nothing waits here; the thread
    // is joined by the next start or by JoinSearchThreads.
    search.animation_stop = true;
    if (search.animation_wake != nullptr) SetEvent(search.animation_wake);
}

void EndSearchAnimation(HWND page) {
    StopSearchAnimation();
    for (int control : {kIdResultsList, kIdResultsText}) ShowWindow(GetDlgItem(page, control), SW_SHOW);
    for (int control : {kIdStatusText, kIdAnimation, kIdProgressBar, kIdProgressText}) {
        ShowWindow(GetDlgItem(page, control), SW_HIDE);
    }
}

void StartCountdown(HWND page, DWORD seconds) {
    SearchState& search = Search();
    Join(search.countdown_thread);
    search.countdown = static_cast<int>(seconds);
    HWND bar = GetDlgItem(page, kIdProgressBar);
    // Range and position are set before the thread starts, so the bar begins full and drops by one
    // each second.
    SendMessageW(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(seconds));
    SendMessageW(bar, PBM_SETPOS, seconds, 0);
    ResetEvent(App().events[kEventCountdownStop]);
    search.countdown_thread = StartSearchThread(CountdownThread, page);
}

void JoinSearchThreads() {
    SearchState& search = Search();
    Join(search.inquiry_thread);
    StopSearchAnimation();
    SetEvent(App().events[kEventCountdownStop]);
    Join(search.animation_thread);
    Join(search.countdown_thread);
    // The handles are closed last, since the animation thread waits on one of them until it ends.
    // Null marks them as gone, and the next start creates a new wake event.
    for (HANDLE* event : {&search.animation_wake, &search.cancel}) {
        if (*event != nullptr) CloseHandle(*event);
        *event = nullptr;
    }
}
