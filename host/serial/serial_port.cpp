#include "serial/serial_port.h"

#include <algorithm>
#include <cstring>

#include "core/clock.h"
#include "core/win_result.h"

namespace host::serial {
namespace {

constexpr uint64_t kNone = Dispatcher::kNoDeadline;

// now + a time-out of `ms`, saturating; MAXDWORD-sized products stay finite.
uint64_t After(uint64_t now, uint64_t ms) { return now + ms; }

bool ValidDcb(const DCB& dcb) {
    return dcb.BaudRate > 0 && dcb.ByteSize >= 5 && dcb.ByteSize <= 8 && dcb.Parity <= SPACEPARITY &&
           dcb.StopBits <= TWOSTOPBITS;
}

}  // namespace

DCB DefaultDcb() {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = CBR_9600;
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.XonLim = 512;
    dcb.XoffLim = 128;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = 0x0D;
    dcb.EofChar = 0x0D;
    dcb.EvtChar = 0x0D;
    return dcb;
}

// What a control code needs before it runs: read or write access, and the
// least input and output it must be given.
struct SerialPort::Control {
    DWORD code;
    bool needs_access;
    DWORD in_size;
    DWORD out_size;
};

const SerialPort::Control SerialPort::kControls[] = {
    {IOCTL_SERIAL_SET_BREAK_ON, true, 0, 0},
    {IOCTL_SERIAL_SET_BREAK_OFF, true, 0, 0},
    {IOCTL_SERIAL_SET_DTR, true, 0, 0},
    {IOCTL_SERIAL_CLR_DTR, true, 0, 0},
    {IOCTL_SERIAL_SET_RTS, true, 0, 0},
    {IOCTL_SERIAL_CLR_RTS, true, 0, 0},
    {IOCTL_SERIAL_SET_XOFF, true, 0, 0},
    {IOCTL_SERIAL_SET_XON, true, 0, 0},
    {IOCTL_SERIAL_GET_WAIT_MASK, false, 0, sizeof(DWORD)},
    {IOCTL_SERIAL_SET_WAIT_MASK, false, sizeof(DWORD), 0},
    {IOCTL_SERIAL_WAIT_ON_MASK, false, 0, sizeof(DWORD)},
    {IOCTL_SERIAL_GET_COMMSTATUS, true, 0, sizeof(SERIAL_DEV_STATUS)},
    {IOCTL_SERIAL_GET_MODEMSTATUS, false, 0, sizeof(DWORD)},
    {IOCTL_SERIAL_GET_PROPERTIES, false, 0, sizeof(COMMPROP)},
    {IOCTL_SERIAL_SET_TIMEOUTS, true, sizeof(COMMTIMEOUTS), 0},
    {IOCTL_SERIAL_GET_TIMEOUTS, false, 0, sizeof(COMMTIMEOUTS)},
    {IOCTL_SERIAL_PURGE, true, sizeof(DWORD), 0},
    {IOCTL_SERIAL_SET_QUEUE_SIZE, true, sizeof(SERIAL_QUEUE_SIZES), 0},
    {IOCTL_SERIAL_IMMEDIATE_CHAR, true, 1, 0},
    {IOCTL_SERIAL_GET_DCB, true, 0, sizeof(DCB)},
    {IOCTL_SERIAL_SET_DCB, true, sizeof(DCB), 0},
    {IOCTL_SERIAL_ENABLE_IR, true, 0, 0},
    {IOCTL_SERIAL_DISABLE_IR, true, 0, 0},
};

SerialPort::SerialPort(std::u16string name, std::unique_ptr<PortLine> line)
    : name_(std::move(name)), line_(std::move(line)), dcb_(DefaultDcb()) {
    record_.line = line_->Describe();
    line_->Apply(dcb_);
    line_->Start({[this](const uint8_t* data, size_t size, uint64_t deadline) { return Deliver(data, size, deadline); },
                  [this] { RaiseEvents(EV_CTS | EV_DSR | EV_RLSD); }});
}

SerialPort::~SerialPort() {
    line_->Stop();
    std::lock_guard<std::mutex> guard(lock_);
    for (SerialOpen* open : opens_) delete open;
}

bool SerialPort::HasAccess(const SerialOpen& open) const { return (open.access & (GENERIC_READ | GENERIC_WRITE)) != 0; }

SerialOpen* SerialPort::Open(DWORD access, DWORD) {
    if (FaultsOf(name_).fail_open) return Fail(ERROR_ACCESS_DENIED, static_cast<SerialOpen*>(nullptr));
    auto* open = new SerialOpen;
    open->port = this;
    open->access = access;
    std::lock_guard<std::mutex> guard(lock_);
    if (HasAccess(*open)) {
        // One owner at a time; opens without access may watch events.
        if (access_open_ != nullptr) {
            delete open;
            return Fail(ERROR_INVALID_ACCESS, static_cast<SerialOpen*>(nullptr));
        }
        access_open_ = open;
        received_.Clear();
        errors_ = 0;
    }
    opens_.push_back(open);
    ++record_.opens;
    return open;
}

void SerialPort::PreClose(SerialOpen* open) {
    std::lock_guard<std::mutex> guard(lock_);
    open->closing = true;
    open->closed->Set();
    open->wake->Set();
    if (open == access_open_) {
        read_abort_->Set();
        write_abort_->Set();
    }
}

BOOL SerialPort::Close(SerialOpen* open) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = std::find(opens_.begin(), opens_.end(), open);
    if (it == opens_.end()) return Fail(ERROR_INVALID_HANDLE);
    opens_.erase(it);
    if (access_open_ == open) access_open_ = nullptr;
    delete open;
    return TRUE;
}

size_t SerialPort::Deliver(const uint8_t* data, size_t size, uint64_t deadline_ms) {
    bool flow;
    char event_char;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (access_open_ == nullptr) return size;  // nobody listens: the bytes are lost
        flow = dcb_.fRtsControl == RTS_CONTROL_HANDSHAKE;
        event_char = dcb_.EvtChar;
    }
    // With RTS handshake the sender is held while the buffer is full;
    // without, what does not fit is an overrun.
    size_t taken = received_.Push(data, size, flow ? deadline_ms : 0);
    if (taken < size && !flow) {
        std::lock_guard<std::mutex> guard(lock_);
        errors_ |= CE_RXOVER;
    }
    if (taken > 0) {
        DWORD events = EV_RXCHAR;
        if (std::memchr(data, static_cast<unsigned char>(event_char), taken) != nullptr) events |= EV_RXFLAG;
        RaiseEvents(events);
    }
    return flow ? taken : size;
}

void SerialPort::RaiseEvents(DWORD events) {
    std::lock_guard<std::mutex> guard(lock_);
    for (SerialOpen* open : opens_) {
        if (open->mask & events) {
            open->pending |= open->mask & events;
            open->wake->Set();
        }
    }
}

DWORD SerialPort::Read(SerialOpen* open, void* buffer, DWORD size) {
    if (FaultsOf(name_).fail_read) return Fail(ERROR_READ_FAULT, static_cast<DWORD>(-1));
    if (!(open->access & GENERIC_READ)) return Fail(ERROR_INVALID_ACCESS, static_cast<DWORD>(-1));
    if (buffer == nullptr && size > 0) return Fail(ERROR_INVALID_PARAMETER, static_cast<DWORD>(-1));
    COMMTIMEOUTS t;
    {
        std::lock_guard<std::mutex> guard(lock_);
        t = timeouts_;
        read_abort_->Reset();
    }
    // The documented cases: interval MAXDWORD with zero totals returns at
    // once; with multiplier MAXDWORD too, it waits up to the constant for the
    // first byte only.
    const bool immediate =
        t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    const bool first_byte_only = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                                 t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
    const uint64_t start = Clock::NowMs();
    uint64_t total = kNone;
    if (first_byte_only) {
        total = After(start, t.ReadTotalTimeoutConstant);
    } else if (t.ReadTotalTimeoutMultiplier || t.ReadTotalTimeoutConstant) {
        total = After(start, uint64_t{t.ReadTotalTimeoutMultiplier} * size + t.ReadTotalTimeoutConstant);
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    DWORD got = 0;
    uint64_t last_byte = start;
    for (;;) {
        size_t n = received_.Pop(bytes + got, size - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            last_byte = Clock::NowMs();
        }
        if (got == size || immediate) break;
        if (got > 0 && t.ReadIntervalTimeout == MAXDWORD) break;
        uint64_t deadline = total;
        if (got > 0 && t.ReadIntervalTimeout != 0)
            deadline = std::min(deadline, After(last_byte, t.ReadIntervalTimeout));
        if (deadline != kNone && Clock::NowMs() >= deadline) break;
        if (WaitAny({received_.DataEvent(), read_abort_, open->closed}, deadline) > 0) break;
    }
    std::lock_guard<std::mutex> guard(lock_);
    record_.bytes_read += got;
    return got;
}

DWORD SerialPort::Write(SerialOpen* open, const void* data, DWORD size) {
    PortFaults faults = FaultsOf(name_);
    if (faults.fail_write) return Fail(ERROR_WRITE_FAULT, static_cast<DWORD>(-1));
    if (!(open->access & GENERIC_WRITE)) return Fail(ERROR_INVALID_ACCESS, static_cast<DWORD>(-1));
    if (data == nullptr && size > 0) return Fail(ERROR_INVALID_PARAMETER, static_cast<DWORD>(-1));
    if (faults.write_limit) size = std::min(size, faults.write_limit);
    COMMTIMEOUTS t;
    {
        std::lock_guard<std::mutex> guard(lock_);
        t = timeouts_;
        write_abort_->Reset();
    }
    uint64_t deadline = kNone;
    if (t.WriteTotalTimeoutMultiplier || t.WriteTotalTimeoutConstant)
        deadline = After(Clock::NowMs(), uint64_t{t.WriteTotalTimeoutMultiplier} * size + t.WriteTotalTimeoutConstant);
    long sent = line_->Transmit(static_cast<const uint8_t*>(data), size, deadline, write_abort_);
    if (sent < 0) return Fail(ERROR_WRITE_FAULT, static_cast<DWORD>(-1));
    {
        std::lock_guard<std::mutex> guard(lock_);
        record_.bytes_written += static_cast<DWORD>(sent);
    }
    RaiseEvents(EV_TXEMPTY);
    return static_cast<DWORD>(sent);
}

BOOL SerialPort::WaitOnMask(SerialOpen& open, DWORD* events) {
    DWORD changes;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (open.mask == 0) return Fail(ERROR_INVALID_PARAMETER);
        changes = open.mask_changes;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (open.closing) return Fail(ERROR_INVALID_HANDLE);
            if (open.mask_changes != changes) {
                *events = 0;  // the mask changed: the wait ends empty
                return TRUE;
            }
            if (DWORD seen = open.pending & open.mask) {
                open.pending &= ~seen;
                *events = seen;
                return TRUE;
            }
        }
        WaitAny({open.wake, open.closed}, kNone);
    }
}

BOOL SerialPort::SetWaitMask(SerialOpen& open, DWORD mask) {
    std::lock_guard<std::mutex> guard(lock_);
    open.mask = mask;
    open.pending = 0;
    ++open.mask_changes;
    open.wake->Set();
    return TRUE;
}

BOOL SerialPort::SetSettings(const DCB& dcb) {
    if (FaultsOf(name_).fail_set_dcb) return Fail(ERROR_GEN_FAILURE);
    if (!ValidDcb(dcb) || !line_->Apply(dcb)) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(lock_);
    dcb_ = dcb;
    dcb_.DCBlength = sizeof(DCB);
    ++record_.set_dcb_count;
    return TRUE;
}

BOOL SerialPort::Purge(DWORD flags) {
    if (flags & ~DWORD{PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR})
        return Fail(ERROR_INVALID_PARAMETER);
    if (flags & PURGE_RXABORT) read_abort_->Set();
    if (flags & PURGE_TXABORT) write_abort_->Set();
    if (flags & PURGE_RXCLEAR) received_.Clear();
    if (flags & PURGE_TXCLEAR) line_->PurgeTx();
    std::lock_guard<std::mutex> guard(lock_);
    record_.purge_flags |= flags;
    return TRUE;
}

BOOL SerialPort::SetLine(DWORD code) {
    std::lock_guard<std::mutex> guard(lock_);
    bool dtr_handshake = dcb_.fDtrControl == DTR_CONTROL_HANDSHAKE;
    bool rts_handshake = dcb_.fRtsControl == RTS_CONTROL_HANDSHAKE;
    switch (code) {
        case IOCTL_SERIAL_SET_DTR:
        case IOCTL_SERIAL_CLR_DTR:
            if (dtr_handshake) return Fail(ERROR_INVALID_PARAMETER);
            dtr_ = code == IOCTL_SERIAL_SET_DTR;
            return TRUE;
        case IOCTL_SERIAL_SET_RTS:
        case IOCTL_SERIAL_CLR_RTS:
            if (rts_handshake) return Fail(ERROR_INVALID_PARAMETER);
            rts_ = code == IOCTL_SERIAL_SET_RTS;
            return TRUE;
        case IOCTL_SERIAL_SET_BREAK_ON:
            brk_ = true;
            return TRUE;
        case IOCTL_SERIAL_SET_BREAK_OFF:
            brk_ = false;
            return TRUE;
        case IOCTL_SERIAL_SET_XOFF:
            xoff_ = true;
            return TRUE;
        case IOCTL_SERIAL_SET_XON:
            xoff_ = false;
            return TRUE;
        default:
            return Fail(ERROR_INVALID_PARAMETER);
    }
}

BOOL SerialPort::Status(SERIAL_DEV_STATUS* status) {
    std::memset(status, 0, sizeof *status);
    std::lock_guard<std::mutex> guard(lock_);
    status->Errors = errors_;
    errors_ = 0;
    status->ComStat.fXoffSent = xoff_;
    status->ComStat.cbInQue = static_cast<DWORD>(received_.Size());
    return TRUE;
}

COMMPROP SerialPort::Properties() const {
    COMMPROP p{};
    p.wPacketLength = sizeof(COMMPROP);
    p.wPacketVersion = 2;
    p.dwServiceMask = SP_SERIALCOMM;
    p.dwMaxTxQueue = 0;  // no fixed limit
    p.dwMaxRxQueue = static_cast<DWORD>(kReceiveBuffer);
    p.dwMaxBaud = BAUD_USER;
    p.dwProvSubType = PST_RS232;
    p.dwProvCapabilities =
        PCF_DTRDSR | PCF_RTSCTS | PCF_RLSD | PCF_PARITY_CHECK | PCF_TOTALTIMEOUTS | PCF_INTTIMEOUTS | PCF_SPECIALCHARS;
    p.dwSettableParams = SP_PARITY | SP_BAUD | SP_DATABITS | SP_STOPBITS | SP_HANDSHAKING | SP_PARITY_CHECK | SP_RLSD;
    p.dwSettableBaud = BAUD_075 | BAUD_110 | BAUD_150 | BAUD_300 | BAUD_600 | BAUD_1200 | BAUD_1800 | BAUD_2400 |
                       BAUD_4800 | BAUD_9600 | BAUD_19200 | BAUD_38400 | BAUD_57600 | BAUD_115200 | BAUD_USER;
    p.wSettableData = DATABITS_5 | DATABITS_6 | DATABITS_7 | DATABITS_8;
    p.wSettableStopParity =
        STOPBITS_10 | STOPBITS_20 | PARITY_NONE | PARITY_ODD | PARITY_EVEN | PARITY_MARK | PARITY_SPACE;
    p.dwCurrentRxQueue = static_cast<DWORD>(kReceiveBuffer);
    return p;
}

BOOL SerialPort::IoControl(SerialOpen* open, DWORD code, const BYTE* in, DWORD in_size, BYTE* out, DWORD out_size,
                           DWORD* returned) {
    if (returned) *returned = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        record_.codes.push_back(code);
    }
    const Control* control = nullptr;
    for (const Control& c : kControls)
        if (c.code == code) control = &c;
    if (control == nullptr) return Fail(ERROR_NOT_SUPPORTED);
    if (control->needs_access && !HasAccess(*open)) return Fail(ERROR_INVALID_ACCESS);
    if ((control->in_size && (in == nullptr || in_size < control->in_size)) ||
        (control->out_size && (out == nullptr || out_size < control->out_size)))
        return Fail(ERROR_INVALID_PARAMETER);
    auto give = [&](const void* value, DWORD size) {
        std::memcpy(out, value, size);
        if (returned) *returned = size;
        return TRUE;
    };
    DWORD word = 0;
    if (control->in_size >= sizeof(DWORD)) std::memcpy(&word, in, sizeof word);

    switch (code) {
        case IOCTL_SERIAL_GET_WAIT_MASK: {
            std::lock_guard<std::mutex> guard(lock_);
            word = open->mask;
            return give(&word, sizeof word);
        }
        case IOCTL_SERIAL_SET_WAIT_MASK:
            return SetWaitMask(*open, word);
        case IOCTL_SERIAL_WAIT_ON_MASK: {
            DWORD events = 0;
            if (!WaitOnMask(*open, &events)) return FALSE;
            return give(&events, sizeof events);
        }
        case IOCTL_SERIAL_GET_COMMSTATUS: {
            SERIAL_DEV_STATUS status;
            Status(&status);
            return give(&status, sizeof status);
        }
        case IOCTL_SERIAL_GET_MODEMSTATUS: {
            DWORD lines = line_->ModemStatus();
            return give(&lines, sizeof lines);
        }
        case IOCTL_SERIAL_GET_PROPERTIES: {
            COMMPROP p = Properties();
            return give(&p, sizeof p);
        }
        case IOCTL_SERIAL_SET_TIMEOUTS: {
            std::lock_guard<std::mutex> guard(lock_);
            std::memcpy(&timeouts_, in, sizeof timeouts_);
            return TRUE;
        }
        case IOCTL_SERIAL_GET_TIMEOUTS: {
            std::lock_guard<std::mutex> guard(lock_);
            return give(&timeouts_, sizeof timeouts_);
        }
        case IOCTL_SERIAL_PURGE:
            return Purge(word);
        case IOCTL_SERIAL_SET_QUEUE_SIZE: {
            if (FaultsOf(name_).fail_queue_size) return Fail(ERROR_GEN_FAILURE);
            std::lock_guard<std::mutex> guard(lock_);
            std::memcpy(&record_.queues, in, sizeof record_.queues);
            return TRUE;  // advisory: the buffers are fixed
        }
        case IOCTL_SERIAL_IMMEDIATE_CHAR:
            return line_->Transmit(in, 1, Clock::NowMs() + 1000, nullptr) == 1 ? TRUE : Fail(ERROR_WRITE_FAULT);
        case IOCTL_SERIAL_GET_DCB: {
            std::lock_guard<std::mutex> guard(lock_);
            return give(&dcb_, sizeof dcb_);
        }
        case IOCTL_SERIAL_SET_DCB: {
            DCB dcb;
            std::memcpy(&dcb, in, sizeof dcb);
            return SetSettings(dcb);
        }
        case IOCTL_SERIAL_ENABLE_IR:
            return Fail(ERROR_NOT_SUPPORTED);  // a wired UART
        case IOCTL_SERIAL_DISABLE_IR:
            return TRUE;
        default:
            return SetLine(code);
    }
}

PortRecord SerialPort::Record() const {
    std::lock_guard<std::mutex> guard(lock_);
    PortRecord r = record_;
    r.dcb = dcb_;
    r.timeouts = timeouts_;
    return r;
}

}  // namespace host::serial
