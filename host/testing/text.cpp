/*
 * Converts test texts between UTF-16 and UTF-8, with a null pointer read as empty.
 */
#include "host_testing/text.h"

#include "text/utf8.h"

namespace host_testing {

std::string Narrow(std::u16string_view text) { return hosttext::Utf16ToUtf8Lossy(text); }

std::string Narrow(const char16_t* text) { return text == nullptr ? std::string() : Narrow(std::u16string_view(text)); }

// Input that cannot be converted also gives an empty string.
std::u16string Widen(std::string_view text) { return hosttext::Utf8ToUtf16(text).value_or(u""); }

}  // namespace host_testing
