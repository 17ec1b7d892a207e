// BSTR strings: a 32-bit byte count, the characters, a NUL.
#include <oleauto.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// A BSTR points at its first character, four bytes into a malloc block, and PrefixOf steps back to
// the block's start. Freeing and measuring both rely on that, so they take only null or strings
// allocated here.
constexpr size_t kPrefix = sizeof(DWORD);

DWORD* PrefixOf(BSTR bstr) { return reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(bstr) - kPrefix); }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* pch, UINT ui) {
    // Keeps prefix, characters and NUL together within 32 bits; the largest length accepted is
    // 2147483644.
    if (ui > (std::numeric_limits<DWORD>::max() - kPrefix) / sizeof(OLECHAR) - 1) return nullptr;
    size_t bytes = size_t{ui} * sizeof(OLECHAR);
    auto* block = static_cast<BYTE*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    DWORD length = static_cast<DWORD>(bytes);
    std::memcpy(block, &length, kPrefix);
    auto* text = reinterpret_cast<OLECHAR*>(block + kPrefix);
    // With a null pch the characters are left unset for the caller to fill; only the NUL is
    // written.
    if (pch != nullptr && ui != 0) std::memcpy(text, pch, bytes);
    text[ui] = u'\0';
    return text;
}

BSTR SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(std::char_traits<OLECHAR>::length(psz)));
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (pbstr == nullptr) return FALSE;
    // Copying before freeing lets psz point into the old string, and leaves that string intact if
    // allocation fails.
    BSTR fresh = SysAllocString(psz);
    if (fresh == nullptr && psz != nullptr) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

void SysFreeString(BSTR bstrString) {
    if (bstrString != nullptr) std::free(PrefixOf(bstrString));
}

UINT SysStringByteLen(BSTR bstr) {
    if (bstr == nullptr) return 0;
    DWORD length;
    std::memcpy(&length, PrefixOf(bstr), kPrefix);
    return length;
}

UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }
