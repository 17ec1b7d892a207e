// Device addresses as text: "00:0A:3B:12:34:56", most significant byte
// first ('.' and '-' also separate, as some settings write them), and the
// 12-digit form that names rendezvous files and registry values.
#pragma once

#include <string>

#include "parlex.h"

namespace host::air {

bool ParseAddress(const std::string& text, CBdAddress* address);
std::string FormatAddress(const CBdAddress& address);  // "00:0A:3B:12:34:56"
std::string AddressKey(const CBdAddress& address);     // "000A3B123456"
bool ParseAddressKey(const std::string& text, CBdAddress* address);
ULONGLONG AddressValue(const CBdAddress& address);

}  // namespace host::air
