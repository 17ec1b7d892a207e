/*
 * Translates between LineSettings and termios through two tables, rates and character sizes, which
 * both directions scan. ApplyToTermios checks every setting before it writes, so a refusal leaves
 * the record as it was. MakeRawKeepingLine stays out of the speed and c_cflag, so it can run
 * before or after ApplyToTermios on the same record.
 */
#include "posix/termios_map.h"

namespace host::posix {
namespace {

struct Speed {
    uint32_t baud;
    speed_t code;
};

// A rate missing here is refused by ApplyToTermios and reads back as 0 from SettingsFromTermios.
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {3000000, B3000000}, {4000000, B4000000},
};

struct CharSize {
    uint8_t bits;
    tcflag_t flag;
};
constexpr CharSize kSizes[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

}  // namespace

bool ApplyToTermios(const LineSettings& s, termios* t) {
    const Speed* speed = nullptr;
    for (const Speed& candidate : kSpeeds)
        if (candidate.baud == s.baud) speed = &candidate;
    const CharSize* size = nullptr;
    for (const CharSize& candidate : kSizes)
        if (candidate.bits == s.data_bits) size = &candidate;
    // Parity values above SPACEPARITY must stop here: the switch below would take them for no
    // parity.
    if (!speed || !size || s.stop_bits == ONE5STOPBITS || s.parity > SPACEPARITY) return false;

    cfsetispeed(t, speed->code);
    cfsetospeed(t, speed->code);
    // CSIZE is a field of several bits, so the old size has to go first: CS7 or-ed onto CS8 would
    // still read as CS8.
    t->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CREAD turns the receiver on; CLOCAL makes the tty ignore the carrier line.
    t->c_cflag |= size->flag | CREAD | CLOCAL;
    switch (s.parity) {
        case ODDPARITY:
            t->c_cflag |= PARENB | PARODD;
            break;
        case EVENPARITY:
            t->c_cflag |= PARENB;
            break;
        case MARKPARITY:
            // CMSPAR turns the parity bit into a constant, and PARODD then picks its value: set
            // for mark (1), clear for space (0).
            t->c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case SPACEPARITY:
            t->c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    if (s.stop_bits == TWOSTOPBITS) t->c_cflag |= CSTOPB;
    if (s.rts_cts) t->c_cflag |= CRTSCTS;
    return true;
}

LineSettings SettingsFromTermios(const termios& t) {
    LineSettings s;
    speed_t code = cfgetospeed(&t);
    s.baud = 0;
    for (const Speed& candidate : kSpeeds)
        if (candidate.code == code) s.baud = candidate.baud;
    for (const CharSize& candidate : kSizes)
        if ((t.c_cflag & CSIZE) == candidate.flag) s.data_bits = candidate.bits;
    if (!(t.c_cflag & PARENB)) {
        s.parity = NOPARITY;
    } else if (t.c_cflag & CMSPAR) {
        s.parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    } else {
        s.parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    }
    s.stop_bits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    s.rts_cts = (t.c_cflag & CRTSCTS) != 0;
    return s;
}

void MakeRawKeepingLine(termios* t) {
    t->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t->c_oflag &= ~OPOST;
    t->c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    // With VMIN 1 and VTIME 0 a blocking read waits for one byte and no timer runs.
    t->c_cc[VMIN] = 1;
    t->c_cc[VTIME] = 0;
}

}  // namespace host::posix
