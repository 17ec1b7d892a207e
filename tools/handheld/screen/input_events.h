// What the screen's page sends as touch panel and keypad input: one event
// a line, read strictly, with every coordinate checked against the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace handheld::screen {

struct InputEvent {
    enum class Kind {
        kDown,    // the stylus touches the screen at (x, y)
        kMove,    // it moves to (x, y), touching
        kUp,      // it leaves the screen at (x, y)
        kKey,     // a hardware key or keyboard key pressed and released: `code` is its virtual key
        kChar,    // a character typed: `code` is its UTF-16 unit
        kRotate,  // the screen turned a quarter
    };
    Kind kind = Kind::kDown;
    int x = 0;
    int y = 0;
    unsigned code = 0;
};

// The most events one request may carry.
inline constexpr size_t kMaxEventsPerRequest = 64;

// Reads "down X Y", "move X Y", "up X Y", "key VK", "char CODE" and
// "rotate" lines (decimal numbers; lines end with "\n"). Points must lie on a
// width x height screen, keys be ones the device's keypad and keyboard have,
// characters printable. All or nothing: false with `error` saying what is
// wrong, and no events, for any fault.
bool ParseInputEvents(std::string_view text, int width, int height, std::vector<InputEvent>* events,
                      std::string* error);

// Whether the keypad or keyboard has this virtual key.
bool IsDeviceKey(unsigned vk);

}  // namespace handheld::screen
