#include "screen_frames.h"

#include <windows.h>

#include "window/screen.h"
#include "window/window_hooks.h"

namespace handheld::screen {
namespace {

void Mix(uint64_t* digest, uint64_t value) { *digest = (*digest ^ value) * 0x100000001B3ull; }

// What decides where windows show: each window's handle, place and
// visibility, and the screen's size.
uint64_t WindowsDigest() {
    uint64_t digest = 0xCBF29CE484222325ull;
    host::ScreenProfile screen = host::CurrentScreen();
    Mix(&digest, static_cast<uint64_t>(screen.width) << 32 | static_cast<uint32_t>(screen.height));
    for (const host::WindowSnapshot& w : host::SnapshotWindows()) {
        Mix(&digest, reinterpret_cast<uintptr_t>(w.hwnd));
        Mix(&digest, w.style & WS_VISIBLE);
        Mix(&digest,
            static_cast<uint64_t>(static_cast<uint32_t>(w.rect.left)) << 32 | static_cast<uint32_t>(w.rect.top));
        Mix(&digest,
            static_cast<uint64_t>(static_cast<uint32_t>(w.rect.right)) << 32 | static_cast<uint32_t>(w.rect.bottom));
    }
    return digest;
}

}  // namespace

ScreenFrames::ScreenFrames(std::chrono::milliseconds period) : period_(period) {
    Look();
    watcher_ = std::thread([this] { Loop(); });
}

ScreenFrames::~ScreenFrames() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    watcher_.join();
}

uint64_t ScreenFrames::Number() const {
    std::lock_guard<std::mutex> guard(lock_);
    return number_;
}

uint64_t ScreenFrames::WaitNewer(uint64_t seen, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, timeout, [&] { return number_ > seen || stopping_; });
    return number_;
}

Frame ScreenFrames::Newest() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!png_) {
        auto png = std::make_shared<std::vector<uint8_t>>();
        host::EncodePng(picture_, png.get());
        png_ = std::move(png);
    }
    return Frame{number_, picture_.width, picture_.height, png_};
}

bool ScreenFrames::Look() {
    uint64_t windows = WindowsDigest();
    if (windows != windows_) {
        // Windows came, went or moved: draw everything afresh.
        host::RepaintScreen();
        windows_ = windows;
    }
    host::Picture now = host::CaptureScreen();
    std::lock_guard<std::mutex> guard(lock_);
    if (number_ != 0 && now.width == picture_.width && now.height == picture_.height && now.pixels == picture_.pixels)
        return false;
    picture_ = std::move(now);
    png_.reset();
    ++number_;
    return true;
}

void ScreenFrames::Loop() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        guard.unlock();
        bool changed = Look();
        guard.lock();
        if (changed) changed_.notify_all();
        changed_.wait_for(guard, period_, [this] { return stopping_; });
    }
}

}  // namespace handheld::screen
