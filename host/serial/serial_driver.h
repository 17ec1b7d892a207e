// The host's serial driver module and its default ports.
#pragma once

#include <string>

namespace host::serial {

inline constexpr char16_t kSerialDriverModule[] = u"serial.dll";

// Makes "serial.dll" loadable (done once when the host starts).
void RegisterSerialDriver();

// Writes the default registry content of the serial ports and of the BCSP
// transport set-up (the radio's UART as COM1 on the pipe "radio", Uartlink
// and its names at the LGX device) into the live registry; keys that exist
// are updated. Part of a new device's default content (host/boot).
void WriteSerialDefaultRegistry();

}  // namespace host::serial
