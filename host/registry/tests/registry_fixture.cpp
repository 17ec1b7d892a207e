/*
 * Turns a key into indented text that tests can compare. Dump lists the key's values first, then
 * each subkey's name in brackets followed by that subkey's own listing, two spaces deeper. It
 * opens each subkey for the recursive call and closes it afterwards, while the handle passed in
 * stays the caller's. When an API call fails, a marker in angle brackets replaces the rest of that
 * key's listing.
 */
#include "registry_fixture.h"

#include <cstdio>

namespace registry_test {
namespace {

std::string Narrow(const char16_t* text) {
    std::string out;
    char buf[8];
    for (; *text; ++text) {
        if (*text >= 0x20 && *text < 0x7F) {
            out.push_back(static_cast<char>(*text));
        } else {
            // Two characters, four digits and the terminator need 7 of the 8 bytes.
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(*text));
            out += buf;
        }
    }
    return out;
}

}  // namespace

std::string Dump(HKEY key, int depth) {
    std::string out;
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    // Fits a value name of 16383 characters and its terminator.
    std::vector<char16_t> name(16384);
    std::vector<BYTE> data(1 << 16);
    char buf[8];
    for (DWORD i = 0;; ++i) {
        // Both counts must be reset for each call, which overwrites them with the lengths it
        // found.
        DWORD chars = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LONG rc = RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, data.data(), &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return out + "<enum value failed>";
        out += indent + "\"" + Narrow(name.data()) + "\" type " + std::to_string(type) + ":";
        for (DWORD b = 0; b < size; ++b) {
            std::snprintf(buf, sizeof buf, " %02x", data[b]);
            out += buf;
        }
        out += "\n";
    }
    for (DWORD i = 0;; ++i) {
        DWORD chars = static_cast<DWORD>(name.size());
        LONG rc = RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return out + "<enum key failed>";
        out += indent + "[" + Narrow(name.data()) + "]\n";
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name.data(), 0, 0, &sub) != ERROR_SUCCESS) return out + "<open failed>";
        out += Dump(sub, depth + 1);
        RegCloseKey(sub);
    }
    return out;
}

}  // namespace registry_test
