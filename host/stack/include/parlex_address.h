// Bluetooth device addresses and UUIDs.
#pragma once

#include <windows.h>

#include <cstddef>

#include "parlex_object.h"

class SArchive;

// The address structure that the stack's interfaces take: the 24-bit lower
// address part (LAP) in the low bits of a 32-bit word, the upper address
// part (UAP) and the non-significant address part (NAP).
typedef struct _BD_ADDR {
    DWORD LAP;
    BYTE UAP;
    WORD NAP;
} BD_ADDR;
static_assert(sizeof(BD_ADDR) == 8);
static_assert(offsetof(BD_ADDR, UAP) == 4 && offsetof(BD_ADDR, NAP) == 6);

// Bytes of an address in its serialised form (the Bluetooth HCI order:
// LAP low byte first, then UAP, then NAP little-endian).
#define BD_ADDR_BYTES 6

class __declspec(dllexport) CBdAddress : public SObject {
public:
    CBdAddress();
    CBdAddress(DWORD dwLap, BYTE bUap, WORD wNap);  // the LAP keeps its low 24 bits
    explicit CBdAddress(const BD_ADDR& address);
    PARLEX_DECLARE_NAME();

    DWORD GetLap() const { return m_dwLap; }
    BYTE GetUap() const { return m_bUap; }
    WORD GetNap() const { return m_wNap; }
    void Set(DWORD dwLap, BYTE bUap, WORD wNap);
    BD_ADDR GetAddress() const;
    void SetAddress(const BD_ADDR& address);

    // The 6-byte form: 45 23 01 5B 02 00 for NAP 0x0002, UAP 0x5B, LAP 0x012345.
    void GetBytes(BYTE abAddress[BD_ADDR_BYTES]) const;
    void SetBytes(const BYTE abAddress[BD_ADDR_BYTES]);
    // Reads or writes the 6-byte form by the archive's mode; 0 or an archive error.
    virtual DWORD Serialize(SArchive& ar);

    bool operator==(const CBdAddress& other) const;
    bool operator!=(const CBdAddress& other) const { return !(*this == other); }

private:
    DWORD m_dwLap;
    BYTE m_bUap;
    WORD m_wNap;
};

// A UUID in its 16-, 32- or 128-bit form. Short forms stand for the
// Bluetooth base UUID 00000000-0000-1000-8000-00805F9B34FB with the value in
// its first 32 bits, so equality compares the full 128-bit values.
class __declspec(dllexport) CUuid : public SObject {
public:
    CUuid();  // the 16-bit UUID 0
    static CUuid FromUuid16(WORD wValue);
    static CUuid FromUuid32(DWORD dwValue);
    PARLEX_DECLARE_NAME();

    void SetUuid16(WORD wValue);
    void SetUuid32(DWORD dwValue);
    void SetUuid128(const BYTE abValue[16]);    // most significant byte first
    DWORD GetSize() const { return m_dwSize; }  // 2, 4 or 16 bytes
    WORD GetUuid16() const { return static_cast<WORD>(m_dwShort); }
    DWORD GetUuid32() const { return m_dwShort; }
    // The 128-bit value, most significant byte first.
    void GetUuid128(BYTE abValue[16]) const;
    // Reads or writes a size byte (2, 4 or 16) and the value, most
    // significant byte first; 0, an archive error or PARLEX_ERR_INVALID_DATA.
    virtual DWORD Serialize(SArchive& ar);

    bool operator==(const CUuid& other) const;
    bool operator!=(const CUuid& other) const { return !(*this == other); }

private:
    DWORD m_dwSize;
    DWORD m_dwShort;    // the 16- or 32-bit value
    BYTE m_abLong[16];  // the 128-bit value when the size is 16
};
