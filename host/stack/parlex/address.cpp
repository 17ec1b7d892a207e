/*
 * Holds Bluetooth device addresses and UUIDs as plain values and moves both through an archive in
 * either direction. Address parts given by callers or read from an archive pass through Set, so
 * its mask applies to them all. A UUID remembers its width of 2, 4 or 16 bytes, which decides its
 * archive form and the member that holds its value. Comparison ignores that width by expanding
 * both sides to 16 bytes.
 */
#include "parlex_address.h"

#include <cstring>

#include "archive_io.h"

PARLEX_DEFINE_NAME(CBdAddress)
PARLEX_DEFINE_NAME(CUuid)

CBdAddress::CBdAddress() : m_dwLap(0), m_bUap(0), m_wNap(0) {}

CBdAddress::CBdAddress(DWORD dwLap, BYTE bUap, WORD wNap) { Set(dwLap, bUap, wNap); }

CBdAddress::CBdAddress(const BD_ADDR& address) { SetAddress(address); }

void CBdAddress::Set(DWORD dwLap, BYTE bUap, WORD wNap) {
    // Only 24 bits are kept, so 0xFF123456 becomes 0x123456 and operator== can compare the fields
    // directly.
    m_dwLap = dwLap & 0x00FFFFFF;
    m_bUap = bUap;
    m_wNap = wNap;
}

BD_ADDR CBdAddress::GetAddress() const {
    BD_ADDR address{};
    address.LAP = m_dwLap;
    address.UAP = m_bUap;
    address.NAP = m_wNap;
    return address;
}

void CBdAddress::SetAddress(const BD_ADDR& address) { Set(address.LAP, address.UAP, address.NAP); }

// Least significant byte first: LAP 0x123456, UAP 0x3A and NAP 0x000A give 56 34 12 3A 0A 00.
void CBdAddress::GetBytes(BYTE abAddress[BD_ADDR_BYTES]) const {
    abAddress[0] = static_cast<BYTE>(m_dwLap);
    abAddress[1] = static_cast<BYTE>(m_dwLap >> 8);
    abAddress[2] = static_cast<BYTE>(m_dwLap >> 16);
    abAddress[3] = m_bUap;
    abAddress[4] = static_cast<BYTE>(m_wNap);
    abAddress[5] = static_cast<BYTE>(m_wNap >> 8);
}

void CBdAddress::SetBytes(const BYTE abAddress[BD_ADDR_BYTES]) {
    Set(abAddress[0] | (abAddress[1] << 8) | (abAddress[2] << 16), abAddress[3],
        static_cast<WORD>(abAddress[4] | (abAddress[5] << 8)));
}

DWORD CBdAddress::Serialize(SArchive& ar) {
    BYTE ab[BD_ADDR_BYTES];
    // Needed for storing; when loading, the archive's bytes replace these before SetBytes takes
    // them.
    GetBytes(ab);
    PARLEX_TRY(parlex::Bytes(ar, ab, BD_ADDR_BYTES));
    if (!ar.IsStoring()) SetBytes(ab);
    return 0;
}

bool CBdAddress::operator==(const CBdAddress& other) const {
    return m_dwLap == other.m_dwLap && m_bUap == other.m_bUap && m_wNap == other.m_wNap;
}

// ---- CUuid -------------------------------------------------------------------

namespace {

// The Bluetooth base UUID, 00000000-0000-1000-8000-00805F9B34FB.
constexpr BYTE kBaseUuid[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

}  // namespace

CUuid::CUuid() : m_dwSize(2), m_dwShort(0), m_abLong{} {}

CUuid CUuid::FromUuid16(WORD wValue) {
    CUuid uuid;
    uuid.SetUuid16(wValue);
    return uuid;
}

CUuid CUuid::FromUuid32(DWORD dwValue) {
    CUuid uuid;
    uuid.SetUuid32(dwValue);
    return uuid;
}

void CUuid::SetUuid16(WORD wValue) {
    // m_abLong keeps its old bytes here; it counts only while m_dwSize is 16.
    m_dwSize = 2;
    m_dwShort = wValue;
}

void CUuid::SetUuid32(DWORD dwValue) {
    m_dwSize = 4;
    m_dwShort = dwValue;
}

void CUuid::SetUuid128(const BYTE abValue[16]) {
    m_dwSize = 16;
    memcpy(m_abLong, abValue, 16);
    m_dwShort = (abValue[0] << 24) | (abValue[1] << 16) | (abValue[2] << 8) | abValue[3];
}

void CUuid::GetUuid128(BYTE abValue[16]) const {
    if (m_dwSize == 16) {
        memcpy(abValue, m_abLong, 16);
        return;
    }
    // A short value replaces the first four bytes of the base, so 0x1101 becomes
    // 00001101-0000-1000-8000-00805F9B34FB.
    memcpy(abValue, kBaseUuid, 16);
    abValue[0] = static_cast<BYTE>(m_dwShort >> 24);
    abValue[1] = static_cast<BYTE>(m_dwShort >> 16);
    abValue[2] = static_cast<BYTE>(m_dwShort >> 8);
    abValue[3] = static_cast<BYTE>(m_dwShort);
}

DWORD CUuid::Serialize(SArchive& ar) {
    BYTE bSize = static_cast<BYTE>(m_dwSize);
    PARLEX_TRY(parlex::Byte(ar, bSize));
    // When loading, the width now comes from the archive and picks the branch and byte count
    // below, so other values stop here.
    if (bSize != 2 && bSize != 4 && bSize != 16) return PARLEX_ERR_INVALID_DATA;
    if (bSize == 16) {
        BYTE ab[16];
        memcpy(ab, m_abLong, 16);
        PARLEX_TRY(parlex::Bytes(ar, ab, 16));
        if (!ar.IsStoring()) SetUuid128(ab);
        return 0;
    }
    ULONGLONG value = m_dwShort;
    PARLEX_TRY(parlex::BigEndian(ar, value, bSize));
    if (!ar.IsStoring()) {
        if (bSize == 2)
            SetUuid16(static_cast<WORD>(value));
        else
            SetUuid32(static_cast<DWORD>(value));
    }
    return 0;
}

bool CUuid::operator==(const CUuid& other) const {
    // The 16-bit 0x1101 thus equals its 32-bit and 128-bit forms, although the three serialise
    // differently.
    BYTE a[16], b[16];
    GetUuid128(a);
    other.GetUuid128(b);
    return memcmp(a, b, 16) == 0;
}
