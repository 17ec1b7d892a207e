// The settings of a serial line as both of its ends see them: what a port's
// DCB puts on the wire.
#pragma once

#include <windows.h>

#include <cstdint>

namespace host::posix {

struct LineSettings {
    uint32_t baud = 9600;
    uint8_t data_bits = 8;
    uint8_t parity = NOPARITY;       // NOPARITY .. SPACEPARITY
    uint8_t stop_bits = ONESTOPBIT;  // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    bool rts_cts = false;            // CTS output flow control with RTS handshake

    // Bit times one character takes on the wire: start, data, parity, stop.
    double BitsPerChar() const {
        double stop = stop_bits == TWOSTOPBITS ? 2.0 : stop_bits == ONE5STOPBITS ? 1.5 : 1.0;
        return 1.0 + data_bits + (parity == NOPARITY ? 0.0 : 1.0) + stop;
    }
    // Characters per second at this baud rate.
    double CharsPerSecond() const { return baud / BitsPerChar(); }
    bool operator==(const LineSettings&) const = default;
};

inline LineSettings SettingsFromDcb(const DCB& dcb) {
    LineSettings s;
    s.baud = dcb.BaudRate;
    s.data_bits = dcb.ByteSize;
    s.parity = dcb.Parity;
    s.stop_bits = dcb.StopBits;
    s.rts_cts = dcb.fOutxCtsFlow && dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
    return s;
}

}  // namespace host::posix
