// The device's locales: locale ids, locale information, string comparison,
// and date and time texts from format pictures.
#include <windows.h>

#include <string>
#include <string_view>

#include "core/win_result.h"
#include "text/device_locale.h"

namespace {

using hosttext::LocaleData;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, because it indexes the table directly; ValidDate tests that before it
// calls here. February 2000 gives 29, since 400 divides the year, while February 1900 gives 28.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// 0 = Sunday (Sakamoto's method, proleptic Gregorian).
int DayOfWeek(int y, int m, int d) {
    // One offset per month, January first. For 29 February 2024 the year becomes 2023, and 2023 +
    // 505 - 20 + 5 + 3 + 29 = 2545, which leaves 4 modulo 7: Thursday.
    static constexpr int kOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as the end of the year before, so that a leap day affects only
    // the dates after it.
    if (m < 3) --y;
    return (y + y / 4 - y / 100 + y / 400 + kOffset[m - 1] + d) % 7;
}

// SYSTEMTIME's range on the platform: years 1601-30827.
bool ValidDate(const SYSTEMTIME& t) {
    // The order of the tests matters: DaysInMonth may only see a month already known to be 1 to
    // 12. wDayOfWeek is not checked, since the date formatter works the weekday out from the date
    // itself.
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth);
}

// The fields are unsigned, so upper bounds are enough. The date part is not looked at, so a caller
// formatting a time may leave it unset.
bool ValidTime(const SYSTEMTIME& t) {
    return t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59 && t.wMilliseconds <= 999;
}

// Digits come out lowest first and are inserted at the front. The loop body runs at least once, so
// 0 gives "0". minDigits only pads and never cuts: 7 with 2 gives "07", 2024 with 1 gives "2024".
void AppendNumber(std::u16string& out, unsigned value, size_t minDigits) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), u'0');
    out += digits;
}

// What a run of one picture letter is.
enum class Piece {
    kLiteral,  // not an element of this picture: copied
    kShown,    // an element, its text appended
    kHidden,   // an element a flag leaves out, with the literal text before it
};

// Walks a picture: each run of one letter goes to element(letter, count,
// text); quoted text ('' is a quote) is literal.
template <typename Element>
std::u16string Expand(std::u16string_view picture, Element element) {
    std::u16string out;
    std::u16string pending;  // literal text not yet attached to an element
    for (size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            // A quote that is never closed runs to the end of the picture, and what it held still
            // counts as literal text.
            for (++i; i < picture.size(); ++i) {
                if (picture[i] == u'\'') {
                    // Two quotes in a row inside quoted text stand for one and do not close it:
                    // 'o''clock' gives o'clock. The extra step skips the second quote of the pair.
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        pending += u'\'';
                        ++i;
                        continue;
                    }
                    // Step past the closing quote, or the outer loop would take it for the start
                    // of a new quoted text.
                    ++i;
                    break;
                }
                pending += picture[i];
            }
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        std::u16string text;
        // The callback decides what the run means and writes only to this run's own text, which is
        // used for kShown alone. The literal text before an element is held back until this answer
        // is known.
        switch (element(c, run, text)) {
            case Piece::kLiteral:
                pending.append(run, c);
                break;
            case Piece::kShown:
                out += pending;
                out += text;
                pending.clear();
                break;
            // Dropping the pending text removes the separator along with the element. With seconds
            // hidden, "h:mm:ss tt" loses the second colon but keeps the space before the marker,
            // giving "3:04 PM".
            case Piece::kHidden:
                pending.clear();
                break;
        }
        i += run;
    }
    // Literal text after the last element has nothing left to decide its fate, so it is kept.
    return out + pending;
}

// Copies a result the platform's way: the size needed (with the NUL) when
// the room is 0, else the units written with the NUL.
int Deliver(const std::u16string& text, LPWSTR out, int room) {
    const int need = static_cast<int>(text.size()) + 1;
    // This must come before any use of out, which may be null when the room is 0. The callers have
    // already refused a negative room, and a null buffer with a positive one.
    if (room == 0) return need;
    // A result that does not fit is refused whole, and the caller's buffer is left untouched.
    if (need > room) return host::Fail(ERROR_INSUFFICIENT_BUFFER, 0);
    wmemcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    return need;
}

// Returns a copy, so the caller validates and formats one fixed moment. With null, each call reads
// the clock anew: a date and a time requested separately can fall on either side of midnight.
SYSTEMTIME OrNow(const SYSTEMTIME* t) {
    SYSTEMTIME now;
    if (t != nullptr) return *t;
    GetLocalTime(&now);
    return now;
}

}  // namespace

LCID GetUserDefaultLCID() { return hosttext::UserLocale(); }
LCID GetSystemDefaultLCID() { return hosttext::SystemLocale(); }
// A LANGID is the low 16 bits of the locale id, without its sort order.
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(hosttext::UserLocale()); }
LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(hosttext::SystemLocale()); }

// StoreUserLocale decides whether the id is acceptable; a refusal leaves here as
// ERROR_INVALID_PARAMETER.
BOOL SetUserDefaultLCID(LCID Locale) {
    return hosttext::StoreUserLocale(Locale) ? TRUE : host::Fail(ERROR_INVALID_PARAMETER);
}

BOOL SetSystemDefaultLCID(LCID Locale) {
    return hosttext::StoreSystemLocale(Locale) ? TRUE : host::Fail(ERROR_INVALID_PARAMETER);
}

BOOL IsValidLocale(LCID Locale, DWORD dwFlags) {
    // Exactly one of the two flags must be given; both together, or neither, answer FALSE.
    if (dwFlags != LCID_INSTALLED && dwFlags != LCID_SUPPORTED) return FALSE;
    // FindLocale compares whole ids, so the sort order is cut off first: 0x00010407 is looked up
    // as 0x0407.
    return hosttext::FindLocale(LANGIDFROMLCID(Locale)) != nullptr ? TRUE : FALSE;
}

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
    // A null buffer is allowed only with size 0, which asks for the length needed.
    if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    const LocaleData* locale = hosttext::ResolveLocale(Locale);
    if (locale == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    std::u16string_view value;
    // LocaleValue matches types exactly, so the two modifier bits must be removed or no entry
    // would be found. A type it does not answer is a flags error, while an unknown locale is a
    // parameter error.
    if (!hosttext::LocaleValue(*locale, LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP), &value))
        return host::Fail(ERROR_INVALID_FLAGS, 0);
    return Deliver(std::u16string(value), lpLCData, cchData);
}

// Compares 16-bit units by value, not by a language's sorting rules; the locale is ignored, and
// NORM_IGNORECASE is the only flag that has an effect. The results are nonzero even for equal
// strings, which leaves 0 to mean failure.
int CompareStringW(LCID, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2) {
    if (lpString1 == nullptr || lpString2 == nullptr || cchCount1 < -1 || cchCount2 < -1)
        return host::Fail(ERROR_INVALID_PARAMETER, 0);
    // Only -1 asks for the length up to the NUL. With an explicit count, a NUL inside the text is
    // compared like any other unit.
    const size_t n1 = cchCount1 == -1 ? wcslen(lpString1) : static_cast<size_t>(cchCount1);
    const size_t n2 = cchCount2 == -1 ? wcslen(lpString2) : static_cast<size_t>(cchCount2);
    const bool fold = (dwCmpFlags & NORM_IGNORECASE) != 0;
    for (size_t i = 0; i < n1 && i < n2; ++i) {
        const WCHAR a = fold ? hosttext::ToLower(lpString1[i]) : lpString1[i];
        const WCHAR b = fold ? hosttext::ToLower(lpString2[i]) : lpString2[i];
        if (a != b) return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    // One string is a prefix of the other here, so the shorter sorts first: "ab" comes before
    // "abc".
    return n1 == n2 ? CSTR_EQUAL : (n1 < n2 ? CSTR_LESS_THAN : CSTR_GREATER_THAN);
}

int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat, LPWSTR lpDateStr,
                   int cchDate) {
    if (cchDate < 0 || (cchDate > 0 && lpDateStr == nullptr)) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    const DWORD kinds = dwFlags & (DATE_SHORTDATE | DATE_LONGDATE);
    // The short and long forms exclude each other, and neither may be combined with a picture from
    // the caller. With no form and no picture, the short date is used.
    if ((dwFlags & ~(DATE_SHORTDATE | DATE_LONGDATE | DATE_USE_ALT_CALENDAR | LOCALE_NOUSEROVERRIDE)) != 0 ||
        kinds == (DATE_SHORTDATE | DATE_LONGDATE) || (lpFormat != nullptr && kinds != 0))
        return host::Fail(ERROR_INVALID_FLAGS, 0);
    const LocaleData* locale = hosttext::ResolveLocale(Locale);
    if (locale == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    const SYSTEMTIME t = OrNow(lpDate);
    // This check protects the lookups below, where the month and the computed weekday index the
    // name tables.
    if (!ValidDate(t)) return host::Fail(ERROR_INVALID_PARAMETER, 0);

    const std::u16string_view picture = lpFormat != nullptr      ? std::u16string_view(lpFormat)
                                        : kinds == DATE_LONGDATE ? locale->long_date
                                                                 : locale->short_date;
    // For 5 March 2024, "M/d/yyyy" gives "3/5/2024": each letter run becomes text, and the slashes
    // fall to the default case and are copied.
    const std::u16string text = Expand(picture, [&t, locale](char16_t c, size_t n, std::u16string& out) -> Piece {
        switch (c) {
            case u'd':
                if (n <= 2)
                    AppendNumber(out, t.wDay, n);
                else
                    out += n == 3 ? locale->day_abbrevs[DayOfWeek(t.wYear, t.wMonth, t.wDay)]
                                  : locale->day_names[DayOfWeek(t.wYear, t.wMonth, t.wDay)];
                return Piece::kShown;
            case u'M':
                if (n <= 2)
                    AppendNumber(out, t.wMonth, n);
                else
                    out += n == 3 ? locale->month_abbrevs[t.wMonth - 1] : locale->month_names[t.wMonth - 1];
                return Piece::kShown;
            case u'y':
                // For 2005, "y" gives "5" and "yy" gives "05"; three or more letters give the full
                // year.
                if (n <= 2)
                    AppendNumber(out, t.wYear % 100, n);
                else
                    AppendNumber(out, t.wYear, 1);
                return Piece::kShown;
            case u'g':
                out += locale->era;
                return Piece::kShown;
            default:
                return Piece::kLiteral;
        }
    });
    return Deliver(text, lpDateStr, cchDate);
}

int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat, LPWSTR lpTimeStr,
                   int cchTime) {
    if (cchTime < 0 || (cchTime > 0 && lpTimeStr == nullptr)) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    // Unlike the date formatter, flags are accepted together with a caller's picture and act on
    // its elements too.
    if ((dwFlags & ~(TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                     LOCALE_NOUSEROVERRIDE)) != 0)
        return host::Fail(ERROR_INVALID_FLAGS, 0);
    const LocaleData* locale = hosttext::ResolveLocale(Locale);
    if (locale == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    const SYSTEMTIME t = OrNow(lpTime);
    if (!ValidTime(t)) return host::Fail(ERROR_INVALID_PARAMETER, 0);

    const std::u16string_view picture = lpFormat != nullptr ? std::u16string_view(lpFormat) : locale->time_format;
    const std::u16string text =
        Expand(picture, [&t, dwFlags, locale](char16_t c, size_t n, std::u16string& out) -> Piece {
            const size_t digits = n >= 2 ? 2 : 1;
            // Changes only the callback's copy of the letter. The marker is unaffected, so
            // 15:04:05 with "h:mm:ss tt" becomes "15:04:05 PM" unless TIME_NOTIMEMARKER is set as
            // well.
            if (c == u'h' && (dwFlags & TIME_FORCE24HOURFORMAT)) c = u'H';
            switch (c) {
                case u'h':
                    // The 12-hour clock has no 0: hours 0 and 12 both show 12, and 13 shows 1.
                    AppendNumber(out, t.wHour % 12 == 0 ? 12 : t.wHour % 12, digits);
                    return Piece::kShown;
                case u'H':
                    AppendNumber(out, t.wHour, digits);
                    return Piece::kShown;
                case u'm':
                    // Hiding minutes hides seconds too, as the next case tests the same flag:
                    // "h:mm:ss tt" at 15:04:05 gives "3 PM".
                    if (dwFlags & TIME_NOMINUTESORSECONDS) return Piece::kHidden;
                    AppendNumber(out, t.wMinute, digits);
                    return Piece::kShown;
                case u's':
                    if (dwFlags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) return Piece::kHidden;
                    AppendNumber(out, t.wSecond, digits);
                    return Piece::kShown;
                case u't': {
                    if (dwFlags & TIME_NOTIMEMARKER) return Piece::kHidden;
                    const std::u16string_view marker = t.wHour < 12 ? locale->am : locale->pm;
                    out += n >= 2 ? marker : marker.substr(0, 1);
                    return Piece::kShown;
                }
                default:
                    return Piece::kLiteral;
            }
        });
    return Deliver(text, lpTimeStr, cchTime);
}
