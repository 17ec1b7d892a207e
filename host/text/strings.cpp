// The wide string functions of the platform's CRT and kernel on 16-bit
// text: length, copy, concatenation, comparison, search, tokens, case.
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Both units widen to int before the subtraction, so the full 16-bit range keeps its sign: 0
// against 0xFFFF gives -65535, not a wrapped value.
int CompareUnits(WCHAR a, WCHAR b) { return static_cast<int>(a) - static_cast<int>(b); }

// Compares at most count units, both sides mapped through fold.
template <typename Fold>
int CompareN(const WCHAR* a, const WCHAR* b, size_t count, Fold fold) {
    // A count of 0 skips the loop, and the strings then compare as equal.
    for (size_t i = 0; i < count; ++i) {
        const WCHAR ca = fold(a[i]);
        const WCHAR cb = fold(b[i]);
        // A shorter string leaves here too, because its terminator differs from the other side's
        // unit: "ab" against "abc" returns 0 - 99 = -99.
        if (ca != cb) return CompareUnits(ca, cb);
        // Reached only with equal units, so a zero here means both strings end together; going on
        // would read past both terminators.
        if (ca == 0) break;
    }
    return 0;
}

WCHAR Same(WCHAR c) { return c; }
WCHAR Folded(WCHAR c) { return hosttext::ToLower(c); }

int Sign(int v) { return (v > 0) - (v < 0); }

// The terminator of set is not a member, so a c of 0 is reported as absent. wcscspn has to test
// for the end of its text itself.
bool InSet(const WCHAR* set, WCHAR c) {
    for (; *set != 0; ++set)
        if (*set == c) return true;
    return false;
}

// Cuts tokens inside the caller's buffer and keeps the resume point in context. With "a,,b" and
// ",", the first call returns "a" and leaves context on the second comma, the next skips that
// comma and returns "b", and the third returns null.
WCHAR* Tokenize(WCHAR* s, const WCHAR* delim, WCHAR** context) {
    if (s == nullptr) s = *context;
    if (s == nullptr) return nullptr;
    s += wcsspn(s, delim);
    // Only delimiters were left. Context rests on the terminator, so further calls with a null s
    // return null again.
    if (*s == 0) {
        *context = s;
        return nullptr;
    }
    WCHAR* end = s + wcscspn(s, delim);
    // Steps past the delimiter only if there was one. For the last token end stays on the
    // terminator, so the next call doesn't start beyond the buffer's text.
    if (*end != 0) *end++ = 0;
    *context = end;
    return s;
}

template <typename Map>
WCHAR* MapInPlace(WCHAR* s, size_t length, Map map) {
    // The length alone bounds the loop; zero units inside the range are mapped like the others and
    // do not end it.
    for (size_t i = 0; i < length; ++i) s[i] = map(s[i]);
    return s;
}

// A text pointer whose high bits are zero carries one character (the
// platform's CharUpper/CharLower convention).
bool IsSingleChar(LPCWSTR s) { return (reinterpret_cast<UINT_PTR>(s) >> 16) == 0; }

}  // namespace

size_t wcslen(const WCHAR* s) {
    const WCHAR* p = s;
    while (*p != 0) ++p;
    return static_cast<size_t>(p - s);
}

size_t wcsnlen(const WCHAR* s, size_t maxCount) {
    size_t n = 0;
    while (n < maxCount && s[n] != 0) ++n;
    return n;
}

// The + 1 carries the terminator along. The length is taken before anything moves, and wmemmove
// permits overlapping buffers.
WCHAR* wcscpy(WCHAR* dest, const WCHAR* src) { return wmemmove(dest, src, wcslen(src) + 1); }

WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count) {
    const size_t n = wcsnlen(src, count);
    wmemmove(dest, src, n);
    // Exactly count units are written in total: "ab" with count 5 gets three zeros. A source of
    // count or more units gets none, so dest is then left without a terminator.
    wmemset(dest + n, 0, count - n);
    return dest;
}

WCHAR* wcscat(WCHAR* dest, const WCHAR* src) {
    wcscpy(dest + wcslen(dest), src);
    return dest;
}

WCHAR* wcsncat(WCHAR* dest, const WCHAR* src, size_t count) {
    WCHAR* end = dest + wcslen(dest);
    const size_t n = wcsnlen(src, count);
    wmemmove(end, src, n);
    // Unlike wcsncpy, this terminates in every case, so dest needs room for its old text, up to
    // count more units and one zero.
    end[n] = 0;
    return dest;
}

int wcscpy_s(WCHAR* dest, size_t destSize, const WCHAR* src) {
    if (dest == nullptr || destSize == 0) return EINVAL;
    if (src == nullptr) {
        dest[0] = 0;
        return EINVAL;
    }
    // The scan stops at destSize, so a long source is not read further than could fit. With
    // destSize 4, "abc" gives 3 and fits, while "abcd" gives 4 and fails because no room is left
    // for the terminator.
    const size_t n = wcsnlen(src, destSize);
    if (n >= destSize) {
        dest[0] = 0;
        return ERANGE;
    }
    wmemmove(dest, src, n + 1);
    return 0;
}

int wcsncpy_s(WCHAR* dest, size_t destSize, const WCHAR* src, size_t count) {
    if (dest == nullptr || destSize == 0) return EINVAL;
    if (src == nullptr) {
        dest[0] = 0;
        // A null source is accepted only when nothing was asked for; dest becomes the empty string
        // either way.
        return count == 0 ? 0 : EINVAL;
    }
    // Must come before the ordinary path, which would take this marker for a huge count and answer
    // ERANGE for long text instead of cutting it.
    if (count == _TRUNCATE) {
        const size_t n = wcsnlen(src, destSize);
        const bool cut = n >= destSize;
        // With destSize 4 and "abcdef", n is 4, so three units and a terminator are stored and
        // STRUNCATE is returned.
        const size_t copied = cut ? destSize - 1 : n;
        wmemmove(dest, src, copied);
        dest[copied] = 0;
        return cut ? STRUNCATE : 0;
    }
    const size_t n = wcsnlen(src, count);
    // Being cut by count is no error, only running out of room is: "abcdef" into 4 units succeeds
    // as "abc" with count 3 and fails with count 4.
    if (n >= destSize) {
        dest[0] = 0;
        return ERANGE;
    }
    wmemmove(dest, src, n);
    // Written separately because src[n] need not be zero when count ended the scan.
    dest[n] = 0;
    return 0;
}

int wcscat_s(WCHAR* dest, size_t destSize, const WCHAR* src) {
    if (dest == nullptr || destSize == 0) return EINVAL;
    const size_t used = wcsnlen(dest, destSize);
    // used equals destSize when dest holds no terminator within its size, so there is no end to
    // append to.
    if (src == nullptr || used == destSize) {
        dest[0] = 0;
        return EINVAL;
    }
    // The remaining room includes the terminator. With destSize 6 and "abc" in dest, 3 units
    // remain: "de" fits, "def" fails and clears the old text as well.
    const size_t n = wcsnlen(src, destSize - used);
    if (n >= destSize - used) {
        dest[0] = 0;
        return ERANGE;
    }
    wmemmove(dest + used, src, n + 1);
    return 0;
}

int wcscmp(const WCHAR* a, const WCHAR* b) { return CompareN(a, b, SIZE_MAX, Same); }
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) { return CompareN(a, b, count, Same); }
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return CompareN(a, b, SIZE_MAX, Folded); }
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) { return CompareN(a, b, count, Folded); }

WCHAR* _wcsdup(const WCHAR* s) {
    if (s == nullptr) return nullptr;
    const size_t bytes = (wcslen(s) + 1) * sizeof(WCHAR);
    // The copy comes from malloc, so the caller releases it with free. A failed allocation is
    // passed on as null.
    auto* copy = static_cast<WCHAR*>(std::malloc(bytes));
    if (copy != nullptr) std::memcpy(copy, s, bytes);
    return copy;
}

WCHAR* _wcslwr(WCHAR* s) { return MapInPlace(s, wcslen(s), hosttext::ToLower); }
WCHAR* _wcsupr(WCHAR* s) { return MapInPlace(s, wcslen(s), hosttext::ToUpper); }

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        // Tested before the terminator check, so searching for 0 returns the address of the
        // terminator rather than null.
        if (*s == c) return s;
        if (*s == 0) return nullptr;
    }
}
// The cast to const selects the other overload; without it this function would call itself.
WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c) found = s;
        if (*s == 0) return found;
    }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
    const size_t n = wcslen(find);
    if (n == 0) return s;
    // The cheap first-unit test avoids most calls. wcsncmp stops at the terminator of s, so a tail
    // shorter than find is not read past its end.
    for (; *s != 0; ++s)
        if (*s == *find && wcsncmp(s, find, n) == 0) return s;
    return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* find) { return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), find)); }

const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set) {
    s += wcscspn(s, set);
    return *s != 0 ? s : nullptr;
}
WCHAR* wcspbrk(WCHAR* s, const WCHAR* set) { return const_cast<WCHAR*>(wcspbrk(static_cast<const WCHAR*>(s), set)); }

size_t wcsspn(const WCHAR* s, const WCHAR* set) {
    size_t n = 0;
    while (s[n] != 0 && InSet(set, s[n])) ++n;
    return n;
}

// The test for zero is what ends this loop on text without a member, since InSet reports the
// terminator as absent.
size_t wcscspn(const WCHAR* s, const WCHAR* set) {
    size_t n = 0;
    while (s[n] != 0 && !InSet(set, s[n])) ++n;
    return n;
}

WCHAR* wcstok(WCHAR* s, const WCHAR* delim) {
    // One resume point per thread: starting a second text on the same thread drops the position in
    // the first. The overloads with a context argument avoid that.
    thread_local WCHAR* context = nullptr;
    return Tokenize(s, delim, &context);
}
WCHAR* wcstok(WCHAR* s, const WCHAR* delim, WCHAR** context) { return Tokenize(s, delim, context); }
WCHAR* wcstok_s(WCHAR* s, const WCHAR* delim, WCHAR** context) {
    // The order matters: context is known to be non-null before it is read.
    if (delim == nullptr || context == nullptr || (s == nullptr && *context == nullptr)) {
        errno = EINVAL;
        return nullptr;
    }
    return Tokenize(s, delim, context);
}

WCHAR* wmemcpy(WCHAR* dest, const WCHAR* src, size_t count) {
    // A zero count skips memcpy, which must not be given null pointers even for no bytes.
    if (count != 0) std::memcpy(dest, src, count * sizeof(WCHAR));
    return dest;
}
WCHAR* wmemmove(WCHAR* dest, const WCHAR* src, size_t count) {
    if (count != 0) std::memmove(dest, src, count * sizeof(WCHAR));
    return dest;
}
WCHAR* wmemset(WCHAR* dest, WCHAR c, size_t count) {
    for (size_t i = 0; i < count; ++i) dest[i] = c;
    return dest;
}
int wmemcmp(const WCHAR* a, const WCHAR* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}
const WCHAR* wmemchr(const WCHAR* s, WCHAR c, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (s[i] == c) return s + i;
    return nullptr;
}
WCHAR* wmemchr(WCHAR* s, WCHAR c, size_t count) {
    return const_cast<WCHAR*>(wmemchr(static_cast<const WCHAR*>(s), c, count));
}

// ---- Kernel string functions -------------------------------------------------

int lstrlenW(LPCWSTR s) { return s != nullptr ? static_cast<int>(wcslen(s)) : 0; }

LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR src) {
    if (dest == nullptr || src == nullptr) return nullptr;
    return wcscpy(dest, src);
}

LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int n) {
    if (dest == nullptr || src == nullptr) return nullptr;
    // No room even for a terminator, so dest is returned unchanged.
    if (n <= 0) return dest;
    // n counts the terminator: with n of 4, "abcdef" becomes "abc", and with n of 1 the result is
    // empty.
    const size_t copied = wcsnlen(src, static_cast<size_t>(n - 1));
    wmemmove(dest, src, copied);
    dest[copied] = 0;
    return dest;
}

LPWSTR lstrcatW(LPWSTR dest, LPCWSTR src) {
    if (dest == nullptr || src == nullptr) return nullptr;
    return wcscat(dest, src);
}

namespace {
template <typename Fold>
int KernelCompare(LPCWSTR a, LPCWSTR b, Fold fold) {
    // Null sorts before any string, and two nulls are equal: a null a with a non-null b gives 0 -
    // 1 = -1.
    if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
    return Sign(CompareN(a, b, SIZE_MAX, fold));
}
}  // namespace

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return KernelCompare(a, b, Same); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return KernelCompare(a, b, Folded); }

LPWSTR CharUpperW(LPWSTR s) {
    // Decided before s is used as an address, since here the value is the character itself. Null
    // also takes this branch and never reaches _wcsupr.
    if (IsSingleChar(s))
        return reinterpret_cast<LPWSTR>(
            static_cast<UINT_PTR>(hosttext::ToUpper(static_cast<WCHAR>(reinterpret_cast<UINT_PTR>(s)))));
    return _wcsupr(s);
}

LPWSTR CharLowerW(LPWSTR s) {
    if (IsSingleChar(s))
        return reinterpret_cast<LPWSTR>(
            static_cast<UINT_PTR>(hosttext::ToLower(static_cast<WCHAR>(reinterpret_cast<UINT_PTR>(s)))));
    return _wcslwr(s);
}

DWORD CharUpperBuffW(LPWSTR s, DWORD length) {
    if (s == nullptr) return 0;
    MapInPlace(s, length, hosttext::ToUpper);
    return length;
}

DWORD CharLowerBuffW(LPWSTR s, DWORD length) {
    if (s == nullptr) return 0;
    MapInPlace(s, length, hosttext::ToLower);
    return length;
}

// Stays on the terminator, so a loop over the text cannot step beyond it.
LPWSTR CharNextW(LPCWSTR s) { return const_cast<LPWSTR>(*s != 0 ? s + 1 : s); }
LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current) { return const_cast<LPWSTR>(current > start ? current - 1 : start); }
