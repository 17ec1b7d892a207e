/*
 * Converts between 16-bit text and a byte form in which a lone surrogate survives. Encoding joins
 * a high and low surrogate into one code point, takes any other unit as it is, and lets
 * AppendCodePoint choose the byte length. Decoding checks each sequence in full before it emits
 * units and stops at the first bad one. No state is kept between calls.
 */
#include "registry/wtf8.h"

#include <cstdint>

namespace host::registry {
namespace {

void AppendCodePoint(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void AppendWtf8(std::u16string_view text, std::string* out) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes
            // four bytes. A high unit with no low unit after it goes to the other branch and takes
            // three.
            AppendCodePoint(0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
            ++i;
        } else {
            AppendCodePoint(c, out);
        }
    }
}

std::string ToWtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendWtf8(text, &out);
    return out;
}

// When this returns false, `out` still holds the units decoded before the bad sequence.
bool FromWtf8(std::string_view text, std::u16string* out) {
    out->clear();
    // The byte count is an upper bound: even the longest form turns four bytes into two units.
    out->reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<uint8_t>(text[i]);
        size_t extra;
        uint32_t cp;
        uint32_t min;
        if (lead < 0x80) {
            out->push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto b = static_cast<uint8_t>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // `min` refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogate values must
        // pass, because ED A0 80 is how a lone 0xD800 is stored.
        if (cp < min || cp > 0x10FFFF) return false;
        if (cp >= 0x10000) {
            out->push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace host::registry
