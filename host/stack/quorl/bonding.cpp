#include "bonding.h"

#include "air/rendezvous.h"
#include "air/settings.h"
#include "air/tcp_air.h"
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

bool IsBonded(const CBdAddress& peer) {
    if (host::air::TcpAir* air = host::air::CurrentAir()) return air->Bonded(peer);
    return host::air::RegistryKeyStore().Load(peer).has_value();  // where the air keeps them
}

}  // namespace quorl
