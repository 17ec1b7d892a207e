// Host COM ports on pseudo-terminals: a separate program (here a far end
// opened on the slave tty) sits on the other side, and the port's DCB shows
// in the tty's termios.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_testing/device.h"
#include "serial/far_end.h"
#include "posix/termios_map.h"
#include "serial_test_port.h"
#include "host_testing/device_rig.h"

namespace {

using serial_test::ReadFar;
using serial_test::TestPort;

// A fresh fixture is built for each test, and a port local to the test body is destroyed before
// root_, so the port shuts down while the fixture still holds the directory its link lives in.
class HostSerialPty : public ::testing::Test {
protected:
    std::string LinkPath() const { return (root_.path() / "radio-tty").string(); }
    host_testing::TempDeviceRoot root_;
};

TEST_F(HostSerialPty, BytesCrossTheTtyBothWays) {
    std::string link = LinkPath();
    // The path is widened one char at a time, which keeps its meaning only for ASCII paths.
    TestPort port(5, {u"pty", false, std::u16string(link.begin(), link.end())});
    ASSERT_TRUE(port.loaded());
    auto tty = host_testing::RegistryString(HKEY_LOCAL_MACHINE, port.active_key(), u"TtyPath");
    ASSERT_TRUE(tty.has_value());
    EXPECT_EQ(tty->rfind(u"/dev/pts/", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    std::string error;
    // Opening through the link shows that it leads to the slave. This has to come before the port
    // writes, because OpenTtyFarEnd flushes input already waiting on the tty.
    auto far = host::serial::OpenTtyFarEnd(link, &error);
    ASSERT_NE(far, nullptr) << error;
    // A read returns as soon as some bytes are there and waits at most 5000 ms for the first; a
    // write gets 1000 ms in total.
    COMMTIMEOUTS t{MAXDWORD, MAXDWORD, 5000, 0, 1000};
    ASSERT_TRUE(SetCommTimeouts(port.handle(), &t));

    DWORD n = 0;
    ASSERT_TRUE(WriteFile(port.handle(), "\xC0to far\xC0", 8, &n, nullptr));
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(ReadFar(*far, 8), "\xC0to far\xC0") << "raw: no echo, no translation";

    // The mask is set before the far end writes, so the arrival happens while EV_RXCHAR is already
    // being watched.
    ASSERT_TRUE(SetCommMask(port.handle(), EV_RXCHAR));
    far->Write(reinterpret_cast<const uint8_t*>("to port\n"), 8);
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(port.handle(), &events, nullptr));
    EXPECT_EQ(events, static_cast<DWORD>(EV_RXCHAR));
    std::string got;
    // The event promises only that something arrived, so the 8 bytes may take several reads. A
    // read that times out with n == 0 fails the test instead of looping forever.
    while (got.size() < 8) {
        char buffer[16];
        ASSERT_TRUE(ReadFile(port.handle(), buffer, sizeof buffer, &n, nullptr));
        ASSERT_GT(n, 0u);
        got.append(buffer, n);
    }
    EXPECT_EQ(got, "to port\n");
}

TEST_F(HostSerialPty, SettingsMapToTermios) {
    TestPort port(5, {u"pty"});
    ASSERT_TRUE(port.loaded());
    auto tty = host_testing::RegistryString(HKEY_LOCAL_MACHINE, port.active_key(), u"TtyPath");
    ASSERT_TRUE(tty.has_value());
    std::string error;
    auto far = host::serial::OpenTtyFarEnd(std::string(tty->begin(), tty->end()), &error);
    ASSERT_NE(far, nullptr) << error;

    struct Case {
        DWORD baud;
        BYTE bits, parity, stop;
        bool rts_cts;
    } const kCases[] = {
        {115200, 8, EVENPARITY, ONESTOPBIT, true},    {57600, 7, NOPARITY, TWOSTOPBITS, false},
        {921600, 8, ODDPARITY, ONESTOPBIT, true},     {9600, 5, MARKPARITY, ONESTOPBIT, false},
        {230400, 6, SPACEPARITY, TWOSTOPBITS, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.baud);
        DCB dcb{};
        // Starting from the current DCB keeps the fields that the case does not set valid.
        ASSERT_TRUE(GetCommState(port.handle(), &dcb));
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.bits;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        dcb.fOutxCtsFlow = c.rts_cts;
        // termios has a single flag, CRTSCTS, for both directions, so CTS output flow and the RTS
        // handshake are switched together.
        dcb.fRtsControl = c.rts_cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
        ASSERT_TRUE(SetCommState(port.handle(), &dcb));
        // Linux keeps a pseudo-terminal at 8 bits without parity; the rest
        // of the line shows on the far side.
        auto line = far->Settings();
        EXPECT_EQ(line.baud, c.baud);
        // Both sides hold the DCB code and not a count: ONESTOPBIT is 0 and TWOSTOPBITS is 2.
        EXPECT_EQ(line.stop_bits, c.stop);
        EXPECT_EQ(line.rts_cts, c.rts_cts);

        // The whole mapping, on a termios record of its own.
        termios t{};
        ASSERT_TRUE(host::posix::ApplyToTermios(host::posix::SettingsFromDcb(dcb), &t));
        // The round trip covers what the pseudo-terminal cannot show, such as the 5 bits with mark
        // parity of the 9600 case.
        EXPECT_EQ(host::posix::SettingsFromTermios(t), host::posix::SettingsFromDcb(dcb));
    }

    // A tty has no speed code for every rate, and no 1.5 stop bits.
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port.handle(), &dcb));
    DCB odd = dcb;
    odd.BaudRate = 12345;
    SetLastError(0);
    EXPECT_FALSE(SetCommState(port.handle(), &odd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Going back to the accepted DCB leaves the stop bits as the one field that can cause the
    // refusal.
    odd = dcb;
    odd.StopBits = ONE5STOPBITS;
    EXPECT_FALSE(SetCommState(port.handle(), &odd));
}

TEST_F(HostSerialPty, TheLinkNeverReplacesAFile) {
    std::string path = LinkPath();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the port tries to place its link.
    std::ofstream(path) << "keep me";
    TestPort port(5, {u"pty", false, std::u16string(path.begin(), path.end())});
    EXPECT_FALSE(port.loaded());
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST_F(HostSerialPty, AFarEndThatGoesAwayLeavesTheLineSilent) {
    TestPort port(5, {u"pty"});
    ASSERT_TRUE(port.loaded());
    auto tty = host_testing::RegistryString(HKEY_LOCAL_MACHINE, port.active_key(), u"TtyPath");
    std::string error;
    auto far = host::serial::OpenTtyFarEnd(std::string(tty->begin(), tty->end()), &error);
    ASSERT_NE(far, nullptr) << error;
    // The port's line keeps a slave descriptor of its own for the settings, so this need not be
    // the last close of the tty.
    far.reset();
    // With these values a read returns at once with whatever is queued, even nothing, and a write
    // gets 200 ms.
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 200};
    ASSERT_TRUE(SetCommTimeouts(port.handle(), &t));
    char buffer[8];
    // The 99 shows that ReadFile itself stores the zero count.
    DWORD n = 99;
    ASSERT_TRUE(ReadFile(port.handle(), buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(WriteFile(port.handle(), "x", 1, &n, nullptr)) << "a UART sends into the void";
}

}  // namespace
