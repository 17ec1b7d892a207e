/*
 * Converts device addresses to and from dotted hex text, decides which classes of device a filter
 * admits, and reorders a device list around a preselected address. The functions keep no state
 * between calls. The preselection is read by the same strict parser as the address text in info
 * records, so the two accept exactly the same form.
 */
#include "device_list.h"

#include <algorithm>

#include "quorl.h"

namespace quorl {
namespace {

// Gives -1 for a non-digit, which lets ParseAddressText reject a bad group with a plain sign
// check.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Filter bits that select a major device class (bits 8-12 of the class of device).
struct MajorClassBit {
    DWORD bit;
    DWORD major;
};
constexpr MajorClassBit kMajorClasses[] = {
    {QR_CLASS_COMPUTER, 0x01}, {QR_CLASS_PHONE, 0x02},      {QR_CLASS_NETWORK, 0x03},
    {QR_CLASS_AUDIO, 0x04},    {QR_CLASS_PERIPHERAL, 0x05}, {QR_CLASS_IMAGING, 0x06},
};

// Filter bits that select a service class bit of the class of device.
struct ServiceClassBit {
    DWORD bit;
    DWORD serviceBit;
};
constexpr ServiceClassBit kServiceClasses[] = {
    {QR_CLASS_AUDIO_SERVICE, 1u << 21},
    {QR_CLASS_OBJECT_SERVICE, 1u << 20},
};

}  // namespace

std::u16string FormatAddressText(const CBdAddress& address) {
    const BYTE groups[6] = {static_cast<BYTE>(address.GetNap() >> 8),
                            static_cast<BYTE>(address.GetNap()),
                            address.GetUap(),
                            static_cast<BYTE>(address.GetLap() >> 16),
                            static_cast<BYTE>(address.GetLap() >> 8),
                            static_cast<BYTE>(address.GetLap())};
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    for (int i = 0; i < 6; ++i) {
        if (i != 0) text += u'.';
        text += kDigits[groups[i] >> 4];
        text += kDigits[groups[i] & 0x0F];
    }
    return text;
}

std::optional<CBdAddress> ParseAddressText(const std::u16string& text) {
    if (text.size() != 17) return std::nullopt;
    BYTE groups[6] = {};
    for (size_t i = 0; i < 6; ++i) {
        // Separators sit at 3 * i - 1, that is at 2, 5, 8, 11 and 14; the length check above keeps
        // these indexes in range.
        if (i != 0 && text[3 * i - 1] != u'.') return std::nullopt;
        int high = HexValue(text[3 * i]), low = HexValue(text[3 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        groups[i] = static_cast<BYTE>(high << 4 | low);
    }
    // The groups run from the top byte down: 00.0A.3A.12.34.56 gives NAP 0x000A, UAP 0x3A and LAP
    // 0x123456.
    return CBdAddress((DWORD{groups[3]} << 16) | (DWORD{groups[4]} << 8) | groups[5], groups[2],
                      static_cast<WORD>(groups[0] << 8 | groups[1]));
}

// Filter bits are alternatives, so one match is enough. Class 0x5A020C has major class 0x02 and
// bit 20 set, so QR_CLASS_PHONE or QR_CLASS_OBJECT_SERVICE alone admits it. A nonzero filter with
// no bit from the two tables admits nothing.
bool ClassPasses(DWORD filter, DWORD classOfDevice) {
    if (filter == 0) return true;
    DWORD major = (classOfDevice >> 8) & 0x1F;
    for (const MajorClassBit& m : kMajorClasses)
        if ((filter & m.bit) != 0 && major == m.major) return true;
    for (const ServiceClassBit& s : kServiceClasses)
        if ((filter & s.bit) != 0 && (classOfDevice & s.serviceBit) != 0) return true;
    return false;
}

void PutPreselectionFirst(std::vector<Candidate>* devices, LPCWSTR preselect) {
    if (preselect == nullptr) return;
    std::optional<CBdAddress> wanted = ParseAddressText(preselect);
    if (!wanted) return;
    auto found =
        std::find_if(devices->begin(), devices->end(), [&](const Candidate& c) { return c.address == *wanted; });
    // Rotating this one-element range turns A, B, C into C, A, B; a swap would give C, B, A.
    if (found != devices->end()) std::rotate(devices->begin(), found, found + 1);
}

}  // namespace quorl
