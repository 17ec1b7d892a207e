// The line below a host COM port: an in-process pipe, a pseudo-terminal the
// host creates, or a tty device the host opens. The port hands received
// bytes to its inbox and sends through Transmit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/sync_objects.h"

namespace host::serial {

struct PortInbox {
    // Takes received bytes; may wait (flow control) until `deadline_ms`.
    // Returns the bytes taken; bytes not taken were held back by the port.
    std::function<size_t(const uint8_t* data, size_t size, uint64_t deadline_ms)> deliver;
    // The far end came or went (CTS, DSR and RLSD follow it).
    std::function<void()> modem_changed;
};

class PortLine {
public:
    virtual ~PortLine() = default;
    // Starts delivering received bytes to `inbox` (until Stop).
    virtual bool Start(PortInbox inbox) = 0;
    virtual void Stop() = 0;
    // Sends up to `size` bytes, waiting for the line until `deadline_ms` or
    // `cancel`; returns the bytes sent, or -1 when the line failed.
    virtual long Transmit(const uint8_t* data, size_t size, uint64_t deadline_ms,
                          const std::shared_ptr<Waitable>& cancel) = 0;
    // Validates and applies new settings; false (nothing changed) when the
    // line cannot carry them.
    virtual bool Apply(const DCB& dcb) = 0;
    // Drops bytes queued for sending and not yet on the wire.
    virtual void PurgeTx() {}
    // MS_* bits.
    virtual DWORD ModemStatus() const = 0;
    // The host-side name of the line (pipe name, tty path).
    virtual std::string Describe() const = 0;
};

struct PortLineConfig {
    std::u16string backend = u"pipe";  // "pipe", "pty" or "tty"
    std::string pipe;                  // pipe name
    std::string link;                  // pty: a symlink made to the slave (optional)
    std::string path;                  // tty: the device path
    bool pace = false;                 // keep the transmitter to the baud rate
};

// Makes the line for a port; null with `*error` set when it cannot.
std::unique_ptr<PortLine> MakePortLine(const PortLineConfig& config, std::string* error);

}  // namespace host::serial
