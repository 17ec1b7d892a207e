/*
 * Sorts a name into fit, path-like or unfit by scanning its characters, and maps a refusal to a
 * response code.
 */
#include "peer_name.h"

#include "obstore.h"

namespace obstore {
namespace {

// Characters no name on the device may hold besides the control characters.
constexpr WCHAR kRefusedChars[] = u"\\/:*?\"<>|";

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

}  // namespace

NameFit ClassifyName(const WCHAR* name) {
    if (name == nullptr || name[0] == 0) return NameFit::kUnfit;
    size_t length = wcsnlen(name, OBSTORE_NAME_UNITS);
    // Reaching the limit means no terminator was found within it, so this must come before the
    // wcscmp calls.
    if (length >= OBSTORE_NAME_UNITS) return NameFit::kUnfit;
    if (wcscmp(name, u".") == 0 || wcscmp(name, u"..") == 0) return NameFit::kPathLike;
    bool unfit = false;
    for (size_t i = 0; i < length; ++i) {
        if (IsSeparator(name[i])) return NameFit::kPathLike;
        // The scan goes on after a refused character, because a later separator decides the
        // answer: "a:b\c" is path-like, not merely unfit.
        if (name[i] < 0x20 || wcschr(kRefusedChars, name[i]) != nullptr) unfit = true;
    }
    return unfit ? NameFit::kUnfit : NameFit::kFit;
}

BYTE RefusalFor(NameFit fit, BYTE unfitCode) {
    return fit == NameFit::kPathLike ? static_cast<BYTE>(OBRSP_UNAUTHORIZED) : unfitCode;
}

// Returns the whole path when it has no separator, and an empty string when it ends in one.
WCHAR* LastComponent(WCHAR* path) {
    WCHAR* start = path;
    for (WCHAR* p = path; *p != 0; ++p) {
        if (IsSeparator(*p)) start = p + 1;
    }
    return start;
}

}  // namespace obstore
