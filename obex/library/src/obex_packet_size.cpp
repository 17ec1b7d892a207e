// The maximum packet length this side announces in CONNECT: a multiple of
// the link's frame size. The multiple is 4, or 2 when the device's host
// controller link is configured as protocol 2 ("HciProtocol" under the
// device manager's key), read once.
#include "obex_transport.h"
#include "obex_wire.h"

namespace obex {
namespace {

BYTE g_multiplier = 0;  // 0 until read

BYTE ReadPacketMultiplier() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, TEXT("\\Software\\Norvane Labs\\Nodeward\\1.0"), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return 4;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    const LONG result =
        RegQueryValueEx(key, TEXT("HciProtocol"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return (result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value == 2) ? 2 : 4;
}

}  // namespace

BYTE PacketMultiplier() {
    if (!g_multiplier) g_multiplier = ReadPacketMultiplier();
    return g_multiplier;
}

void ForgetPacketMultiplier() { g_multiplier = 0; }

WORD AdvertisedMaxPacket(WORD frameSize) {
    const WORD max = static_cast<WORD>(PacketMultiplier() * frameSize);
    return max <= kMinMaxPacket ? kMinMaxPacket : max;
}

}  // namespace obex
