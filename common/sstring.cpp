// Wide string: allocation, assignment, comparison, slicing, formatting and
// its archive form.
#include "sstring.h"

#include "sarchive.h"

#include <algorithm>
#include <bit>
#include <utility>

// The archive form is UTF-16LE; characters are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

// 8-bit text is code page 1252: one byte, one character.
static const UINT kCodePage8Bit = 1252;

SString::SString() : m_pszBuffer(nullptr), m_cchLength(0) {}

SString::SString(LPCSTR pszText) : SString() {
    if (pszText != nullptr) Set(pszText, static_cast<DWORD>(strlen(pszText)), TRUE);
}

SString::SString(LPCWSTR pszText) : SString() {
    if (pszText != nullptr) Set(pszText, static_cast<DWORD>(wcslen(pszText)), FALSE);
}

SString::SString(const SString& other) : SString() { Set(other.m_pszBuffer, other.m_cchLength, FALSE); }

SString::~SString() { Free(); }

void SString::Free() {
    if (m_pszBuffer != nullptr) LocalFree(m_pszBuffer);
    m_pszBuffer = nullptr;
    m_cchLength = 0;
}

// Replaces the text with cch + 1 zeroed characters; empty on failure.
BOOL SString::Allocate(DWORD cch) {
    Free();
    if (cch > kMaxLength) return FALSE;
    LPWSTR pszBuffer = static_cast<LPWSTR>(LocalAlloc(LPTR, (static_cast<SIZE_T>(cch) + 1) * sizeof(WCHAR)));
    if (pszBuffer == nullptr) return FALSE;
    m_pszBuffer = pszBuffer;
    m_cchLength = cch;
    return TRUE;
}

void SString::Swap(SString& other) {
    std::swap(m_pszBuffer, other.m_pszBuffer);
    std::swap(m_cchLength, other.m_cchLength);
}

void SString::Set(LPCVOID pSource, DWORD cch, BOOL fMultiByte) {
    // The source may be this string's own text: build the new one first.
    SString copy;
    if (pSource != nullptr && copy.Allocate(cch) && cch != 0) {
        if (fMultiByte) {
            // Conversion stops at the source's NUL, as the C runtime's does.
            LPCSTR pszSource = static_cast<LPCSTR>(pSource);
            const void* pNul = memchr(pszSource, 0, cch);
            int cb = static_cast<int>(pNul ? static_cast<LPCSTR>(pNul) - pszSource : cch);
            if (cb != 0) MultiByteToWideChar(kCodePage8Bit, 0, pszSource, cb, copy.m_pszBuffer, cb);
        } else {
            wcsncpy(copy.m_pszBuffer, static_cast<LPCWSTR>(pSource), cch);
        }
    }
    Swap(copy);
}

SString& SString::operator=(LPCWSTR pszText) {
    if (pszText != nullptr) Set(pszText, static_cast<DWORD>(wcslen(pszText)), FALSE);
    return *this;
}

SString& SString::operator=(const SString& other) {
    if (&other != this) Set(other.m_pszBuffer, other.m_cchLength, FALSE);
    return *this;
}

SString& SString::operator=(LPCSTR pszText) {
    if (pszText != nullptr) Set(pszText, static_cast<DWORD>(strlen(pszText)), TRUE);
    return *this;
}

SString& SString::operator=(CHAR ch) {
    Set(&ch, 1, TRUE);
    return *this;
}

SString& SString::operator=(WCHAR ch) {
    Set(&ch, 1, FALSE);
    return *this;
}

bool SString::operator==(const SString& other) const { return *this == other.m_pszBuffer; }

bool SString::operator==(LPCWSTR pszText) const {
    return m_pszBuffer != nullptr && pszText != nullptr && wcscmp(m_pszBuffer, pszText) == 0;
}

SString& SString::operator+=(LPCWSTR pszText) {
    if (pszText == nullptr) return *this;
    size_t cchAdd = wcslen(pszText);
    SString sum;
    if (cchAdd <= kMaxLength - m_cchLength && sum.Allocate(m_cchLength + static_cast<DWORD>(cchAdd))) {
        if (m_cchLength != 0) wmemcpy(sum.m_pszBuffer, m_pszBuffer, m_cchLength);
        if (cchAdd != 0) wmemcpy(sum.m_pszBuffer + m_cchLength, pszText, cchAdd);
    }
    Swap(sum);
    return *this;
}

LPWSTR SString::GetBuffer(int n) {
    if (n > 0 && static_cast<DWORD>(n) > m_cchLength) Allocate(static_cast<DWORD>(n));
    return m_pszBuffer;
}

void SString::ReleaseBuffer(int n) {
    if (m_pszBuffer == nullptr) return;
    // The buffer holds m_cchLength + 1 characters; a caller may have filled
    // all of them, so the count never looks past the last one.
    DWORD cch = static_cast<DWORD>(wcsnlen(m_pszBuffer, m_cchLength));
    if (n >= 0 && static_cast<DWORD>(n) < cch) cch = static_cast<DWORD>(n);
    if (cch == 0) {
        Free();
        return;
    }
    m_pszBuffer[cch] = 0;
    if (cch == m_cchLength) return;
    LPWSTR pszFit = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (static_cast<SIZE_T>(cch) + 1) * sizeof(WCHAR)));
    if (pszFit == nullptr) {
        m_cchLength = cch;  // the larger buffer stays; it is terminated at cch
        return;
    }
    wmemcpy(pszFit, m_pszBuffer, cch + 1);
    Free();
    m_pszBuffer = pszFit;
    m_cchLength = cch;
}

void SString::Format(LPCWSTR pszFormat, ...) {
    Free();
    if (pszFormat == nullptr) return;
    LPWSTR pszBuffer = GetBuffer(kFormatLimit);
    if (pszBuffer == nullptr) return;
    va_list args;
    va_start(args, pszFormat);
    // Bounded: longer output is cut at kFormatLimit characters, terminated.
    vswprintf(pszBuffer, kFormatLimit + 1, pszFormat, args);
    va_end(args);
    ReleaseBuffer(-1);
}

SString SString::Mid(int nStart, int nCount) const {
    DWORD dwStart = std::min(static_cast<DWORD>(std::max(nStart, 0)), m_cchLength);
    DWORD cch = std::min(static_cast<DWORD>(std::max(nCount, 0)), m_cchLength - dwStart);
    if (cch == m_cchLength) return *this;  // the whole string (only from 0)
    SString result;
    if (cch != 0) result.Set(m_pszBuffer + dwStart, cch, FALSE);
    return result;
}

SString SString::Mid(int nStart) const { return Mid(nStart, static_cast<int>(kMaxLength)); }

SString SString::Left(int n) const {
    if (n < 0) return SString();
    return Mid(0, n);
}

DWORD SString::Serialize(SArchive& ar) const {
    DWORD cb = m_cchLength * static_cast<DWORD>(sizeof(WCHAR));  // kMaxLength keeps it in range
    DWORD dwResult = ar << cb;
    if (dwResult == 0 && cb != 0) dwResult = ar.Write(m_pszBuffer, cb);
    return dwResult;
}

DWORD SString::Deserialize(SArchive& ar) {
    DWORD cb = 0;
    DWORD dwResult = ar >> cb;
    if (dwResult != 0) return dwResult;
    // The count comes from outside: check it before allocating anything.
    if (cb % sizeof(WCHAR) != 0) {
        dwResult = ERROR_INVALID_DATA;
    } else if (cb > ar.GetRemaining()) {
        dwResult = ARC_ERR_END_OF_BUFFER;
    }
    if (dwResult != 0) {
        SetLastError(dwResult);
        return dwResult;
    }
    SString text;
    if (cb != 0) {
        if (!text.Allocate(cb / sizeof(WCHAR))) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        dwResult = ar.Read(text.m_pszBuffer, cb);
        if (dwResult != 0) return dwResult;
    }
    Swap(text);
    return 0;
}
