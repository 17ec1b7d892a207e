// The platform's C runtime for 16-bit text: wide string functions, number
// conversions, character classes and the formatters, all on WCHAR
// (char16_t) with the platform's (Microsoft) semantics.
//
// The standard <cwchar>/<cwctype> declare the same names for the host's
// 32-bit wchar_t. The functions here are C++ overloads on char16_t in the
// global namespace, so both sets coexist and a call on WCHAR text picks
// these. The character-class functions are templates on any integer type,
// so that calls with an int or WCHAR argument never become ambiguous with
// the wint_t versions.
//
// Formatters (one engine for all of them):
//   %[flags][width][.precision][size]type
//   flags  - + space # 0; width and precision may be '*'
//   size   h (narrow text / short), l and w (wide text / 32-bit), ll, I64
//          (64-bit), I32, I (pointer-sized), hh, z, j, t
//   type   s wide text (hs narrow, ls/ws wide), S narrow text, c wide
//          character (hc/C narrow), d i u o x X, p (pointer as upper-case
//          hex with all digits), e E f F g G a A, %%
//   %ld, %lu, %lx read 32-bit values (LONG, DWORD) as on the platform.
//   A null text prints "(null)". Narrow text is read as code page 1252.
//   %n stores nothing (its argument is skipped).
// Every formatter is bounded:
//   wsprintfW, wvsprintfW   at most 1024 units including the terminator
//                           (less when given a smaller array); always
//                           terminated; return the units written.
//   _snwprintf, _vsnwprintf (buf, count): count units at most; when the
//                           output needs count units or more the terminator
//                           is NOT written; they return -1 when the output
//                           was cut (length > count) and the length
//                           otherwise (== count: written, unterminated).
//                           (NULL, 0) returns the length needed.
//   swprintf, vswprintf     (buf, count): always terminated when count > 0;
//                           -1 when the output was cut or count is 0.
//   swprintf, vswprintf     (buf, fmt) (the platform's older form without a
//                           count): bounded by the array size when given an
//                           array, else by 1024 units; terminated; -1 when
//                           cut.
#pragma once

#include "winbase.h"

#ifndef RC_INVOKED  // a resource script sees the constants only
#include <cstdarg>
#include <cstddef>
#include <type_traits>
#endif

// ---- Length, copy, concatenation -------------------------------------------
size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t maxCount);
WCHAR* wcscpy(WCHAR* dest, const WCHAR* src);
// Copies at most count units; pads with zeros up to count when src is
// shorter; no terminator when src has count units or more (C semantics).
WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count);
WCHAR* wcscat(WCHAR* dest, const WCHAR* src);
// Appends at most count units and always a terminator.
WCHAR* wcsncat(WCHAR* dest, const WCHAR* src, size_t count);

// Bounded forms with the platform's secure-CRT contract: return 0, or an
// errno value (EINVAL, ERANGE, STRUNCATE) and leave dest empty when it
// does not fit (except wcsncpy_s with _TRUNCATE, which cuts and terminates).
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
int wcscpy_s(WCHAR* dest, size_t destSize, const WCHAR* src);
int wcsncpy_s(WCHAR* dest, size_t destSize, const WCHAR* src, size_t count);
int wcscat_s(WCHAR* dest, size_t destSize, const WCHAR* src);

// ---- Comparison ------------------------------------------------------------
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
// Case-insensitive, locale-independent: both sides folded to lower case
// (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic) and compared as units.
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);

// ---- Duplicate, case -------------------------------------------------------
// Allocated with malloc; the caller frees it with free. NULL when out of memory.
WCHAR* _wcsdup(const WCHAR* s);
WCHAR* _wcslwr(WCHAR* s);
WCHAR* _wcsupr(WCHAR* s);

// ---- Search and tokens -----------------------------------------------------
const WCHAR* wcschr(const WCHAR* s, WCHAR c);
WCHAR* wcschr(WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
WCHAR* wcsrchr(WCHAR* s, WCHAR c);
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
WCHAR* wcsstr(WCHAR* s, const WCHAR* find);
const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set);
WCHAR* wcspbrk(WCHAR* s, const WCHAR* set);
size_t wcsspn(const WCHAR* s, const WCHAR* set);
size_t wcscspn(const WCHAR* s, const WCHAR* set);
// The platform's two-argument form: state kept per thread.
WCHAR* wcstok(WCHAR* s, const WCHAR* delim);
// The reentrant form (C95 wcstok, wcstok_s): state kept in *context.
WCHAR* wcstok(WCHAR* s, const WCHAR* delim, WCHAR** context);
WCHAR* wcstok_s(WCHAR* s, const WCHAR* delim, WCHAR** context);

// ---- Unit arrays -----------------------------------------------------------
WCHAR* wmemcpy(WCHAR* dest, const WCHAR* src, size_t count);
WCHAR* wmemmove(WCHAR* dest, const WCHAR* src, size_t count);
WCHAR* wmemset(WCHAR* dest, WCHAR c, size_t count);
int wmemcmp(const WCHAR* a, const WCHAR* b, size_t count);
const WCHAR* wmemchr(const WCHAR* s, WCHAR c, size_t count);
WCHAR* wmemchr(WCHAR* s, WCHAR c, size_t count);

// ---- Number conversions ----------------------------------------------------
// Leading white space, an optional sign, then digits. Values out of range
// saturate (and set errno to ERANGE). LONG/ULONG are 32-bit as on the platform.
int _wtoi(const WCHAR* s);
LONG _wtol(const WCHAR* s);
LONGLONG _wtoi64(const WCHAR* s);
double _wtof(const WCHAR* s);
LONG wcstol(const WCHAR* s, WCHAR** end, int base);
ULONG wcstoul(const WCHAR* s, WCHAR** end, int base);
LONGLONG _wcstoi64(const WCHAR* s, WCHAR** end, int base);
ULONGLONG _wcstoui64(const WCHAR* s, WCHAR** end, int base);
double wcstod(const WCHAR* s, WCHAR** end);
// Digits in radix 2..36 (lower-case letters); a minus sign only in radix 10,
// other radixes show the two's complement. The buffer needs 33 units (65 for
// the 64-bit forms). Return the buffer.
WCHAR* _itow(int value, WCHAR* buf, int radix);
WCHAR* _ltow(LONG value, WCHAR* buf, int radix);
WCHAR* _ultow(ULONG value, WCHAR* buf, int radix);
WCHAR* _i64tow(LONGLONG value, WCHAR* buf, int radix);
WCHAR* _ui64tow(ULONGLONG value, WCHAR* buf, int radix);

// ---- Character classes -----------------------------------------------------
// Locale-independent: ASCII and Latin-1, plus letters and case pairs of
// Latin Extended-A, Greek and Cyrillic. An int argument is taken as a UTF-16
// unit (its low 16 bits), as the platform's 16-bit wint_t does.
namespace hosttext {
enum CharClass : unsigned {
    kUpper = 0x01,
    kLower = 0x02,
    kDigit = 0x04,
    kSpace = 0x08,
    kPunct = 0x10,
    kControl = 0x20,
    kBlank = 0x40,
    kHex = 0x80,
    kAlpha = 0x100,
};
unsigned Classify(WCHAR c);
WCHAR ToLower(WCHAR c);
WCHAR ToUpper(WCHAR c);
template <typename T>
concept CharCode = std::is_integral_v<T>;
}  // namespace hosttext

template <hosttext::CharCode T>
inline WCHAR towlower(T c) {
    return hosttext::ToLower(static_cast<WCHAR>(c));
}
template <hosttext::CharCode T>
inline WCHAR towupper(T c) {
    return hosttext::ToUpper(static_cast<WCHAR>(c));
}
#define HOSTTEXT_CLASS_FN(name, mask)                                        \
    template <hosttext::CharCode T>                                          \
    inline int name(T c) {                                                   \
        return (hosttext::Classify(static_cast<WCHAR>(c)) & (mask)) ? 1 : 0; \
    }
HOSTTEXT_CLASS_FN(iswupper, hosttext::kUpper)
HOSTTEXT_CLASS_FN(iswlower, hosttext::kLower)
HOSTTEXT_CLASS_FN(iswdigit, hosttext::kDigit)
HOSTTEXT_CLASS_FN(iswxdigit, hosttext::kHex)
HOSTTEXT_CLASS_FN(iswspace, hosttext::kSpace)
HOSTTEXT_CLASS_FN(iswpunct, hosttext::kPunct)
HOSTTEXT_CLASS_FN(iswcntrl, hosttext::kControl)
HOSTTEXT_CLASS_FN(iswalpha, hosttext::kAlpha)
HOSTTEXT_CLASS_FN(iswalnum, hosttext::kAlpha | hosttext::kDigit)
HOSTTEXT_CLASS_FN(iswgraph, hosttext::kAlpha | hosttext::kDigit | hosttext::kPunct)
HOSTTEXT_CLASS_FN(iswprint, hosttext::kAlpha | hosttext::kDigit | hosttext::kPunct | hosttext::kBlank)
#undef HOSTTEXT_CLASS_FN

// ---- 8-bit conversion (code page 1252, independent of the host's locale) ----
// mbstowcs: converts up to count units, stops after the NUL (which it
// writes when it fits); returns the units written without the NUL. A null
// dest only measures.
size_t mbstowcs(WCHAR* dest, const char* src, size_t count);
size_t mbstowcs(std::nullptr_t, const char* src, size_t count);
// wcstombs: converts up to count bytes; a unit that code page 1252 cannot
// show gives (size_t)-1. A null dest only measures.
size_t wcstombs(char* dest, const WCHAR* src, size_t count);

// ---- Formatters --------------------------------------------------------------
namespace hosttext {
constexpr size_t kWsprintfMax = 1024;  // wsprintfW's limit, terminator included
// Formats into buf (room for cap units); when cap > 0 writes at most cap - 1
// units and a terminator. Returns the length the whole output needs.
size_t FormatV(WCHAR* buf, size_t cap, const WCHAR* fmt, va_list args);
// The room an array gives: a one-element array is taken as a variable-length
// tail of a record, not as its real size.
template <size_t N>
constexpr size_t ArrayRoom(size_t limit) {
    return (N > 1 && N < limit) ? N : limit;
}
inline int Terminated(WCHAR* buf, size_t cap, const WCHAR* fmt, va_list args) {
    size_t need = FormatV(buf, cap, fmt, args);
    return need < cap ? static_cast<int>(need) : -1;
}
inline int Wsprintf(WCHAR* buf, size_t cap, const WCHAR* fmt, va_list args) {
    size_t need = FormatV(buf, cap, fmt, args);
    return static_cast<int>(need < cap ? need : cap - 1);
}
template <typename P>
concept WideBuffer = std::is_same_v<P, WCHAR*>;
}  // namespace hosttext

// wsprintfW / wvsprintfW: see the limits at the top of this file.
template <hosttext::WideBuffer P>
inline int wvsprintfW(P buf, LPCWSTR fmt, va_list args) {
    return hosttext::Wsprintf(buf, hosttext::kWsprintfMax, fmt, args);
}
template <size_t N>
inline int wvsprintfW(WCHAR (&buf)[N], LPCWSTR fmt, va_list args) {
    return hosttext::Wsprintf(buf, hosttext::ArrayRoom<N>(hosttext::kWsprintfMax), fmt, args);
}
template <hosttext::WideBuffer P>
inline int wsprintfW(P buf, LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = hosttext::Wsprintf(buf, hosttext::kWsprintfMax, fmt, args);
    va_end(args);
    return n;
}
template <size_t N>
inline int wsprintfW(WCHAR (&buf)[N], LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = hosttext::Wsprintf(buf, hosttext::ArrayRoom<N>(hosttext::kWsprintfMax), fmt, args);
    va_end(args);
    return n;
}
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW

// Microsoft _snwprintf: no terminator when the output needs count units or
// more; -1 when it was cut.
int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args);
// The length the output needs, without the terminator.
int _scwprintf(const WCHAR* fmt, ...);
int _vscwprintf(const WCHAR* fmt, va_list args);

// Standard swprintf with a count: always terminated; -1 when cut.
int swprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
int vswprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args);

// The platform's older swprintf without a count.
template <hosttext::WideBuffer P>
inline int vswprintf(P buf, const WCHAR* fmt, va_list args) {
    return hosttext::Terminated(buf, hosttext::kWsprintfMax, fmt, args);
}
template <size_t N>
inline int vswprintf(WCHAR (&buf)[N], const WCHAR* fmt, va_list args) {
    return hosttext::Terminated(buf, hosttext::ArrayRoom<N>(hosttext::kWsprintfMax), fmt, args);
}
template <hosttext::WideBuffer P>
inline int swprintf(P buf, const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = hosttext::Terminated(buf, hosttext::kWsprintfMax, fmt, args);
    va_end(args);
    return n;
}
template <size_t N>
inline int swprintf(WCHAR (&buf)[N], const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = hosttext::Terminated(buf, hosttext::ArrayRoom<N>(hosttext::kWsprintfMax), fmt, args);
    va_end(args);
    return n;
}

// ---- Kernel string functions (winbase/winuser on the platform) --------------
// A null text counts as empty; lstrcpynW copies at most n - 1 units and
// always terminates. lstrcmpW/lstrcmpiW compare by unit value (lstrcmpiW
// after folding case as _wcsicmp does).
int lstrlenW(LPCWSTR s);
LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR src);
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int n);
LPWSTR lstrcatW(LPWSTR dest, LPCWSTR src);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW

// CharUpperW/CharLowerW convert a text in place and return it; given a
// single character in the low word (high bits zero) they return the
// converted character in the same form.
LPWSTR CharUpperW(LPWSTR s);
LPWSTR CharLowerW(LPWSTR s);
DWORD CharUpperBuffW(LPWSTR s, DWORD length);
DWORD CharLowerBuffW(LPWSTR s, DWORD length);
LPWSTR CharNextW(LPCWSTR s);
LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current);
#define CharUpper CharUpperW
#define CharLower CharLowerW
#define CharUpperBuff CharUpperBuffW
#define CharLowerBuff CharLowerBuffW
#define CharNext CharNextW
#define CharPrev CharPrevW
