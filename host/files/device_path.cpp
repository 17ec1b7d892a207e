/*
 * Turns a path into names from the root purely by its text, without touching the disk, so
 * "\missing\..\a" gives just "a" whether or not the first folder exists.
 */
#include "files/device_path.h"

#include "files/ce_name.h"

#include <string_view>

namespace host::files {

Result<DevicePath> ParseDevicePath(LPCWSTR path, PathUse use) {
    if (path == nullptr) return Error{ERROR_INVALID_PARAMETER};
    std::u16string_view text(path);
    if (text.empty()) return Error{ERROR_PATH_NOT_FOUND};
    // MAX_PATH counts the terminating zero, so the longest accepted path is one unit shorter.
    if (text.size() >= MAX_PATH) return Error{ERROR_FILENAME_EXCED_RANGE};

    DevicePath out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view name = text.substr(start, end - start);
        bool last = end == text.size();
        // After the last name this is one past the text's size, which ends the loop.
        start = end + 1;
        if (name.empty() || name == u".") continue;
        if (name == u"..") {
            if (out.names.empty()) return Error{ERROR_ACCESS_DENIED};  // would leave the device
            out.names.pop_back();
            continue;
        }
        // A name followed by a separator is not last, so "\*.txt\" is refused even as a pattern.
        bool wildcards = use == PathUse::kPattern && last;
        for (char16_t c : name) {
            if (!IsNameChar(c, wildcards)) return Error{ERROR_INVALID_NAME};
        }
        if (name.size() > kMaxComponent) return Error{ERROR_FILENAME_EXCED_RANGE};
        out.names.emplace_back(name);
    }
    out.trailing_separator = text.back() == u'\\' || text.back() == u'/';
    return out;
}

}  // namespace host::files
