// Bonding by PIN through the stack core's bonding seam (corvex_air.h),
// which the air between handhelds fills with its PIN pairing; without it
// this handheld bonds with nobody, and its bonds are the link keys the
// stack keeps.
#pragma once

#include <windows.h>

#include <string>

#include "parlex.h"

namespace quorl {

// 0, QR_ERR_BONDING_FAILED (the peer refused the PIN) or QR_ERR_UNREACHABLE.
DWORD Bond(const CBdAddress& peer, const std::u16string& pin);
// Whether a link key for the device is kept.
bool IsBonded(const CBdAddress& peer);
// From now on, a device that asks to pair with this handheld while no PIN
// is set for it is answered with the PIN this handheld's user gives in the
// PIN prompt (cancelled or unanswered within the pairing time: refused).
void AnswerPairingRequests();

}  // namespace quorl
