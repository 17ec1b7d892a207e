#include "bonding.h"

#include <chrono>
#include <optional>

#include "air/rendezvous.h"
#include "air/settings.h"
#include "air/tcp_air.h"
#include "chooser.h"
#include "library.h"
#include "quorl.h"

namespace quorl {

DWORD Bond(const CBdAddress& peer, const std::u16string& pin) {
    host::air::TcpAir* air = host::air::CurrentAir();
    if (air == nullptr) return QR_ERR_UNREACHABLE;  // alone: nobody to bond with
    switch (air->Pair(peer, host::air::ToUtf8(pin))) {
        case host::air::PairStatus::kOk:
            return 0;
        case host::air::PairStatus::kUnreachable:
            return QR_ERR_UNREACHABLE;
        default:
            return QR_ERR_BONDING_FAILED;
    }
}

namespace {

// The far device's name as the air lists it; the PIN prompt says who asks.
std::optional<std::string> AskUserForPin(host::air::TcpAir* air, const CBdAddress& from) {
    Candidate device;
    device.address = from;
    air->RemoteName(from, &device.name);
    Library::Get().RecordPinPrompt(nullptr, device);
    std::u16string pin;
    const DWORD timeoutMs =
        static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(host::air::kPinPromptTime).count());
    if (CurrentChooser().AskPin(nullptr, device, timeoutMs, &pin) != Choice::kPicked) return std::nullopt;
    return host::air::ToUtf8(pin);
}

}  // namespace

void AnswerPairingRequests() {
    host::air::TcpAir* air = host::air::CurrentAir();
    if (air == nullptr) return;  // alone: nobody asks
    air->SetPinAsker([air](const CBdAddress& from) { return AskUserForPin(air, from); });
}

bool IsBonded(const CBdAddress& peer) {
    if (host::air::TcpAir* air = host::air::CurrentAir()) return air->Bonded(peer);
    return host::air::RegistryKeyStore().Load(peer).has_value();  // where the air keeps them
}

}  // namespace quorl
