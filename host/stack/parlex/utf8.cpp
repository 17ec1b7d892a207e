#include "utf8.h"

namespace parlex {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendWide(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToWide(const BYTE* pb, size_t cb) {
    std::u16string out;
    size_t i = 0;
    while (i < cb && pb[i] != 0) {
        BYTE lead = pb[i];
        size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 4;
        if (extra == 4) {
            AppendWide(out, kReplacement);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        size_t j = 1;
        for (; j <= extra; ++j) {
            if (i + j >= cb || (pb[i + j] & 0xC0) != 0x80) break;
            c = (c << 6) | (pb[i + j] & 0x3F);
        }
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (j <= extra || c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            AppendWide(out, kReplacement);
            i += j;  // skip the lead and the continuation bytes seen
            continue;
        }
        AppendWide(out, c);
        i += extra + 1;
    }
    return out;
}

std::string WideToUtf8(LPCWSTR psz, size_t cch) {
    std::string out;
    for (size_t i = 0; i < cch && psz[i] != 0; ++i) {
        char32_t c = psz[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < cch && psz[i + 1] >= 0xDC00 && psz[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (psz[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

DWORD CopyText(const std::u16string& text, LPWSTR psz, DWORD cch) {
    if (psz == nullptr || cch == 0) return 0;
    DWORD n = 0;
    while (n + 1 < cch && n < text.size()) {
        psz[n] = text[n];
        ++n;
    }
    psz[n] = 0;
    return n;
}

}  // namespace parlex
