// The host's serial driver module and its default ports.
#pragma once

#include <string>

namespace host::serial {

inline constexpr char16_t kSerialDriverModule[] = u"serial.dll";

// Makes "serial.dll" loadable (done once when the host starts).
void RegisterSerialDriver();

// Registers the default registry content of the serial ports and of the
// BCSP transport set-up (the radio's UART as COM1 on the pipe "radio", the
// Uartlink driver key, which boot does not load, and its LGX names).
void RegisterSerialDefaultContent();
// Writes that content into the live registry now (keys that exist are
// updated); for a device whose registry was made before it existed.
void WriteSerialDefaultRegistry();

}  // namespace host::serial
