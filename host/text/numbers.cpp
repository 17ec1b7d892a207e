// Number conversions on 16-bit text. Values out of range saturate (with
// errno ERANGE); LONG and ULONG are 32-bit as on the platform.
#include <windows.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// The digits of a conversion: sign, magnitude (saturated at UINT64_MAX)
// and where the number ended.
struct Scanned {
    bool negative = false;
    uint64_t magnitude = 0;
    // Kept apart from the magnitude because UINT64_MAX is itself a valid 64-bit result.
    bool overflow = false;
    const WCHAR* end;
};

// Returns 99 for anything that is not a digit or letter. That is above the largest base, 36, so
// the single test against the base in Scan also stops at the NUL.
int DigitValue(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 99;
}

// Leading white space, a sign, a 0x prefix (base 16 or 0), a leading 0
// (base 0: octal), digits. No digits: end is the start of the text.
Scanned Scan(const WCHAR* s, int base) {
    Scanned r{.end = s};
    if (s == nullptr || base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return r;
    }
    const WCHAR* p = s;
    while (iswspace(*p)) ++p;
    if (*p == u'+' || *p == u'-') r.negative = *p++ == u'-';
    // The prefix counts only when a hex digit follows it. Otherwise "0xg" reads as the number 0,
    // and end points at the x.
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == u'0' ? 8 : 10;
    }
    const WCHAR* digits = p;
    for (int d; (d = DigitValue(*p)) < base; ++p) {
        // Tests before multiplying, so the sum itself cannot wrap. Digits are still consumed after
        // an overflow, so that end lands behind the whole number.
        if (r.magnitude > (UINT64_MAX - d) / base) r.overflow = true;
        r.magnitude = r.overflow ? UINT64_MAX : r.magnitude * base + d;
    }
    if (p != digits) r.end = p;
    return r;
}

template <typename T>
T Signed(const WCHAR* s, WCHAR** end, int base) {
    const Scanned r = Scan(s, base);
    if (end != nullptr) *end = const_cast<WCHAR*>(r.end);
    // The negative side reaches one further: for 32 bits, 2147483648 is out of range, but
    // -2147483648 is not.
    const uint64_t limit = r.negative ? uint64_t{std::numeric_limits<T>::max()} + 1 : std::numeric_limits<T>::max();
    if (r.overflow || r.magnitude > limit) {
        errno = ERANGE;
        return r.negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    // Negating in unsigned arithmetic avoids signed overflow for the smallest value, whose
    // magnitude does not fit in T.
    return r.negative ? static_cast<T>(0 - r.magnitude) : static_cast<T>(r.magnitude);
}

// The range is checked on the magnitude, before the sign is applied. A minus sign then wraps the
// value rather than failing: "-1" as a ULONG gives 4294967295.
template <typename T>
T Unsigned(const WCHAR* s, WCHAR** end, int base) {
    const Scanned r = Scan(s, base);
    if (end != nullptr) *end = const_cast<WCHAR*>(r.end);
    if (r.overflow || r.magnitude > std::numeric_limits<T>::max()) {
        errno = ERANGE;
        return std::numeric_limits<T>::max();
    }
    const T value = static_cast<T>(r.magnitude);
    return r.negative ? static_cast<T>(0 - value) : value;
}

// The caller must supply enough room, as no size is passed: up to 64 digits in base 2, a sign and
// the NUL. A bad radix gives an empty string.
WCHAR* ToText(uint64_t magnitude, bool negative, WCHAR* buf, int radix) {
    if (buf == nullptr) return nullptr;
    if (radix < 2 || radix > 36) {
        buf[0] = 0;
        return buf;
    }
    // The digits are collected lowest first and copied out in reverse. 64 bits in base 2 is the
    // longest case.
    WCHAR digits[65];
    size_t n = 0;
    do {
        const int d = static_cast<int>(magnitude % radix);
        digits[n++] = static_cast<WCHAR>(d < 10 ? u'0' + d : u'a' + d - 10);
        magnitude /= radix;
    } while (magnitude != 0);
    WCHAR* out = buf;
    if (negative) *out++ = u'-';
    while (n > 0) *out++ = digits[--n];
    *out = 0;
    return buf;
}

template <typename S>
WCHAR* SignedToText(S value, WCHAR* buf, int radix) {
    using U = std::make_unsigned_t<S>;
    // Only base 10 shows a minus sign. Other bases show the bit pattern at the width of S, so a
    // 32-bit -1 in base 16 is "ffffffff".
    const bool negative = radix == 10 && value < 0;
    const U bits = static_cast<U>(value);
    return ToText(negative ? U(0) - bits : bits, negative, buf, radix);
}

}  // namespace

LONG wcstol(const WCHAR* s, WCHAR** end, int base) { return Signed<LONG>(s, end, base); }
ULONG wcstoul(const WCHAR* s, WCHAR** end, int base) { return Unsigned<ULONG>(s, end, base); }
LONGLONG _wcstoi64(const WCHAR* s, WCHAR** end, int base) { return Signed<LONGLONG>(s, end, base); }
ULONGLONG _wcstoui64(const WCHAR* s, WCHAR** end, int base) { return Unsigned<ULONGLONG>(s, end, base); }
int _wtoi(const WCHAR* s) { return Signed<int>(s, nullptr, 10); }
LONG _wtol(const WCHAR* s) { return Signed<LONG>(s, nullptr, 10); }
LONGLONG _wtoi64(const WCHAR* s) { return Signed<LONGLONG>(s, nullptr, 10); }

double wcstod(const WCHAR* s, WCHAR** end) {
    // Set first, so that the early returns for null and for text without a number report the start
    // of the text, white space included.
    if (end != nullptr) *end = const_cast<WCHAR*>(s);
    if (s == nullptr) {
        errno = EINVAL;
        return 0;
    }
    const WCHAR* p = s;
    while (iswspace(*p)) ++p;
    bool negative = false;
    // The sign is taken here because from_chars does not accept a leading plus.
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    // from_chars reads the C locale's form whatever the host's locale.
    std::string ascii;
    // Gathers every character that could belong to a number, and from_chars then decides where it
    // really ends. One char is stored per unit, so an offset in ascii is also an offset from p:
    // "1.5kg" stops at offset 3, at the k.
    for (const WCHAR* q = p; *q != 0 && *q < 0x80 && (iswalnum(*q) || *q == u'.' || *q == u'+' || *q == u'-'); ++q)
        ascii.push_back(static_cast<char>(*q));
    double value = 0;
    const auto [last, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (last == ascii.data()) return 0;
    if (ec == std::errc::result_out_of_range) {
        errno = ERANGE;
        // from_chars leaves the value alone: tell overflow from underflow by the exponent's sign.
        const auto e = ascii.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < ascii.size() && ascii[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    if (end != nullptr) *end = const_cast<WCHAR*>(p + (last - ascii.data()));
    return negative ? -value : value;
}

double _wtof(const WCHAR* s) { return wcstod(s, nullptr); }

WCHAR* _itow(int value, WCHAR* buf, int radix) { return SignedToText(value, buf, radix); }
WCHAR* _ltow(LONG value, WCHAR* buf, int radix) { return SignedToText(value, buf, radix); }
WCHAR* _i64tow(LONGLONG value, WCHAR* buf, int radix) { return SignedToText(value, buf, radix); }
// Unsigned values skip SignedToText, so no radix ever gives them a minus sign.
WCHAR* _ultow(ULONG value, WCHAR* buf, int radix) { return ToText(value, false, buf, radix); }
WCHAR* _ui64tow(ULONGLONG value, WCHAR* buf, int radix) { return ToText(value, false, buf, radix); }
