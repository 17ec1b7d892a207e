/*
 * A background thread captures the screen and compares each capture with the last one; a
 * difference stores the new picture, drops the old PNG and raises the number. lock_ guards what
 * the threads share, but capturing and PNG encoding run with it released, so other callers are not
 * held up by either. Poke wakes the watcher through poked_, and the watcher wakes callers of
 * WaitNewer through changed_.
 */
#include "screen_frames.h"

#include <windows.h>

#include "window/screen.h"

namespace handheld::screen {
namespace {

// The screen's size: a new size is a new screen surface, drawn afresh whole.
uint64_t ScreenSize() {
    // Width fills the high half and height the low one, so 240 x 320 and 320 x 240 give different
    // values and a quarter turn counts as a new size.
    host::ScreenProfile screen = host::CurrentScreen();
    return static_cast<uint64_t>(static_cast<uint32_t>(screen.width)) << 32 | static_cast<uint32_t>(screen.height);
}

}  // namespace

ScreenFrames::ScreenFrames(std::chrono::milliseconds period) : period_(period) {
    // Looking once before the thread exists sets picture_ and makes number_ 1, so Newest can
    // dereference picture_ without a null check.
    Look();
    watcher_ = std::thread([this] { Loop(); });
}

ScreenFrames::~ScreenFrames() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so the watcher cannot test its wait condition, miss the flag and
        // then sleep through the notification.
        stopping_ = true;
    }
    changed_.notify_all();
    poked_.notify_all();
    watcher_.join();
}

uint64_t ScreenFrames::Number() const {
    std::lock_guard<std::mutex> guard(lock_);
    return number_;
}

uint64_t ScreenFrames::WaitNewer(uint64_t seen, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(lock_);
    // After a timeout or at shutdown the returned number can equal `seen`, so callers must compare
    // it.
    changed_.wait_for(guard, timeout, [&] { return number_ > seen || stopping_; });
    return number_;
}

Frame ScreenFrames::Newest() {
    std::unique_lock<std::mutex> guard(lock_);
    Frame frame{number_, picture_->width, picture_->height, png_};
    if (frame.png) return frame;
    // Encoded outside the lock: the watcher goes on looking meanwhile.
    std::shared_ptr<const host::Picture> picture = picture_;
    guard.unlock();
    auto png = std::make_shared<std::vector<uint8_t>>();
    host::EncodePng(*picture, png.get(), host::PngPacking::kFast);
    guard.lock();
    // A newer frame may have arrived during encoding; storing the PNG then would pair an old image
    // with the new number. The caller still gets its image with the number it belongs to.
    if (number_ == frame.number) png_ = png;
    frame.png = std::move(png);
    return frame;
}

void ScreenFrames::Poke() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        poke_ = true;
        burst_until_ = Clock::now() + kBurstLength;
    }
    poked_.notify_one();
}

bool ScreenFrames::Look() {
    // Windows that come, go or move have the windows they uncover repaint
    // what shows again, each on its own thread: the next look sees it.
    if (uint64_t size = ScreenSize(); size != size_) {
        host::RepaintScreen();
        // Needs no lock: Look alone uses size_, first from the constructor and then from the
        // watcher thread.
        size_ = size;
    }
    auto now = std::make_shared<host::Picture>(host::CaptureScreen());
    std::lock_guard<std::mutex> guard(lock_);
    if (picture_ && now->width == picture_->width && now->height == picture_->height && now->pixels == picture_->pixels)
        return false;
    picture_ = std::move(now);
    png_.reset();
    ++number_;
    // Each change restarts the burst: changes at 0 ms and 100 ms keep the 2 ms looks going until
    // 250 ms.
    burst_until_ = Clock::now() + kBurstLength;
    return true;
}

void ScreenFrames::Loop() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        // Cleared before the lock is released, so a Poke that arrives during Look stays set and
        // makes the wait below return at once.
        poke_ = false;
        guard.unlock();
        bool changed = Look();
        guard.lock();
        if (changed) changed_.notify_all();
        auto wait = Clock::now() < burst_until_ ? kBurstPeriod : period_;
        poked_.wait_for(guard, wait, [this] { return stopping_ || poke_; });
    }
}

}  // namespace handheld::screen
