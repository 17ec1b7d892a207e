/*
 * Feeds input events to the device's windows from one worker thread. Submit appends to a bounded
 * queue, Loop takes events off the front and hands each to the deliver function, and Drain waits
 * for the queue to run dry. One mutex guards the queue, the flags and the drop count, and one
 * condition variable serves both the worker and those who drain, hence notify_all throughout.
 */
#include "touch_panel.h"

#include "window/input_hooks.h"
#include "window/screen.h"

namespace handheld::screen {
namespace {

HWND KeyTarget() {
    HWND foreground = GetForegroundWindow();
    if (foreground == nullptr) return nullptr;
    // Focus belongs to a thread, so the foreground window's thread is asked for it. When that
    // thread has no focus window, the foreground window itself gets the key.
    HWND focus = host::FocusOfThread(GetWindowThreadProcessId(foreground, nullptr));
    return focus ? focus : foreground;
}

}  // namespace

HWND WindowAtPoint(POINT p) { return host::WindowAtScreenPoint(p); }

void DeliverInput(const InputEvent& event, HWND* pressed) {
    POINT p{event.x, event.y};
    switch (event.kind) {
        case InputEvent::Kind::kDown:
            host::DeliverStylus(host::StylusAction::kDown, p, pressed);
            return;
        case InputEvent::Kind::kMove:
            host::DeliverStylus(host::StylusAction::kMove, p, pressed);
            return;
        case InputEvent::Kind::kUp:
            host::DeliverStylus(host::StylusAction::kUp, p, pressed);
            return;
        case InputEvent::Kind::kKey: {
            HWND target = KeyTarget();
            if (target == nullptr) return;
            PostMessageW(target, WM_KEYDOWN, event.code, 1);
            // Bits 30 and 31 say the key was down before and is now being released; the low 1 is
            // the repeat count, as in the key-down message.
            PostMessageW(target, WM_KEYUP, event.code, static_cast<LPARAM>(0xC0000001u));
            return;
        }
        case InputEvent::Kind::kChar:
            if (HWND target = KeyTarget()) PostMessageW(target, WM_CHAR, event.code, 1);
            return;
        case InputEvent::Kind::kRotate:
            host::RotateScreen();
            return;
    }
}

TouchPanel::TouchPanel(Deliver deliver) : deliver_(std::move(deliver)), worker_([this] { Loop(); }) {}

TouchPanel::~TouchPanel() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    changed_.notify_all();
    // Waits for a delivery in progress to return; events still queued are discarded, since Loop
    // tests stopping_ first.
    worker_.join();
}

size_t TouchPanel::Submit(const std::vector<InputEvent>& events) {
    size_t queued = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const InputEvent& e : events) {
            // With 250 events waiting, a batch of 10 queues 6 and drops 4. The loop goes on after
            // the limit so that each dropped event is counted.
            if (queue_.size() >= kQueueLimit) {
                ++dropped_;
                continue;
            }
            queue_.push_back(e);
            ++queued;
        }
    }
    changed_.notify_all();
    return queued;
}

uint64_t TouchPanel::dropped() const {
    std::lock_guard<std::mutex> guard(lock_);
    return dropped_;
}

void TouchPanel::Drain() {
    std::unique_lock<std::mutex> guard(lock_);
    // An empty queue is not enough, as the last event may still be in delivery. Stopping also ends
    // the wait, with events possibly undelivered.
    changed_.wait(guard, [this] { return (queue_.empty() && !busy_) || stopping_; });
}

void TouchPanel::Loop() {
    // Lives as long as the worker, so a move or an up finds the window that an earlier down
    // recorded.
    HWND pressed = nullptr;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        InputEvent event = queue_.front();
        queue_.pop_front();
        // Set before the lock is released, so Drain never sees an empty queue and an idle worker
        // while this event is on its way. Delivery runs unlocked so that Submit need not wait for
        // it.
        busy_ = true;
        guard.unlock();
        deliver_(event, &pressed);
        guard.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace handheld::screen
