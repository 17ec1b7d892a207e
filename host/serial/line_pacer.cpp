/*
 * Holds a sender to the line rate by tracking the device time at which the wire falls idle. A
 * sender calls Reserve for a piece, sends it, then calls Commit with the count really sent, which
 * moves that time forward. Reserve changes no budget for the piece, so a skipped Commit leaves it
 * unpaced.
 */
#include "serial/line_pacer.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "serial/byte_queue.h"

namespace host::serial {

void LinePacer::Configure(bool enabled, const LineSettings& settings) {
    std::lock_guard<std::mutex> guard(lock_);
    enabled_ = enabled && settings.baud > 0;
    ms_per_char_ = enabled_ ? 1000.0 / settings.CharsPerSecond() : 0;
}

bool LinePacer::Enabled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return enabled_;
}

size_t LinePacer::Reserve(size_t wanted, uint64_t deadline_ms, const std::shared_ptr<Waitable>& cancel) {
    for (;;) {
        double wait_until;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!enabled_) return wanted;
            double now = static_cast<double>(Clock::NowMs());
            // Idle time earns no credit: a free time in the past is pulled up to now, so a quiet
            // line cannot burst later.
            line_free_at_ = std::max(line_free_at_, now);
            double backlog = line_free_at_ - now;
            if (backlog <= kSlackMs) {
                // Enough for the slack window, so each wait covers a few ms.
                auto room = static_cast<size_t>((2 * kSlackMs - backlog) / ms_per_char_);
                // At 11520 characters per second one takes about 0.087 ms, so an idle line gives 4
                // / 0.087, or 46 bytes, and a backlog of 2 ms gives 23. The lower bound keeps slow
                // lines moving; `wanted` must be at least 1 for the clamp to be valid.
                return std::clamp<size_t>(room, 1, wanted);
            }
            wait_until = line_free_at_ - kSlackMs;
        }
        // Rounded up, since waking a fraction early would find the backlog still above the slack
        // and wait again.
        auto until = static_cast<uint64_t>(std::ceil(wait_until));
        if (until > deadline_ms) {
            if (Clock::NowMs() >= deadline_ms) return 0;
            until = deadline_ms;
        }
        if (WaitAny({cancel}, until) == 0) return 0;
    }
}

void LinePacer::Commit(size_t sent) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!enabled_) return;
    double now = static_cast<double>(Clock::NowMs());
    line_free_at_ = std::max(line_free_at_, now) + static_cast<double>(sent) * ms_per_char_;
}

}  // namespace host::serial
