#include "host_testing/air_settings.h"

#include <stdlib.h>

#include "air/configured_air.h"
#include "air/settings.h"
#include "air/tcp_air.h"

namespace host_testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "air-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    path_ = made ? made : pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool WriteAirSetting(const std::u16string& name, DWORD value) { return host::air::WriteAirDword(name, value); }

bool WriteAirSetting(const std::u16string& name, const std::u16string& value) {
    return host::air::WriteAirString(name, value);
}

bool InstallConfiguredAir() {
    host::air::InstallConfiguredAir();
    return host::air::CurrentAir() != nullptr;
}

void StopAir() {
    if (host::air::TcpAir* air = host::air::CurrentAir()) air->Stop();
}

}  // namespace host_testing
