/*
 * Compares, orders, checks and matches names one 16-bit unit at a time, with no locale and no
 * shared state. Equality, ordering and wildcard matching all go through FoldCase, so names that
 * compare equal also match the same patterns. The character rules sit in IsNameChar, which path
 * parsing calls directly with its own wildcard setting.
 */
#include "files/ce_name.h"

#include <algorithm>

namespace host::files {
namespace {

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

// Units outside the ranges come back unchanged, including 0x00F7 and 0x03C2, which sit in gaps
// left between two ranges. In the alternating range from 0x0101, 0x0103 is 2 past the start and
// folds to 0x0102, while 0x0102 is 1 past it and stays.
char16_t FoldCase(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    // The upper-case form lies outside Latin-1, so the 0x20 offset of its neighbours does not fit.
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
    // Reached only by names that differ in case alone: "File" sorts before "file" because 0x46 <
    // 0x66. Without this step a sorted container would treat the two as one name.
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
            // Pattern "*ab" on "aab": the star first takes nothing, 'a' matches, then 'b' meets
            // the second 'a'. The retry lets the star take one unit, and "ab" matches the rest.
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Only stars may be left over once the name is used up, since a star can match nothing.
    return p == pattern.size();
}

}  // namespace

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
    if (MatchSimple(pattern, name)) return true;
    // "*.*" fails on "README" for lack of a dot; cut to "*" it matches.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*") {
        return MatchSimple(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

}  // namespace host::files
