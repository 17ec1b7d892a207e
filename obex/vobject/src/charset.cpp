/*
 * Turns card bytes into UTF-16 and back, either as UTF-8 or through the platform's code page.
 * Decoding takes the code page path for plain ASCII and for bytes that fail as UTF-8, so a wrong
 * charset label still yields text. Both code page directions use tables that are built on first
 * use and then only read. Decoded strings come from malloc or calloc, are NUL-terminated, and are
 * null when the allocation fails.
 */
#include "charset.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vobject {

namespace {

// The code page's unit of every byte, asked of the platform once.
struct CodePageTable {
    WCHAR units[256];
    bool ascii_same = true;  // bytes below 0x80 are their own units
    CodePageTable() {
        for (int b = 0; b < 256; ++b) {
            const char byte[2] = {static_cast<char>(b), 0};
            WCHAR unit[2] = {0, 0};
            // A byte the platform cannot convert stands for itself. Byte 0 skips the call, since
            // mbstowcs would answer 0 for an empty string.
            units[b] = b && mbstowcs(unit, byte, 2) == 1 ? unit[0] : static_cast<WCHAR>(b);
            if (b < 0x80 && units[b] != b) ascii_same = false;
        }
    }
};

// The top bit of each of eight bytes: one AND with this tells whether any of them is 0x80 or
// above.
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Eight bytes at once: card text is nearly all ASCII, which needs no table.
void WidenAscii8(const char* bytes, WCHAR* wide) {
#if defined(__SSE2__)
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    // Interleaving with zero bytes makes each byte the low half of a 16-bit unit. This writes 16
    // bytes, and neither pointer has to be aligned.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wide), _mm_unpacklo_epi8(eight, _mm_setzero_si128()));
#else
    for (int k = 0; k < 8; ++k) wide[k] = static_cast<unsigned char>(bytes[k]);
#endif
}

WCHAR* DecodeCodePage(const char* bytes, size_t n) {
    auto* wide = static_cast<WCHAR*>(malloc((n + 1) * sizeof(WCHAR)));
    if (wide) DecodeCodePageInto(bytes, n, wide);
    return wide;
}

bool IsAscii(const char* bytes, size_t n) {
    size_t i = 0;
    for (uint64_t word; i + 8 <= n; i += 8) {
        // Copying with memcpy allows a word to be read from any address.
        memcpy(&word, bytes + i, 8);
        if (word & kHighBits) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    return true;
}

}  // namespace

// `wide` must have room for n + 1 units. NUL bytes within n are converted like the others and do
// not end the text.
void DecodeCodePageInto(const char* bytes, size_t n, WCHAR* wide) {
    static const CodePageTable kTable;
    size_t i = 0;
    // The fast path copies ASCII without the table, so it is valid only if the table maps those
    // bytes to themselves. Otherwise the last loop converts everything.
    if (kTable.ascii_same) {
        for (uint64_t word; i + 8 <= n; i += 8) {
            memcpy(&word, bytes + i, 8);
            if (!(word & kHighBits)) {
                WidenAscii8(bytes + i, wide + i);
                continue;
            }
            for (size_t k = i; k < i + 8; ++k) wide[k] = kTable.units[static_cast<unsigned char>(bytes[k])];
        }
    }
    for (; i < n; ++i) wide[i] = kTable.units[static_cast<unsigned char>(bytes[i])];
    wide[n] = 0;
}

WCHAR* DecodeText(const char* bytes, bool utf8) { return DecodeText(bytes, strlen(bytes), utf8); }

WCHAR* DecodeText(const char* bytes, size_t n, bool utf8) {
    // Pure ASCII reads the same either way and skips both converter calls. The converter takes an
    // int length and fails on 0, so those sizes are kept from it too.
    if (!utf8 || n == 0 || n > INT_MAX || IsAscii(bytes, n)) return DecodeCodePage(bytes, n);
    const int length = static_cast<int>(n);
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (units <= 0) return DecodeCodePage(bytes, n);  // mislabelled: most likely the code page
    // The converter adds no NUL when given an explicit length; the extra zeroed unit supplies it.
    auto* wide = static_cast<WCHAR*>(calloc(static_cast<size_t>(units) + 1, sizeof(WCHAR)));
    if (wide) MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, wide, units);
    return wide;
}

std::string EncodeText(const WCHAR* text, bool utf8) {
    std::string bytes;
    if (!text || !*text) return bytes;
    if (utf8) {
        const size_t n = wcslen(text);
        // Three bytes per unit must still fit the converter's int size; a longer text gives an
        // empty result.
        if (n > INT_MAX / 3) return bytes;
        const int length = static_cast<int>(n);
        bytes.resize(static_cast<size_t>(length) * 3);  // UTF-8 needs at most 3 bytes per unit
        const int written = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), static_cast<int>(bytes.size()),
                                                nullptr, nullptr);
        bytes.resize(written > 0 ? static_cast<size_t>(written) : 0);
        return bytes;
    }
    // A unit without a byte in the code page is left out, so the result can be shorter than the
    // text.
    for (char byte; *text; ++text) {
        if (*text < 0x80)
            bytes += static_cast<char>(*text);
        else if (CodePageByte(*text, &byte))
            bytes += byte;
    }
    return bytes;
}

// Code page 1252 has bytes only for units below 0x2200 (the highest is the
// trade mark sign, U+2122); the byte of each is asked of the platform once.
constexpr WCHAR kCodePageUnits = 0x2200;

bool CodePageByte(WCHAR unit, char* byte) {
    if (unit < 0x80) {
        *byte = static_cast<char>(unit);
        return true;
    }
    static const auto* const kBytes = [] {
        auto* bytes = new short[kCodePageUnits];  // -1: no byte; kept for the process
        for (WCHAR u = 0; u < kCodePageUnits; ++u) {
            const WCHAR text[2] = {u, 0};
            char out[4];
            // Only a one-byte result counts. Unit 0 yields length 0 and is stored as -1, which
            // does no harm because units below 0x80 are answered before the table is used.
            bytes[u] = wcstombs(out, text, sizeof out) == 1 ? static_cast<unsigned char>(out[0]) : -1;
        }
        return bytes;
    }();
    // The range test must come first, as it guards the table index. On false, `*byte` is left
    // untouched.
    if (unit >= kCodePageUnits || kBytes[unit] < 0) return false;
    *byte = static_cast<char>(kBytes[unit]);
    return true;
}

}  // namespace vobject
