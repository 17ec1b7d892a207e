/*
 * Writes the Start entries as a JSON array for the page, passing each group and label through one
 * escaping helper.
 */
#include "start_list.h"

#include <cstdio>

namespace handheld::screen {
namespace {

void AppendJsonString(std::string* out, const std::string& text) {
    *out += '"';
    // Unsigned, so UTF-8 bytes from 0x80 up are not negative, miss the control character test and
    // are copied unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            *out += escaped;
        } else {
            *out += static_cast<char>(c);
        }
    }
    *out += '"';
}

}  // namespace

std::string StartEntriesJson(const std::vector<StartEntry>& entries) {
    std::string json = "[";
    for (const StartEntry& entry : entries) {
        // Only the opening bracket is there before the first entry, so it gets no comma; an empty
        // list gives "[]".
        if (json.size() > 1) json += ',';
        json += "{\"group\":";
        AppendJsonString(&json, entry.group);
        json += ",\"label\":";
        AppendJsonString(&json, entry.label);
        json += '}';
    }
    return json + "]";
}

}  // namespace handheld::screen
