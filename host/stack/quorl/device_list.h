// The picker's list: what a found device is, which devices a request's
// class filter admits, the order they are shown in, and the address text
// programs exchange.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "parlex.h"

namespace quorl {

struct Candidate {
    CBdAddress address;
    std::u16string name;
    DWORD classOfDevice = 0;
    BYTE channel = 0;  // RFCOMM channel of the requested service, 0 when none was asked
};

// "00.0A.3A.12.34.56": six two-digit groups, NAP high first, upper case.
std::u16string FormatAddressText(const CBdAddress& address);
// Either case; exactly the form above, else nullopt.
std::optional<CBdAddress> ParseAddressText(const std::u16string& text);

// Whether a device of this class of device passes the request's QR_CLASS_*
// filter (0 passes every device).
bool ClassPasses(DWORD filter, DWORD classOfDevice);

// Moves the device whose address the preselection names to the front,
// keeping the others' order. A missing or malformed preselection changes nothing.
void PutPreselectionFirst(std::vector<Candidate>* devices, LPCWSTR preselect);

}  // namespace quorl
