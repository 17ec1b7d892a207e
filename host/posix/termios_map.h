// DCB settings on a Linux tty: baud rate, character size, parity, stop bits
// and RTS/CTS flow control in termios, and back.
#pragma once

#include <termios.h>

#include "posix/line_settings.h"

namespace host::posix {

// Sets the line fields of `t` (speed and c_cflag) from `settings`; false when
// a tty cannot carry them (a rate without a termios speed, 1.5 stop bits).
bool ApplyToTermios(const LineSettings& settings, termios* t);
// The line settings a termios record describes.
LineSettings SettingsFromTermios(const termios& t);
// Raw mode without touching the line fields: no echo, no line editing, no
// signals, no translation, reads return what has arrived.
void MakeRawKeepingLine(termios* t);

}  // namespace host::posix
