// Outside bytes through the UTF-8 decoder (as the folder-listing reader and
// the vCard lexer get them), and outside units through the encoder.
// Checks: nothing is written beyond the capacity, the answer follows the
// terminator rule, and what was decoded survives encoding and decoding again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "obex_utf8.h"

namespace {

constexpr WCHAR kSentinel = 0x5A5A;

void Require(bool condition) {
    if (!condition) abort();
}

// Decodes into a room of `capacity` units and returns the units before the
// first NUL unit written.
std::u16string Decode(const std::string& bytes, int count, int capacity) {
    std::vector<WCHAR> out(static_cast<size_t>(capacity) + 1, kSentinel);
    int answer = Utf8ToUnicode(out.data(), capacity, bytes.c_str(), count);
    Require(answer >= 0 && answer <= capacity);
    Require(out[static_cast<size_t>(capacity)] == kSentinel);
    std::u16string units;
    for (int i = 0; i < answer && out[static_cast<size_t>(i)] != 0; ++i) units += out[static_cast<size_t>(i)];
    return units;
}

std::string Encode(const std::u16string& text) {
    int needed = UnicodeToUtf8(nullptr, 0, text.c_str());
    Require(needed >= 1);
    std::string out(static_cast<size_t>(needed), '\x7F');
    Require(UnicodeToUtf8(out.data(), needed, text.c_str()) == needed);
    Require(out.back() == 0);
    out.pop_back();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int capacity = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int count = static_cast<int>(bytes.size());

    // Bounded by the count, and up to the first NUL (count 0).
    Decode(bytes, count, capacity);
    Decode(bytes, 0, capacity);
    // With room for everything, the decoded units come back unchanged.
    const std::u16string units = Decode(bytes, count, count + 2);
    Require(Decode(Encode(units), 0, static_cast<int>(units.size()) + 2) == units);

    // The same bytes as UTF-16 units: every unit before a NUL survives.
    std::u16string text;
    for (size_t i = 1; i + 1 < size; i += 2) {
        WCHAR unit = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        text += unit;
    }
    const std::string encoded = Encode(text);
    Require(Decode(encoded, static_cast<int>(encoded.size()), static_cast<int>(text.size()) + 2) == text);
    // A room too small for the whole encoding gets a terminated prefix.
    if (capacity > 0) {
        std::string small(static_cast<size_t>(capacity), '\x7F');
        UnicodeToUtf8(small.data(), capacity, text.c_str());
        Require(small.back() == 0);
        const std::string prefix = small.substr(0, small.find('\0'));
        Require(encoded.compare(0, prefix.size(), prefix) == 0);
    }
    return 0;
}
