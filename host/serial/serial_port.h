// A host COM port: what a serial driver's MDD keeps (settings, time-outs,
// receive buffer, comm events per open) over a PortLine. The serial driver
// (serial_driver.cpp) maps the stream entry points onto it.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sync_objects.h"
#include "serial/byte_queue.h"
#include "serial/port_line.h"
#include "serial/hooks/serial_hooks.h"

namespace host::serial {

class SerialPort;

// One open of a port (the open context).
struct SerialOpen {
    SerialPort* port = nullptr;
    DWORD access = 0;
    DWORD mask = 0;     // comm events waited for
    DWORD pending = 0;  // events seen since the last wait returned
    DWORD mask_changes = 0;
    bool closing = false;
    // Auto-reset: a comm event, a mask change or the close.
    std::shared_ptr<EventObject> wake = std::make_shared<EventObject>(false, false);
    // Manual-reset: set once the open closes; ends every wait on it.
    std::shared_ptr<EventObject> closed = std::make_shared<EventObject>(true, false);
};

class SerialPort {
public:
    static constexpr size_t kReceiveBuffer = 64 * 1024;

    SerialPort(std::u16string name, std::unique_ptr<PortLine> line);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    const std::u16string& name() const { return name_; }

    // The stream entry points; each sets the last error on failure.
    SerialOpen* Open(DWORD access, DWORD share);
    void PreClose(SerialOpen* open);
    BOOL Close(SerialOpen* open);
    DWORD Read(SerialOpen* open, void* buffer, DWORD size);
    DWORD Write(SerialOpen* open, const void* data, DWORD size);
    BOOL IoControl(SerialOpen* open, DWORD code, const BYTE* in, DWORD in_size, BYTE* out, DWORD out_size,
                   DWORD* returned);

    PortRecord Record() const;

private:
    struct Control;
    static const Control kControls[];

    size_t Deliver(const uint8_t* data, size_t size, uint64_t deadline_ms);
    void RaiseEvents(DWORD events);
    bool HasAccess(const SerialOpen& open) const;

    BOOL WaitOnMask(SerialOpen& open, DWORD* events);
    BOOL SetWaitMask(SerialOpen& open, DWORD mask);
    BOOL SetSettings(const DCB& dcb);
    BOOL Purge(DWORD flags);
    BOOL SetLine(DWORD code);
    BOOL Status(SERIAL_DEV_STATUS* status);
    COMMPROP Properties() const;

    const std::u16string name_;
    std::unique_ptr<PortLine> line_;
    ByteQueue received_{kReceiveBuffer};

    mutable std::mutex lock_;
    std::vector<SerialOpen*> opens_;
    SerialOpen* access_open_ = nullptr;
    DCB dcb_{};
    COMMTIMEOUTS timeouts_{};
    DWORD errors_ = 0;  // CE_* since the last status query
    bool dtr_ = true, rts_ = true, brk_ = false, xoff_ = false;
    PortRecord record_;
    // Manual-reset, set by a receive or transmit abort until the next call starts.
    std::shared_ptr<EventObject> read_abort_ = std::make_shared<EventObject>(true, false);
    std::shared_ptr<EventObject> write_abort_ = std::make_shared<EventObject>(true, false);
};

// Default settings of a port: 9600 baud, 8 data bits, no parity, one stop
// bit, DTR and RTS on.
DCB DefaultDcb();

}  // namespace host::serial
