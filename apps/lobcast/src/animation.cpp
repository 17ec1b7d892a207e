/*
 * Cycles icons through a static control from a worker thread. Start loads the frames and then
 * creates the thread, Run sends one frame per tick until the stop event is set, and Stop waits for
 * the thread before it releases anything the thread uses. No lock guards the fields Run reads, so
 * they change only while no thread runs.
 */
#include "animation.h"

namespace {

// 0 1 2 ... 9 9 9: ten frames, the last held for two more ticks.
constexpr unsigned kCycleTicks = kAnimationFrames + 2;

}  // namespace

int LcAnimationFrame(unsigned tick) {
    // Ticks 0 to 9 give their own frame, 10 and 11 give frame 9, and 12 starts again at 0.
    const unsigned at = tick % kCycleTicks;
    return at < kAnimationFrames ? static_cast<int>(at) : kAnimationFrames - 1;
}

BOOL LcAnimation::Start(HINSTANCE instance, const WCHAR* prefix, HWND control) {
    Stop();
    control_ = control;
    for (int n = 0; n < kAnimationFrames; ++n) {
        WCHAR name[32];
        wsprintfW(name, u"%s%d", prefix, n);
        frames_[n] = LoadIconW(instance, name);
    }
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = stop_ != nullptr ? CreateThread(nullptr, 0, Thread, this, 0, nullptr) : nullptr;
    if (thread_ == nullptr) {
        Stop();
        return FALSE;
    }
    return TRUE;
}

void LcAnimation::Stop() {
    if (thread_ != nullptr) {
        SetEvent(stop_);
        // The thread may be sending its last frame to this thread's control.
        while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (stop_ != nullptr) CloseHandle(stop_);
    stop_ = nullptr;
    // The control lets go of its icon before the icons are destroyed; the dialog may already be
    // gone.
    if (control_ != nullptr && IsWindow(control_)) SendMessageW(control_, STM_SETIMAGE, IMAGE_ICON, 0);
    control_ = nullptr;
    for (HICON& frame : frames_) {
        if (frame != nullptr) DestroyIcon(frame);
        frame = nullptr;
    }
}

DWORD WINAPI LcAnimation::Thread(LPVOID self) {
    static_cast<LcAnimation*>(self)->Run();
    return 0;
}

void LcAnimation::Run() {
    for (unsigned tick = 0;; ++tick) {
        SendMessageW(control_, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(frames_[LcAnimationFrame(tick)]));
        if (WaitForSingleObject(stop_, kAnimationTickMs) != WAIT_TIMEOUT) return;
    }
}
