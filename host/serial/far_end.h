// The far end of a host COM port's line: where a device on the other side of
// the serial cable (the radio model, a test) reads what the port sent and
// writes what the port receives. Waits follow the device clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "posix/line_settings.h"

namespace host::serial {

using posix::LineSettings;
using posix::SettingsFromDcb;

class FarEnd {
public:
    virtual ~FarEnd() = default;
    // Reads what has arrived, waiting until `deadline_ms` (device time) for
    // the first byte. Returns the bytes read; 0 on the deadline or after
    // Interrupt; -1 when the line is gone (the port's side closed for good).
    virtual long Read(uint8_t* buffer, size_t size, uint64_t deadline_ms) = 0;
    // Sends bytes towards the port (at the line's rate when paced). Bytes the
    // port cannot take within a second are lost, as on a wire. False when the
    // line is gone.
    virtual bool Write(const uint8_t* data, size_t size) = 0;
    // Ends the Read in progress, or the next one, at once.
    virtual void Interrupt() = 0;
    // The line's settings as the port set them.
    virtual LineSettings Settings() const = 0;
    // Keeps this end's transmitter to the line's baud rate.
    virtual void SetPaced(bool paced) = 0;
};

// Attaches to the far end of the in-process pipe `name` (made on first use by
// either end). Null when another far end is attached.
std::unique_ptr<FarEnd> AttachPipe(const std::string& name);

// Opens a tty (such as the slave of a port's pseudo-terminal) as a far end,
// in raw mode, leaving its line settings as the port set them. Null with
// `*error` set when it cannot.
std::unique_ptr<FarEnd> OpenTtyFarEnd(const std::string& path, std::string* error);

}  // namespace host::serial
