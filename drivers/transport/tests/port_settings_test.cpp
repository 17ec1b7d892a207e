// The settings string of the BCSP port and what Win32BCSP sets on the port:
// DCB fields, the serial control code, queue sizes and time-outs, as the
// host's COM port recorded them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "port_settings.h"
#include "serial_hooks.h"
#include "uartlink_rig.h"
#include "win32_bcsp.h"

namespace {

// Opens COM4: with a range of settings strings and compares what reached the simulated port with
// the expected values, then checks that openPort reports failures. A started rig supplies the
// port, and host::serial keeps a record of the DCB, queue sizes, time-outs and control codes that
// the tests read back. One rig serves the whole table, so the recorded codes pile up from case to
// case and have to be told apart by position.
struct Case {
    const char16_t* settings;
    DWORD baud;
    BYTE bits, parity, stop;
    bool handshake;
    bool control;
};

// The strings read as baud, bits, parity, stop bits, handshake, a sixth field with no expectation
// here, and the control flag. Parity letters work in either case, and an unknown one such as X
// gives even parity. A null, empty or unreadable string yields the full default: 115200, 8 bits,
// even, one stop bit, handshake on, control code off.
constexpr Case kCases[] = {
    {u"57600 7 N 2 0 0 0", 57600, 7, NOPARITY, TWOSTOPBITS, false, false},
    {u"115200 8 O 1 1 1 1", 115200, 8, ODDPARITY, ONESTOPBIT, true, true},
    {u"", 115200, 8, EVENPARITY, ONESTOPBIT, true, false},
    {nullptr, 115200, 8, EVENPARITY, ONESTOPBIT, true, false},
    {u"19200 8 n 2 0 0 1", 19200, 8, NOPARITY, TWOSTOPBITS, false, true},
    {u"38400 8 o 1 0 0 0", 38400, 8, ODDPARITY, ONESTOPBIT, false, false},
    {u"9600 6 e 3 1 0 0", 9600, 8, EVENPARITY, ONESTOPBIT, true, false},  // 6 bits -> 8, 3 stop -> 1
    {u"230400 8 X 1", 230400, 8, EVENPARITY, ONESTOPBIT, true, false},    // missing fields keep the default
    {u"fast please", 115200, 8, EVENPARITY, ONESTOPBIT, true, false},
};

TEST(UartlinkPortSettings, EachSettingsStringConfiguresThePort) {
    uartlink_test::RigOptions options;
    options.radio = false;
    uartlink_test::UartlinkRig rig(options);
    std::string why;
    ASSERT_TRUE(rig.Start(&why)) << why;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.settings ? std::string(c.settings, c.settings + std::char_traits<char16_t>::length(c.settings))
                                : std::string("(none)"));
        // The record outlives a single opening of the port. Counting the codes already there lets
        // the search below skip those sent for earlier cases.
        size_t codes_before = 0;
        if (auto before = host::serial::RecordOf(u"COM4:")) codes_before = before->codes.size();
        {
            // The inner block ends this port's life before the next case opens the same device.
            Win32BCSP port;
            ASSERT_TRUE(port.openPort(u"COM4:", c.settings));
            auto record = host::serial::RecordOf(u"COM4:");
            ASSERT_TRUE(record.has_value());
            const DCB& dcb = record->dcb;
            EXPECT_EQ(dcb.BaudRate, c.baud);
            EXPECT_EQ(dcb.ByteSize, c.bits);
            EXPECT_EQ(dcb.Parity, c.parity);
            EXPECT_EQ(dcb.StopBits, c.stop);
            EXPECT_EQ(dcb.fBinary, 1u);
            EXPECT_EQ(dcb.fParity, 1u);
            EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
            EXPECT_EQ(dcb.fOutxCtsFlow, c.handshake ? 1u : 0u);
            EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(c.handshake ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE));
            // ErrorChar is a plain char, which may be signed; without the cast 0xC0 would compare
            // as -64.
            EXPECT_EQ(static_cast<BYTE>(dcb.ErrorChar), 0xC0);
            EXPECT_EQ(record->queues.InSize, 1000u);
            EXPECT_EQ(record->queues.OutSize, 1000u);
            const COMMTIMEOUTS& t = record->timeouts;
            // MAXDWORD here with both read totals at zero makes a read return at once with
            // whatever has already arrived.
            EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
            EXPECT_EQ(t.ReadTotalTimeoutMultiplier + t.ReadTotalTimeoutConstant + t.WriteTotalTimeoutMultiplier, 0u);
            // With a zero multiplier a write gets 1000 ms whatever its length.
            EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);
            bool sent = std::find(record->codes.begin() + static_cast<std::ptrdiff_t>(codes_before),
                                  record->codes.end(), DWORD{BCSP_SERIAL_CONTROL_CODE}) != record->codes.end();
            EXPECT_EQ(sent, c.control);
        }
    }
}

TEST(UartlinkPortSettings, OpenPortFailsOnAMissingOrFailingPort) {
    uartlink_test::RigOptions options;
    options.radio = false;
    uartlink_test::UartlinkRig rig(options);
    std::string why;
    ASSERT_TRUE(rig.Start(&why)) << why;
    {
        Win32BCSP port;
        EXPECT_FALSE(port.openPort(u"COM9:", nullptr));
    }
    // The three flags are, in order, opening the port, setting the queue sizes and applying the
    // settings. Each row fails one step alone, so an ignored result at that step shows up by name
    // in the trace.
    struct Fault {
        const char* what;
        host::serial::PortFaults faults;
    } const kFaults[] = {
        {"open", {true, false, false}},
        {"queue sizes", {false, true, false}},
        {"settings", {false, false, true}},
    };
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.what);
        host::serial::SetPortFaults(u"COM4:", f.faults);
        Win32BCSP port;
        // This must stay an EXPECT: an ASSERT would leave the function on failure and skip the
        // clearing of the faults below.
        EXPECT_FALSE(port.openPort(u"COM4:", nullptr));
        host::serial::ClearPortFaults();
    }
}

}  // namespace
