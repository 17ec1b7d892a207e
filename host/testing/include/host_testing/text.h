// Wide text in test messages and comparisons.
#pragma once

#include <string>
#include <string_view>

namespace host_testing {

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD. A null pointer
// gives the empty string.
std::string Narrow(std::u16string_view text);
std::string Narrow(const char16_t* text);
// UTF-8 as UTF-16; text that is not UTF-8 gives the empty string.
std::u16string Widen(std::string_view text);

}  // namespace host_testing
