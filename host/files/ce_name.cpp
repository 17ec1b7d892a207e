#include "files/ce_name.h"

#include <algorithm>

namespace host::files {
namespace {

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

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

// Walks UTF-16 code points; `bad` is called for an unpaired surrogate and
// returns false to stop.
template <typename OnPoint, typename OnBad>
bool ForEachCodePoint(std::u16string_view text, OnPoint on_point, OnBad on_bad) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            on_point(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            if (!on_bad()) return false;
        } else {
            on_point(c);
        }
    }
    return true;
}

// Case pairs outside ASCII: ranges where lower = upper + offset.
struct FoldRange {
    char16_t first_lower;
    char16_t last_lower;
    int offset;  // upper = lower - offset; with 1, lower and upper alternate
};
constexpr FoldRange kFoldRanges[] = {
    {0x00E0, 0x00F6, 0x20},                       // Latin-1 letters
    {0x00F8, 0x00FE, 0x20}, {0x0101, 0x012F, 1},  // Latin Extended-A
    {0x0133, 0x0137, 1},    {0x013A, 0x0148, 1},    {0x014B, 0x0177, 1},
    {0x017A, 0x017E, 1},    {0x03B1, 0x03C1, 0x20},  // Greek
    {0x03C3, 0x03CB, 0x20}, {0x0430, 0x044F, 0x20},  // Cyrillic
    {0x0450, 0x045F, 0x50}, {0x0461, 0x0481, 1},    {0x048B, 0x04BF, 1},
};

}  // namespace

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    bool ok = ForEachCodePoint(
        text, [&](char32_t cp) { AppendUtf8(out, cp); }, [] { return false; });
    if (!ok) return std::nullopt;
    return out;
}

std::string Utf16ToUtf8Lossy(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(
        text, [&](char32_t cp) { AppendUtf8(out, cp); },
        [&] {
            AppendUtf8(out, 0xFFFD);
            return true;
        });
    return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t extra;
        char32_t cp;
        char32_t min;
        if (lead < 0x80) {
            extra = 0, cp = lead, min = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, min = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + extra >= text.size()) return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || IsHighSurrogate(cp) || IsLowSurrogate(cp)) return std::nullopt;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += extra + 1;
    }
    return out;
}

char16_t FoldCase(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c == 0x00FF) return 0x0178;
    for (const FoldRange& r : kFoldRanges) {
        if (c < r.first_lower || c > r.last_lower) continue;
        // A lower-case letter sits at the range's parity (first_lower's).
        if (r.offset == 1 && ((c - r.first_lower) & 1) != 0) return c;
        return static_cast<char16_t>(c - r.offset);
    }
    return c;
}

bool NamesEqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

bool NameLess(std::u16string_view a, std::u16string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t fa = FoldCase(a[i]);
        char16_t fb = FoldCase(b[i]);
        if (fa != fb) return fa < fb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool IsNameChar(char16_t c, bool wildcards) {
    if (c < 0x20) return false;
    switch (c) {
        case u'\\':
        case u'/':
        case u':':
        case u'<':
        case u'>':
        case u'"':
        case u'|':
            return false;
        case u'*':
        case u'?':
            return wildcards;
        default:
            return true;
    }
}

bool IsValidName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxComponent || name == u"." || name == u"..") return false;
    return std::all_of(name.begin(), name.end(), [](char16_t c) { return IsNameChar(c, false); });
}

bool HasWildcard(std::u16string_view name) { return name.find_first_of(u"*?") != std::u16string_view::npos; }

namespace {

// Classic backtracking match: on a mismatch, the last '*' takes one more unit.
bool MatchSimple(std::u16string_view pattern, std::u16string_view name) {
    size_t p = 0, n = 0;
    size_t star = std::u16string_view::npos, star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p, ++n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

}  // namespace

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
    if (MatchSimple(pattern, name)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*") {
        return MatchSimple(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

}  // namespace host::files
