// Opcodes, access codes and classes of device.
#include "parlex_hci.h"

#include "archive_io.h"

PARLEX_DEFINE_NAME(COpCode)
PARLEX_DEFINE_NAME(CHciLap)
PARLEX_DEFINE_NAME(CHciClassOfDevice)

namespace {

// Three bytes held most significant first travel least significant first.
DWORD SerializeThreeBytes(SArchive& ar, BYTE ab[3]) {
    // The value 0x9E8B33 is held as 9E 8B 33 and travels as 33 8B 9E. On a load, ab is written
    // only after all three bytes have been read.
    BYTE wire[3] = {ab[2], ab[1], ab[0]};
    PARLEX_TRY(parlex::Bytes(ar, wire, 3));
    if (!ar.IsStoring()) {
        ab[0] = wire[2];
        ab[1] = wire[1];
        ab[2] = wire[0];
    }
    return 0;
}

// The inverse of SetThreeBytes: 02 03 04 gives 0x020304, so the top byte of the result is always
// zero.
DWORD ThreeBytesValue(const BYTE ab[3]) { return (ab[0] << 16) | (ab[1] << 8) | ab[2]; }

// Bits 24 and up are dropped, so 0x01020304 is kept as 02 03 04.
void SetThreeBytes(BYTE ab[3], DWORD dwValue) {
    ab[0] = static_cast<BYTE>(dwValue >> 16);
    ab[1] = static_cast<BYTE>(dwValue >> 8);
    ab[2] = static_cast<BYTE>(dwValue);
}

}  // namespace

DWORD COpCode::Serialize(SArchive& ar) { return parlex::Word(ar, m_wOpCode); }

CHciLap::CHciLap() : m_abLap{} {}
// The array needs no initializer here because SetValue writes all three bytes.
CHciLap::CHciLap(DWORD dwLap) { SetValue(dwLap); }
DWORD CHciLap::GetValue() const { return ThreeBytesValue(m_abLap); }
void CHciLap::SetValue(DWORD dwLap) { SetThreeBytes(m_abLap, dwLap); }
DWORD CHciLap::Serialize(SArchive& ar) { return SerializeThreeBytes(ar, m_abLap); }

CHciClassOfDevice::CHciClassOfDevice() : m_abClass{} {}
CHciClassOfDevice::CHciClassOfDevice(DWORD dwClass) { SetValue(dwClass); }
DWORD CHciClassOfDevice::GetValue() const { return ThreeBytesValue(m_abClass); }
void CHciClassOfDevice::SetValue(DWORD dwClass) { SetThreeBytes(m_abClass, dwClass); }
DWORD CHciClassOfDevice::Serialize(SArchive& ar) { return SerializeThreeBytes(ar, m_abClass); }
