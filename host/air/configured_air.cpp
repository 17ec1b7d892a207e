#include "air/configured_air.h"

#include <cstdio>

#include "air/address_text.h"
#include "air/tcp_air.h"

namespace host::air {

std::unique_ptr<corvex::Air> CreateConfiguredAir(corvex::AirHost* host, corvex::AirDevice* local) {
    AirSettings settings = ReadAirSettings();
    if (!settings.enabled) return nullptr;
    std::string error;
    std::unique_ptr<TcpAir> air = TcpAir::Start(host, settings, std::make_shared<RegistryKeyStore>(), &error);
    if (!air) {
        std::fprintf(stderr, "air: cannot go on the air (%s); this handheld stays alone\n", error.c_str());
        return nullptr;
    }
    for (const auto& [channel, port] : settings.exposed)
        if (air->ExposedPorts().count(channel) == 0)
            std::fprintf(stderr, "air: channel %u cannot be exposed on 127.0.0.1:%u (port in use)\n", channel, port);
    *local = air->Local();
    SetCurrentAir(air.get());
    return air;
}

namespace {

corvex::Air* StartConfiguredAir(corvex::AirHost* host, corvex::AirDevice* local) {
    return CreateConfiguredAir(host, local).release();
}

}  // namespace

void InstallConfiguredAir() { CorvexSetStartAir(StartConfiguredAir); }

}  // namespace host::air
