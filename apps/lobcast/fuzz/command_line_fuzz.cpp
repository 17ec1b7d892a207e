// Command lines from whichever program starts Lobcast, through the check
// and the push arguments. Checks: the error text stays in its buffer and is
// terminated; a line that passes yields a path and an address that fit
// their buffers and were taken from the line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

constexpr WCHAR kSentinel = 0x5A5A;

void Require(bool condition) {
    if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string line;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const WCHAR unit = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
        if (unit != 0) line += unit;
    }
    std::vector<WCHAR> error(65, kSentinel);
    const BOOL passes = LcParseCommandLine(line.c_str(), error.data(), 64);
    Require(error[64] == kSentinel);
    bool terminated = false;
    for (size_t i = 0; i < 64 && !terminated; ++i) terminated = error[i] == 0;
    Require(terminated);
    Require(!passes || error[0] == 0);

    std::vector<WCHAR> path(kPathUnits + 1, kSentinel), address(kAddressUnits + 1, kSentinel);
    const BOOL fits = LcParsePushArgs(line.c_str(), path.data(), kPathUnits, address.data(), kAddressUnits);
    Require(path[kPathUnits] == kSentinel && address[kAddressUnits] == kSentinel);
    const std::u16string pathText(path.data()), addressText(address.data());
    Require(pathText.size() < kPathUnits && addressText.size() < kAddressUnits);
    Require(pathText.empty() || line.find(pathText) != std::u16string::npos);
    Require(addressText.empty() || line.find(addressText) != std::u16string::npos);
    // A line the check passed never has parts that do not fit.
    if (passes && line.find(u"-f:") != std::u16string::npos) Require(fits);
    return 0;
}
