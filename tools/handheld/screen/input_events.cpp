/*
 * Turns the text of an input request, one event to a line, into a list of events. ParseInputEvents
 * cuts the text into lines; ParseLine splits each into words, finds the first in kVerbs and checks
 * the numbers after it against the screen or the allowed codes. The first bad line fails the whole
 * request with a message, and the caller's list stays empty, so a request takes effect whole or
 * not at all.
 */
#include "input_events.h"

#include <windows.h>

#include <algorithm>
#include <charconv>

namespace handheld::screen {
namespace {

// Keys that are not letters or digits: the action key, the direction pad,
// the soft keys under the screen (F1, F2) and a keyboard's editing keys.
constexpr unsigned kOtherKeys[] = {VK_RETURN, VK_ESCAPE, VK_BACK,  VK_TAB,    VK_SPACE, VK_UP,
                                   VK_DOWN,   VK_LEFT,   VK_RIGHT, VK_F1,     VK_F2,    VK_HOME,
                                   VK_END,    VK_PRIOR,  VK_NEXT,  VK_DELETE, VK_SHIFT, VK_CONTROL};

struct Verb {
    std::string_view word;
    InputEvent::Kind kind;
    int numbers;  // how many follow the word
};
// A new event needs a row here and a case in ParseLine's switch.
constexpr Verb kVerbs[] = {
    {"down", InputEvent::Kind::kDown, 2}, {"move", InputEvent::Kind::kMove, 2},
    {"up", InputEvent::Kind::kUp, 2},     {"key", InputEvent::Kind::kKey, 1},
    {"char", InputEvent::Kind::kChar, 1}, {"rotate", InputEvent::Kind::kRotate, 0},
};

// A decimal number of at most 5 digits, no sign.
bool ReadNumber(std::string_view word, int* value) {
    // Five digits reach 99999 at most, which fits an int. Comparing the end below refuses "12a",
    // where parsing stops at the letter.
    if (word.empty() || word.size() > 5) return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value);
    return ec == std::errc() && end == word.data() + word.size() && *value >= 0;
}

// Splits at single spaces, so two in a row give an empty word, which then fails as a number or by
// the count. The words are views into the line and must not outlive it.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    // The longest form has three words, so a fourth is enough to show an excess, and a line full
    // of spaces cannot build a long list.
    while (i < line.size() && words.size() < 4) {
        size_t end = line.find(' ', i);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(i, end - i));
        i = end + 1;
    }
    if (i < line.size()) words.push_back(line.substr(i));  // something beyond the longest form
    return words;
}

bool ParseLine(std::string_view line, int width, int height, InputEvent* event, std::string* error) {
    std::vector<std::string_view> words = Words(line);
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
        if (!words.empty() && words[0] == v.word) verb = &v;
    if (verb == nullptr) {
        *error = "unknown event";
        return false;
    }
    // The count must match exactly, which also keeps the indexing below in range: "down 5" has two
    // words where three are needed.
    if (words.size() != static_cast<size_t>(verb->numbers) + 1) {
        *error = std::string(verb->word) + " takes " + std::to_string(verb->numbers) + " numbers";
        return false;
    }
    int n[2] = {0, 0};
    for (int i = 0; i < verb->numbers; ++i) {
        if (!ReadNumber(words[static_cast<size_t>(i) + 1], &n[i])) {
            *error = "not a number: " + std::string(words[static_cast<size_t>(i) + 1].substr(0, 16));
            return false;
        }
    }
    event->kind = verb->kind;
    switch (verb->kind) {
        case InputEvent::Kind::kDown:
        case InputEvent::Kind::kMove:
        case InputEvent::Kind::kUp:
            // ReadNumber has already refused negatives, so only the upper bounds remain: at width
            // 240 the last valid x is 239.
            if (n[0] >= width || n[1] >= height) {
                *error = "point off the screen";
                return false;
            }
            event->x = n[0];
            event->y = n[1];
            return true;
        case InputEvent::Kind::kKey:
            if (!IsDeviceKey(static_cast<unsigned>(n[0]))) {
                *error = "no such key";
                return false;
            }
            event->code = static_cast<unsigned>(n[0]);
            return true;
        // For example, 65 passes, while 10 (a line feed) and 55296 (0xD800) are refused.
        case InputEvent::Kind::kChar:
            // Printable characters of the basic plane; halves of surrogate pairs are not characters.
            if (n[0] < 0x20 || n[0] == 0x7F || n[0] > 0xFFFF || (n[0] >= 0xD800 && n[0] <= 0xDFFF)) {
                *error = "not a printable character";
                return false;
            }
            event->code = static_cast<unsigned>(n[0]);
            return true;
        case InputEvent::Kind::kRotate:
            return true;
    }
    // Each kind in kVerbs returns from its case above; one added without a case would be refused
    // here with no message.
    return false;
}

}  // namespace

// Virtual key codes of letters are the capitals' ASCII codes: 65 is the A key, while 97, a
// lowercase a, is refused.
bool IsDeviceKey(unsigned vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return true;
    return std::find(std::begin(kOtherKeys), std::end(kOtherKeys), vk) != std::end(kOtherKeys);
}

bool ParseInputEvents(std::string_view text, int width, int height, std::vector<InputEvent>* events,
                      std::string* error) {
    events->clear();
    // Events gather here and reach the caller only once the last line has parsed.
    std::vector<InputEvent> parsed;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank lines do not count as events, so a text of newlines alone ends as "no events".
        if (line.empty()) continue;
        // Tested before the line is parsed, so one line beyond the limit fails the request
        // whatever it holds.
        if (parsed.size() == kMaxEventsPerRequest) {
            *error = "more than " + std::to_string(kMaxEventsPerRequest) + " events";
            return false;
        }
        InputEvent event;
        if (!ParseLine(line, width, height, &event, error)) return false;
        parsed.push_back(event);
    }
    if (parsed.empty()) {
        *error = "no events";
        return false;
    }
    *events = std::move(parsed);
    return true;
}

}  // namespace handheld::screen
