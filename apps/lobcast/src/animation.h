// The transfer dialog's animation: ten icon frames shown in turn in one
// static control, on a thread of its own, one tick every 200 ms.
#pragma once

#include <windows.h>

constexpr int kAnimationFrames = 10;
constexpr DWORD kAnimationTickMs = 200;

class LcAnimation {
public:
    LcAnimation() = default;
    ~LcAnimation() { Stop(); }
    LcAnimation(const LcAnimation&) = delete;
    LcAnimation& operator=(const LcAnimation&) = delete;

    // Loads "<prefix>0" to "<prefix>9" ("IDI_CARD", "IDI_FX") and starts;
    // FALSE when the thread cannot be made.
    BOOL Start(HINSTANCE instance, const WCHAR* prefix, HWND control);
    // Stops the thread (serving what it sends meanwhile) and frees the icons.
    void Stop();

private:
    static DWORD WINAPI Thread(LPVOID self);
    void Run();

    HWND control_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    HICON frames_[kAnimationFrames] = {};
};

// The order of the frames: 0, then 1 to 9, the last held for two ticks more.
int LcAnimationFrame(unsigned tick);
