/*
 * Converts between UTF-8 bytes and UTF-16 text with the Windows conversion calls, and copies text
 * into fixed buffers. Each conversion calls the system twice, first for the size and then for the
 * text.
 */
#include "utf8.h"

namespace parlex {

// Both directions use the platform's UTF-8 code page: malformed input becomes
// U+FFFD, and the text ends at its first NUL.

std::u16string Utf8ToWide(const BYTE* pb, size_t cb) {
    size_t n = 0;
    while (n < cb && pb[n] != 0) ++n;
    // The conversion call reports a length of 0 as an error, so empty text returns early.
    if (n == 0) return {};
    const int bytes = static_cast<int>(n);
    const LPCSTR text = reinterpret_cast<LPCSTR>(pb);
    std::u16string out(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text, bytes, nullptr, 0)), u'\0');
    if (!out.empty()) MultiByteToWideChar(CP_UTF8, 0, text, bytes, out.data(), static_cast<int>(out.size()));
    return out;
}

std::string WideToUtf8(LPCWSTR psz, size_t cch) {
    size_t n = 0;
    while (n < cch && psz[n] != 0) ++n;
    if (n == 0) return {};
    const int units = static_cast<int>(n);
    std::string out(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, psz, units, nullptr, 0, nullptr, nullptr)),
                    '\0');
    if (!out.empty())
        WideCharToMultiByte(CP_UTF8, 0, psz, units, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

DWORD CopyText(const std::u16string& text, LPWSTR psz, DWORD cch) {
    if (psz == nullptr || cch == 0) return 0;
    DWORD n = 0;
    // Leaves room for the terminator: with cch 4, "hello" copies three characters and then the
    // NUL.
    while (n + 1 < cch && n < text.size()) {
        psz[n] = text[n];
        ++n;
    }
    psz[n] = 0;
    return n;
}

}  // namespace parlex
