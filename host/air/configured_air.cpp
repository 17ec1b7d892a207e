/*
 * Turns the settings into a running air, or into null when they leave it off or the start fails,
 * in which case nothing is made current. Exposed ports that could not be bound are only reported
 * on stderr, and the air runs without them. InstallConfiguredAir hands the stack a start function
 * and the bonding; the air starts when that function is called.
 */
#include "air/configured_air.h"

#include <cstdio>
#include <map>

#include "air/address_text.h"
#include "air/bonding.h"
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
    const std::map<BYTE, uint16_t> listening = air->ExposedPorts();
    for (const auto& [channel, port] : settings.exposed) {
        auto bound = listening.find(channel);
        if (bound == listening.end())
            std::fprintf(stderr, "air: channel %u cannot be exposed on 127.0.0.1:%u (port in use)\n", channel, port);
        else if (port == 0)  // any free port: say which one the system gave
            std::fprintf(stderr, "air: channel %u exposed on 127.0.0.1:%u\n", channel, bound->second);
    }
    *local = air->Local();
    // Only a plain pointer is registered here; ownership goes to the caller.
    SetCurrentAir(air.get());
    return air;
}

namespace {

corvex::Air* StartConfiguredAir(corvex::AirHost* host, corvex::AirDevice* local) {
    // Ownership leaves the unique_ptr here; a null result stays null.
    return CreateConfiguredAir(host, local).release();
}

}  // namespace

void InstallConfiguredAir() {
    CorvexSetStartAir(StartConfiguredAir);
    CorvexSetAirBonding(&TheAirBonding());
}

}  // namespace host::air
