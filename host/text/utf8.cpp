// The UTF-8 step decoder and the conversions built on it.
#include "text/utf8.h"

namespace hosttext {
namespace {

// The first half of a UTF-16 surrogate pair. Together with the low range below it covers D800 to
// DFFF, so a unit outside both tests is a complete code point.
bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Walks UTF-16 code points; `on_unpaired` gets an unpaired surrogate and
// returns false to stop.
template <typename OnPoint, typename OnUnpaired>
bool ForEachCodePoint(std::u16string_view text, OnPoint on_point, OnUnpaired on_unpaired) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test comes before text[i + 1] is read, so a high surrogate at the very end
        // falls through to the unpaired branch.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Each half carries 10 bits above 0x10000. For D83D DE00: 0x3D << 10 is 0xF400, plus
            // 0x10000 and 0x200 gives U+1F600.
            on_point(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            if (!on_unpaired(c)) return false;
        } else {
            on_point(c);
        }
    }
    return true;
}

// Inverse of the pair arithmetic above. A surrogate code point is below 0x10000 and goes out as a
// single unit, which is how WTF-8 decoding restores it.
void AppendUtf16(std::u16string& out, char32_t code) {
    if (code >= 0x10000) {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
}

// Every step valid, or false.
bool DecodeAll(std::string_view text, bool allow_surrogates, std::u16string* out) {
    out->clear();
    // Enough for any input: forms of one to three bytes give one unit and a 4-byte form gives two,
    // so the units never outnumber the bytes.
    out->reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        Utf8Step step = DecodeUtf8(p, end, allow_surrogates);
        // The units decoded before the bad sequence stay in *out, so callers must go by the
        // result.
        if (!step.valid) return false;
        AppendUtf16(*out, step.code);
        p += step.length;
    }
    return true;
}

}  // namespace

// Reads p[0] unconditionally, so the caller must ensure p < end.
Utf8Step DecodeUtf8(const unsigned char* p, const unsigned char* end, bool allow_surrogates) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return {lead, 1, true};
    // Continuation count and the allowed range of the second byte (which
    // excludes overlong forms, surrogates and code points above U+10FFFF).
    size_t more;
    unsigned char low = 0x80, high = 0xBF;
    char32_t code;
    // C0 and C1 could only start overlong forms and 80 to BF are continuation bytes, so all of
    // these reach the final else as one invalid byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        // ED followed by A0 to BF would encode D800 to DFFF.
        if (lead == 0xED && !allow_surrogates) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {0xFFFD, 1, false};
    }
    size_t n = 1;
    for (; n <= more; ++n) {
        if (p + n >= end) return {0xFFFD, n, false};
        const unsigned char b = p[n];
        // The offending byte is not counted, so decoding can resume at it: E2 82 41 gives length
        // 2, and 41 is then read as a lead.
        if (b < low || b > high) return {0xFFFD, n, false};
        // The narrowed range applies to the second byte alone; later ones take the full 80 to BF.
        low = 0x80;
        high = 0xBF;
        // For E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (b & 0x3F);
    }
    return {code, n, true};
}

// Does not check the code point: a surrogate gets its 3-byte form (D800 becomes ED A0 80), which
// the WTF-8 functions rely on and the strict ones prevent beforehand.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    bool ok = ForEachCodePoint(
        text, [&](char32_t cp) { AppendUtf8(out, cp); }, [](char32_t) { return false; });
    if (!ok) return std::nullopt;
    return out;
}

std::string Utf16ToUtf8Lossy(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(
        text, [&](char32_t cp) { AppendUtf8(out, cp); },
        [&](char32_t) {
            AppendUtf8(out, 0xFFFD);
            return true;
        });
    return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    if (!DecodeAll(text, false, &out)) return std::nullopt;
    return out;
}

// Adds to *out without clearing it. Surrogates are paired within one call only; halves split over
// two calls become two 3-byte forms, which still decode to the same units.
void AppendWtf8(std::u16string_view text, std::string* out) {
    auto append = [&](char32_t cp) {
        AppendUtf8(*out, cp);
        return true;
    };
    ForEachCodePoint(text, append, append);
}

std::string ToWtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendWtf8(text, &out);
    return out;
}

bool FromWtf8(std::string_view text, std::u16string* out) { return DecodeAll(text, true, out); }

}  // namespace hosttext
