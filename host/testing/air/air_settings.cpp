/*
 * Gives callers plain functions over the air's settings, address text and current TcpAir. Settings
 * are written by name, or by subkey and name, and InstallConfiguredAir then installs an air and
 * reports whether there is a current one. StopAir and ExposedAirPorts look up the current air on
 * each call instead of keeping a pointer, so they also work when none is installed.
 */
#include "host_testing/air_settings.h"

#include <stdlib.h>

#include "air/address_text.h"
#include "air/configured_air.h"
#include "air/settings.h"
#include "air/tcp_air.h"

namespace host_testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "air-test-XXXXXX").string();
    // mkdtemp writes the final name into the pattern and returns a pointer into that same buffer,
    // so `pattern` must outlive the assignment below.
    char* made = ::mkdtemp(pattern.data());
    path_ = made ? made : pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

bool WriteAirSetting(const std::u16string& name, DWORD value) { return host::air::WriteAirDword(name, value); }

bool WriteAirSetting(const std::u16string& name, const std::u16string& value) {
    return host::air::WriteAirString(name, value);
}

bool WriteAirSetting(const std::u16string& subkey, const std::u16string& name, DWORD value) {
    return host::air::WriteAirSubValue(subkey, name, REG_DWORD, &value, sizeof(value));
}

bool WriteAirSetting(const std::u16string& subkey, const std::u16string& name, const std::u16string& value) {
    // The size is in bytes and counts the terminating null: a value of three characters gives (3 +
    // 1) * 2 = 8.
    return host::air::WriteAirSubValue(subkey, name, REG_SZ, value.c_str(),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

bool ParseAirAddress(const std::string& text, AirAddress* address) {
    CBdAddress parsed;
    // The caller's address is written only after the text has parsed, so a failed call leaves it
    // unchanged.
    if (!host::air::ParseAddress(text, &parsed)) return false;
    *address = AirAddress{parsed.GetLap(), parsed.GetUap(), parsed.GetNap()};
    return true;
}

std::string FormatAirAddress(const AirAddress& address) {
    return host::air::FormatAddress(CBdAddress(address.lap, address.uap, address.nap));
}

bool InstallConfiguredAir() {
    host::air::InstallConfiguredAir();
    return host::air::CurrentAir() != nullptr;
}

void StopAir() {
    if (host::air::TcpAir* air = host::air::CurrentAir()) air->Stop();
}

std::map<BYTE, uint16_t> ExposedAirPorts() {
    host::air::TcpAir* air = host::air::CurrentAir();
    // No current air gives an empty map, the same result as an air that exposes no ports.
    return air != nullptr ? air->ExposedPorts() : std::map<BYTE, uint16_t>{};
}

}  // namespace host_testing
