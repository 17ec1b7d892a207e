#include "air/bonding.h"

#include <optional>
#include <string>

#include "air/rendezvous.h"
#include "air/settings.h"
#include "air/tcp_air.h"

namespace host::air {
namespace {

corvex::BondResult Bond(const CBdAddress& peer, const std::u16string& pin) {
    TcpAir* air = CurrentAir();
    if (air == nullptr) return corvex::BondResult::kUnreachable;  // alone: nobody to bond with
    std::string text = ToUtf8(pin);
    PairStatus status = air->Pair(peer, text);
    text.assign(text.size(), '\0');
    switch (status) {
        case PairStatus::kOk:
            return corvex::BondResult::kBonded;
        case PairStatus::kUnreachable:
            return corvex::BondResult::kUnreachable;
        default:
            return corvex::BondResult::kRefused;
    }
}

bool Bonded(const CBdAddress& peer) {
    if (TcpAir* air = CurrentAir()) return air->Bonded(peer);
    return RegistryKeyStore().Load(peer).has_value();  // where the air keeps them
}

void AnswerPairing(corvex::PFN_ASK_PIN ask) {
    TcpAir* air = CurrentAir();
    if (air == nullptr || ask == nullptr) return;  // alone: nobody asks
    air->SetPinAsker([air, ask](const CBdAddress& from) -> std::optional<std::string> {
        // The far device's name as the air lists it: the user sees who asks.
        std::u16string name, pin;
        air->RemoteName(from, &name);
        if (!ask(from, name, &pin)) return std::nullopt;
        std::string text = ToUtf8(pin);
        pin.assign(pin.size(), u'\0');
        return text;
    });
}

constexpr corvex::AirBonding kBonding = {Bond, Bonded, AnswerPairing};

}  // namespace

const corvex::AirBonding& TheAirBonding() { return kBonding; }

}  // namespace host::air
