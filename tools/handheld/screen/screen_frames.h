// The live screen as frames for the page: a watcher looks at the screen
// every `period` and counts a new frame whenever a pixel changed. What a
// window uncovers as it goes, hides or moves is repainted by the windows
// beneath it, as the window system has them do; only a screen of a new size
// is drawn afresh whole here. After input (Poke) or a change it looks every
// couple of milliseconds for a while, as programs answer a tap at once and
// often in several paints. A frame is encoded as PNG once, quickly, when
// first asked for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gdi/gdi_services.h"

namespace handheld::screen {

struct Frame {
    uint64_t number = 0;
    int width = 0;
    int height = 0;
    std::shared_ptr<const std::vector<uint8_t>> png;
};

class ScreenFrames {
public:
    explicit ScreenFrames(std::chrono::milliseconds period = std::chrono::milliseconds(20));
    ScreenFrames(const ScreenFrames&) = delete;
    ScreenFrames& operator=(const ScreenFrames&) = delete;
    ~ScreenFrames();

    // The newest frame's number (1 for the first look at the screen).
    uint64_t Number() const;
    // Waits until a frame newer than `seen` exists or `timeout` passes;
    // returns the newest number.
    uint64_t WaitNewer(uint64_t seen, std::chrono::milliseconds timeout) const;
    // The newest frame with its PNG (encoded now if it was not yet).
    Frame Newest();
    // Input went to the device: look now, and often for a while.
    void Poke();

    // How often the watcher looks after input or a change, and how long.
    static constexpr std::chrono::milliseconds kBurstPeriod{2};
    static constexpr std::chrono::milliseconds kBurstLength{150};

private:
    using Clock = std::chrono::steady_clock;
    void Loop();
    bool Look();  // true when the screen changed

    std::chrono::milliseconds period_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;  // a new frame (long polls wait on it)
    std::condition_variable poked_;            // the watcher waits on it
    bool stopping_ = false;
    bool poke_ = false;
    Clock::time_point burst_until_;
    uint64_t number_ = 0;
    std::shared_ptr<const host::Picture> picture_;
    std::shared_ptr<const std::vector<uint8_t>> png_;  // of picture_, or null until asked for
    uint64_t size_ = 0;                                // the screen's size at the last look
    std::thread watcher_;
};

}  // namespace handheld::screen
