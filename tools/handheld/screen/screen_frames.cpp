#include "screen_frames.h"

#include <windows.h>

#include "window/screen.h"

namespace handheld::screen {
namespace {

// The screen's size: a new size is a new screen surface, drawn afresh whole.
uint64_t ScreenSize() {
    host::ScreenProfile screen = host::CurrentScreen();
    return static_cast<uint64_t>(static_cast<uint32_t>(screen.width)) << 32 | static_cast<uint32_t>(screen.height);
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
    // Windows that come, go or move have the windows they uncover repaint
    // what shows again, each on its own thread: the next look sees it.
    if (uint64_t size = ScreenSize(); size != size_) {
        host::RepaintScreen();
        size_ = size;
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
