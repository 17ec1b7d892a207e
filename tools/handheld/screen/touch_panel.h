// The device's touch panel and keypad as the screen's page drives them:
// events wait in a bounded queue and one thread delivers them in order,
// each to the window the platform's input system would give it.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "input_events.h"

namespace handheld::screen {

// The window a touch at a screen point reaches: the topmost visible top-level
// window under it, then its deepest visible, enabled child under it. Null
// when none, or when the top-level window is disabled (a modal dialog owns it).
HWND WindowAtPoint(POINT screen_point);

// Delivers one event now (on the calling thread): stylus events as the input
// system routes them (host::DeliverStylus: WM_LBUTTONDOWN, WM_MOUSEMOVE and
// WM_LBUTTONUP in client coordinates to the window under the point or the
// window that captured the stylus, WM_NCLBUTTONDOWN on a scroll bar), keys as
// WM_KEYDOWN and WM_KEYUP to the focus window of the foreground window's
// thread (TranslateMessage makes WM_CHAR of them), characters as WM_CHAR,
// rotation as the screen turning. `pressed` is the window the stylus went
// down on, kept between events.
void DeliverInput(const InputEvent& event, HWND* pressed);

class TouchPanel {
public:
    static constexpr size_t kQueueLimit = 256;

    // Events go to `deliver` (DeliverInput unless a test scripts the device).
    using Deliver = std::function<void(const InputEvent&, HWND* pressed)>;
    explicit TouchPanel(Deliver deliver = DeliverInput);
    TouchPanel(const TouchPanel&) = delete;
    TouchPanel& operator=(const TouchPanel&) = delete;
    ~TouchPanel();

    // Queues the events; those beyond the queue's limit are dropped and
    // counted. Returns how many were queued.
    size_t Submit(const std::vector<InputEvent>& events);
    uint64_t dropped() const;
    // Waits until every queued event has been delivered.
    void Drain();

private:
    void Loop();

    Deliver deliver_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<InputEvent> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    uint64_t dropped_ = 0;
    std::thread worker_;
};

}  // namespace handheld::screen
