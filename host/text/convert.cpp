// Conversion between 8-bit and 16-bit text: MultiByteToWideChar,
// WideCharToMultiByte (code page 1252 for CP_ACP/CP_OEMCP, and UTF-8), and
// the CRT's mbstowcs/wcstombs (code page 1252, whatever the host's locale).
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/win_result.h"
#include "text/codepage.h"
#include "text/utf8.h"

namespace {

using hosttext::Cp1252ToUnicode;
using hosttext::DecodeUtf8;
using hosttext::UnicodeToCp1252;

enum class Codec { kCp1252, kUtf8, kUnknown };

// The ANSI, OEM and thread defaults all share code page 1252 here. Anything unrecognised becomes
// kUnknown, which both converters reject as an invalid parameter.
Codec CodecOf(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_OEMCP:
        case CP_THREAD_ACP:
        case hosttext::kAnsiCodePage:
            return Codec::kCp1252;
        case CP_UTF8:
            return Codec::kUtf8;
        default:
            return Codec::kUnknown;
    }
}

// Collects output units: counts only when there is no buffer, and refuses
// (leaving what fit) once the buffer is full. A sequence is written whole or
// not at all.
template <typename Unit>
class Sink {
public:
    // A null buffer gets no room and switches Put to counting only.
    Sink(Unit* out, size_t room) : out_(out), room_(out != nullptr ? room : 0) {}
    bool Put(const Unit* units, size_t n) {
        if (out_ != nullptr) {
            // Since count_ never exceeds room_ when there is a buffer, the subtraction cannot
            // wrap, whereas count_ + n could.
            if (room_ - count_ < n) {
                full_ = true;
                // The count is left as it was, so a refused sequence leaves neither units nor a
                // trace in the total.
                return false;
            }
            std::memcpy(out_ + count_, units, n * sizeof(Unit));
        }
        count_ += n;
        return true;
    }
    bool Put(Unit unit) { return Put(&unit, 1); }
    size_t count() const { return count_; }
    bool full() const { return full_; }

private:
    Unit* out_;
    size_t room_;
    size_t count_ = 0;
    bool full_ = false;
};

// Ends a conversion: the count, or 0 and the platform's error.
int Finish(size_t count, bool full) {
    if (full) return host::Fail(ERROR_INSUFFICIENT_BUFFER, 0);
    // A long input can need more units than the int result can express.
    if (count > INT_MAX) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    return static_cast<int>(count);
}

// For code page 1252 these flags are accepted but change nothing, as every byte has a mapping.
constexpr DWORD kMbFlagsCp1252 = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
constexpr DWORD kWcFlagsCp1252 = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
    const Codec codec = CodecOf(CodePage);
    // A length of -1 means terminated input; zero and other negative lengths are errors. Input and
    // output may not start at the same address.
    if (codec == Codec::kUnknown || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr) ||
        static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))
        return host::Fail(ERROR_INVALID_PARAMETER, 0);
    const DWORD allowed = codec == Codec::kUtf8 ? MB_ERR_INVALID_CHARS : kMbFlagsCp1252;
    if ((dwFlags & ~allowed) != 0 || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE)))
        return host::Fail(ERROR_INVALID_FLAGS, 0);

    // With -1 the terminator is converted and counted too, so "ab" yields 3. With an explicit
    // length no terminator is added.
    const size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    const auto* p = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    const auto* end = p + length;
    // A size of 0 asks for the needed length, even when a buffer pointer is passed along.
    Sink<WCHAR> sink(cchWideChar > 0 ? lpWideCharStr : nullptr, static_cast<size_t>(cchWideChar));

    if (codec == Codec::kCp1252) {
        for (; p < end && sink.Put(Cp1252ToUnicode(*p)); ++p) {
        }
        return Finish(sink.count(), sink.full());
    }
    while (p < end) {
        const hosttext::Utf8Step step = DecodeUtf8(p, end);
        // Without the flag, a malformed sequence is not an error: the code the decoder supplies
        // for it is written and decoding goes on after step.length bytes.
        if (!step.valid && (dwFlags & MB_ERR_INVALID_CHARS)) return host::Fail(ERROR_NO_UNICODE_TRANSLATION, 0);
        p += step.length;
        bool ok;
        if (step.code >= 0x10000) {
            // Splits the code into a surrogate pair. For U+1F600, v is 0xF600; its upper bits 0x3D
            // give 0xD83D and its lower ten bits 0x200 give 0xDE00.
            const char32_t v = step.code - 0x10000;
            const WCHAR pair[2] = {static_cast<WCHAR>(0xD800 + (v >> 10)), static_cast<WCHAR>(0xDC00 + (v & 0x3FF))};
            // Both halves go in one call, so a buffer with one unit left does not end in half a
            // pair.
            ok = sink.Put(pair, 2);
        } else {
            ok = sink.Put(static_cast<WCHAR>(step.code));
        }
        if (!ok) break;
    }
    return Finish(sink.count(), sink.full());
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
    const Codec codec = CodecOf(CodePage);
    if (codec == Codec::kUnknown || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr) ||
        static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))
        return host::Fail(ERROR_INVALID_PARAMETER, 0);
    // UTF-8 can express every code point, so a default character or a report of its use is refused
    // rather than ignored.
    if (codec == Codec::kUtf8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))
        return host::Fail(ERROR_INVALID_PARAMETER, 0);
    const DWORD allowed = codec == Codec::kUtf8 ? WC_ERR_INVALID_CHARS : kWcFlagsCp1252;
    if ((dwFlags & ~allowed) != 0) return host::Fail(ERROR_INVALID_FLAGS, 0);

    const size_t length = cchWideChar == -1 ? wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    const WCHAR* p = lpWideCharStr;
    const WCHAR* end = p + length;
    Sink<char> sink(cbMultiByte > 0 ? lpMultiByteStr : nullptr, static_cast<size_t>(cbMultiByte));

    if (codec == Codec::kCp1252) {
        const char fallback = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
        bool usedDefault = false;
        for (; p < end; ++p) {
            const auto byte = UnicodeToCp1252(*p);
            // Recorded before the write, so it also covers a character that no longer fitted.
            usedDefault |= !byte.has_value();
            if (!sink.Put(byte ? static_cast<char>(*byte) : fallback)) break;
        }
        // Set even when the buffer turns out too small, as the loop leaves by break and not by
        // return.
        if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
        return Finish(sink.count(), sink.full());
    }
    while (p < end) {
        char32_t code = *p++;
        if (code >= 0xD800 && code <= 0xDFFF) {
            // The test of p against end comes before the read, so a high surrogate at the end of
            // the input counts as unpaired.
            if (code <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                // Reverses the split above: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (*p++ - 0xDC00);
            } else {
                if (dwFlags & WC_ERR_INVALID_CHARS) return host::Fail(ERROR_NO_UNICODE_TRANSLATION, 0);
                // An unpaired surrogate becomes the replacement character, which takes three
                // bytes: EF BF BD.
                code = 0xFFFD;
            }
        }
        char bytes[4];
        size_t n;
        if (code < 0x80) {
            bytes[0] = static_cast<char>(code);
            n = 1;
        } else if (code < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (code >> 6));
            bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
            n = 2;
        } else if (code < 0x10000) {
            // The lead byte carries the top 4 bits and each following byte 6 more. 0x20AC becomes
            // E2 82 AC.
            bytes[0] = static_cast<char>(0xE0 | (code >> 12));
            bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
            n = 3;
        } else {
            // Four bytes hold 3 + 6 + 6 + 6 bits, so U+1F600 becomes F0 9F 98 80.
            bytes[0] = static_cast<char>(0xF0 | (code >> 18));
            bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
            n = 4;
        }
        if (!sink.Put(bytes, n)) break;
    }
    return Finish(sink.count(), sink.full());
}

UINT GetACP() { return hosttext::kAnsiCodePage; }
UINT GetOEMCP() { return hosttext::kAnsiCodePage; }
BOOL IsValidCodePage(UINT CodePage) {
    // Accepts real page numbers only. CP_ACP and the other default names are not valid here,
    // although the converters take them.
    return (CodePage == hosttext::kAnsiCodePage || CodePage == CP_UTF8) ? TRUE : FALSE;
}
// Neither code page 1252 nor UTF-8 is a double-byte page, so no byte is a lead byte.
BOOL IsDBCSLeadByte(BYTE) { return FALSE; }

size_t mbstowcs(WCHAR* dest, const char* src, size_t count) {
    if (src == nullptr) {
        errno = EINVAL;
        return static_cast<size_t>(-1);
    }
    const size_t length = std::strlen(src);
    // The length query ignores count and leaves out the terminator.
    if (dest == nullptr) return length;
    size_t i = 0;
    for (; i < count && i < length; ++i) dest[i] = Cp1252ToUnicode(static_cast<unsigned char>(src[i]));
    // "abc" with count 3 fills three units, returns 3 and stays unterminated; count 4 adds the
    // terminator and still returns 3.
    if (i < count) dest[i] = 0;
    return i;
}

size_t mbstowcs(std::nullptr_t, const char* src, size_t count) {
    // The cast selects the WCHAR* overload; a bare nullptr would call this function again without
    // end.
    return mbstowcs(static_cast<WCHAR*>(nullptr), src, count);
}

size_t wcstombs(char* dest, const WCHAR* src, size_t count) {
    if (src == nullptr) {
        errno = EINVAL;
        return static_cast<size_t>(-1);
    }
    size_t i = 0;
    // Without a destination, count is ignored and the scan runs to the terminator.
    for (; dest == nullptr || i < count; ++i) {
        if (src[i] == 0) {
            if (dest != nullptr) dest[i] = 0;
            break;
        }
        const auto byte = UnicodeToCp1252(src[i]);
        // No default character is substituted here, unlike in WideCharToMultiByte. Bytes already
        // written stay in dest, without a terminator.
        if (!byte) {
            errno = EILSEQ;
            return static_cast<size_t>(-1);
        }
        if (dest != nullptr) dest[i] = static_cast<char>(*byte);
    }
    return i;
}
