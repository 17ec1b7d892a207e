#include "card_animation.h"

#include "pitchbox_ids.h"
#include "send_state.h"

namespace pitchbox {
namespace {

constexpr int kFrames = 10;
constexpr DWORD kTickMs = 200;
// Frame 0 shows once; then frames 1 to 9, the last held for two ticks more.
constexpr int kHoldTicks = 2;

struct Animation {
    HWND dialog = nullptr;
    HICON first = nullptr;  // frame 0, shown by the dialog's own thread at the start
    HANDLE stop = nullptr;  // set: the thread frees its frames and ends
    HANDLE thread = nullptr;
};

Animation g_animation;

// Shows one frame. Posted, so the thread never waits for the dialog's
// thread (which waits for this one when the dialog closes).
void ShowFrame(HWND control, HICON icon) {
    PostMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    InvalidateRect(control, nullptr, FALSE);
}

// Waits for the next tick (200 ms after the previous one); FALSE when told to stop.
BOOL NextTick(HANDLE stop, DWORD* tick) {
    const DWORD elapsed = GetTickCount() - *tick;
    const DWORD wait = elapsed < kTickMs ? kTickMs - elapsed : 0;
    if (WaitForSingleObject(stop, wait) != WAIT_TIMEOUT) return FALSE;
    *tick += kTickMs;
    return TRUE;
}

DWORD WINAPI CardAnimationThread(LPVOID parameter) {
    const Animation* animation = static_cast<const Animation*>(parameter);
    HWND control = GetDlgItem(animation->dialog, IDC_SEND_ANIMATION);
    HICON frames[kFrames] = {};
    for (int i = 0; i < kFrames; ++i) {
        WCHAR name[16];
        wsprintfW(name, TEXT("IDI_CARD%d"), i);
        frames[i] = LoadIconW(State().instance, name);
    }
    DWORD tick = GetTickCount();
    for (int frame = 1, hold = 0; NextTick(animation->stop, &tick);) {
        if (hold > 0) {
            --hold;
            continue;
        }
        ShowFrame(control, frames[frame]);
        if (frame == kFrames - 1) {
            hold = kHoldTicks;
            frame = 0;
        } else {
            ++frame;
        }
    }
    for (HICON icon : frames)
        if (icon != nullptr) DestroyIcon(icon);
    return 0;
}

}  // namespace

void StartCardAnimation(HWND dialog) {
    StopCardAnimation();
    g_animation.dialog = dialog;
    // The first frame shows at once: a posted one would be lost when a quick
    // send ends the dialog before its queue is read.
    g_animation.first = LoadIconW(State().instance, TEXT("IDI_CARD0"));
    if (g_animation.first != nullptr)
        SendDlgItemMessageW(dialog, IDC_SEND_ANIMATION, STM_SETIMAGE, IMAGE_ICON,
                            reinterpret_cast<LPARAM>(g_animation.first));
    g_animation.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_animation.stop != nullptr)
        g_animation.thread = CreateThread(nullptr, 0, CardAnimationThread, &g_animation, 0, nullptr);
    if (g_animation.thread == nullptr) MessageBeep(MB_ICONHAND);
}

void StopCardAnimation() {
    if (g_animation.thread != nullptr) {
        SetEvent(g_animation.stop);
        // The thread never waits for the dialog's thread, so it answers the
        // stop at once; its frames and the stop event are freed only after it.
        WaitForSingleObject(g_animation.thread, INFINITE);
        CloseHandle(g_animation.thread);
        g_animation.thread = nullptr;
    }
    if (g_animation.stop != nullptr) CloseHandle(g_animation.stop);
    g_animation.stop = nullptr;
    if (g_animation.first != nullptr) DestroyIcon(g_animation.first);
    g_animation.first = nullptr;
    g_animation.dialog = nullptr;
}

}  // namespace pitchbox
