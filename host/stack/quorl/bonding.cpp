/*
 * Bonds with peers and answers pairing requests through the stack core's air bonding interface,
 * which is fetched anew on each call. Without that interface, bonding fails as unreachable,
 * pairing requests get no handler, and only stored link keys count as bonds.
 */
#include "bonding.h"

#include "chooser.h"
#include "corvex_air.h"
#include "library.h"
#include "quorl.h"

namespace quorl {

DWORD Bond(const CBdAddress& peer, const std::u16string& pin) {
    const corvex::AirBonding* bonding = CorvexGetAirBonding();
    if (bonding == nullptr) return QR_ERR_UNREACHABLE;  // alone: nobody to bond with
    switch (bonding->bond(peer, pin)) {
        case corvex::BondResult::kBonded:
            return 0;
        case corvex::BondResult::kUnreachable:
            return QR_ERR_UNREACHABLE;
        case corvex::BondResult::kRefused:
            break;
    }
    return QR_ERR_BONDING_FAILED;
}

namespace {

// The PIN prompt says who asks.
BOOL AskUserForPin(const CBdAddress& from, const std::u16string& name, std::u16string* pin) {
    Candidate device;
    device.address = from;
    device.name = name;
    // Recorded before the user is asked, so a prompt that ends without a PIN is recorded too.
    Library::Get().RecordPinPrompt(nullptr, device);
    return CurrentChooser().AskPin(nullptr, device, corvex::kPinPromptMs, pin) == Choice::kPicked;
}

}  // namespace

void AnswerPairingRequests() {
    if (const corvex::AirBonding* bonding = CorvexGetAirBonding()) bonding->answerPairing(AskUserForPin);
}

bool IsBonded(const CBdAddress& peer) {
    if (const corvex::AirBonding* bonding = CorvexGetAirBonding()) return bonding->bonded(peer);
    // Only the presence of a key matters; the key bytes loaded here are not used.
    BYTE key[corvex::kLinkKeyBytes];
    return CorvexLoadLinkKey(&peer, key) != FALSE;  // off the air: the keys the stack keeps
}

}  // namespace quorl
