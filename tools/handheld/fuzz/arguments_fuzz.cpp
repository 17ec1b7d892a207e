// Numbers from the command line: whatever the text, a number is accepted
// only when it is exactly the digits of a value within the range, and that
// value is what the text says.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool hex = (data[0] & 1) != 0;
    const uint64_t max = data[1] < 64 ? (uint64_t{1} << data[1]) : UINT64_MAX;
    std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    uint64_t value = 0;
    if (!handheld::ParseNumber(text, 0, max, &value, hex)) return 0;
    if (value > max) std::abort();
    // The same value written back: decimal digits, or 0x and hex digits.
    bool is_hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char written[32];
    std::snprintf(written, sizeof(written), is_hex ? "%llx" : "%llu", static_cast<unsigned long long>(value));
    std::string digits(is_hex ? text.substr(2) : text);
    for (char& c : digits) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    size_t zeros = digits.find_first_not_of('0');
    digits = zeros == std::string::npos ? "0" : digits.substr(zeros);
    if (digits != written) std::abort();
    return 0;
}
