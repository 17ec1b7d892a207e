// Keeps a transmitter to the character rate of its line, so that a line at
// 115200 baud carries what a real one carries. A transmitter asks before each
// piece it sends; the piece may leave a little early (at most `slack_ms`
// ahead of the wire), which keeps the waits coarse enough for the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/sync_objects.h"
#include "posix/line_settings.h"

namespace host::serial {

using posix::LineSettings;
using posix::SettingsFromDcb;

class LinePacer {
public:
    static constexpr double kSlackMs = 2.0;

    // Paces at `settings` when enabled; unpaced otherwise.
    void Configure(bool enabled, const LineSettings& settings);
    bool Enabled() const;

    // Waits until the line can take more, then returns how many of `wanted`
    // bytes may go now (at least 1). Returns 0 when `deadline_ms` passed or
    // `cancel` was signalled first.
    size_t Reserve(size_t wanted, uint64_t deadline_ms, const std::shared_ptr<Waitable>& cancel = nullptr);
    // Accounts `sent` bytes (after a Reserve) as put on the wire.
    void Commit(size_t sent);

private:
    mutable std::mutex lock_;
    bool enabled_ = false;
    double ms_per_char_ = 0;
    double line_free_at_ = 0;  // device time (ms) when the wire is idle again
};

}  // namespace host::serial
