// The default registry of the serial ports and of the BCSP transport set-up,
// as installation writes it.
#include "registry/registry_values.h"
#include "registry/registry_store.h"
#include "serial/serial_driver.h"

namespace host::serial {
namespace {

constexpr char16_t kRadioPort[] = u"Drivers\\BuiltIn\\Serial1";
constexpr char16_t kUartlink[] = u"Drivers\\BuiltIn\\Uartlink";
constexpr char16_t kLgxNames[] = u"Drivers\\BuiltIn\\LGX\\Names\\";
constexpr char16_t kBcspSettings[] = u"Software\\Norvane Labs\\Bluetooth\\BCSP";

}  // namespace

void WriteSerialDefaultRegistry() {
    // The radio's UART: COM1 on the in-process pipe "radio".
    SetRegistryString(HKEY_LOCAL_MACHINE, kRadioPort, DEVLOAD_DLLNAME_VALNAME, kSerialDriverModule);
    SetRegistryString(HKEY_LOCAL_MACHINE, kRadioPort, DEVLOAD_PREFIX_VALNAME, u"COM");
    SetRegistryDword(HKEY_LOCAL_MACHINE, kRadioPort, DEVLOAD_INDEX_VALNAME, 1);
    SetRegistryDword(HKEY_LOCAL_MACHINE, kRadioPort, DEVLOAD_LOADORDER_VALNAME, 1);
    SetRegistryString(HKEY_LOCAL_MACHINE, kRadioPort, u"Backend", u"pipe");
    SetRegistryString(HKEY_LOCAL_MACHINE, kRadioPort, u"Pipe", u"radio");

    // The BCSP transport is started on demand (ActivateDevice) by the one
    // who brings the radio up, never at boot.
    SetRegistryString(HKEY_LOCAL_MACHINE, kUartlink, DEVLOAD_DLLNAME_VALNAME, u"Uartlink.dll");
    SetRegistryString(HKEY_LOCAL_MACHINE, kUartlink, DEVLOAD_PREFIX_VALNAME, u"BTD");
    SetRegistryDword(HKEY_LOCAL_MACHINE, kUartlink, DEVLOAD_INDEX_VALNAME, 1);
    SetRegistryDword(HKEY_LOCAL_MACHINE, kUartlink, DEVLOAD_FLAGS_VALNAME, DEVFLAGS_NOLOAD);

    // Its names at the LGX device (whose key the built-in drivers' part
    // writes first): the port with the key that records the process using
    // the link, and the key of the port settings.
    std::u16string names = kLgxNames;
    SetRegistryString(HKEY_LOCAL_MACHINE, names + u"Bluetooth Serial", u"Value", u"COM1:");
    SetRegistryString(HKEY_LOCAL_MACHINE, names + u"Bluetooth Serial", u"Path", kUartlink);
    SetRegistryString(HKEY_LOCAL_MACHINE, names + u"BCSP", u"Value", u"");
    SetRegistryString(HKEY_LOCAL_MACHINE, names + u"BCSP", u"Path", kBcspSettings);
    SetRegistryString(HKEY_LOCAL_MACHINE, kBcspSettings, u"config", u"115200 8 E 1 1 1 0");
}

}  // namespace host::serial
