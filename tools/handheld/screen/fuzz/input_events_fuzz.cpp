// Any bytes as the body of an input request: parsed events lie on the
// screen, are keys the device has, and never exceed the per-request limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "input_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using handheld::screen::InputEvent;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<InputEvent> events;
    std::string error;
    constexpr int kWidth = 240, kHeight = 320;
    bool ok = handheld::screen::ParseInputEvents(text, kWidth, kHeight, &events, &error);
    if (ok == events.empty() || events.size() > handheld::screen::kMaxEventsPerRequest) std::abort();
    if (!ok && error.empty()) std::abort();
    for (const InputEvent& e : events) {
        if (e.x < 0 || e.y < 0 || e.x >= kWidth || e.y >= kHeight) std::abort();
        if (e.kind == InputEvent::Kind::kKey && !handheld::screen::IsDeviceKey(e.code)) std::abort();
    }
    return 0;
}
