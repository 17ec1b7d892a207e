// A screen's size and dots per inch: shared by the window system's screen
// (screen.h) and the test hooks (host_testing/screen_driver.h).
#pragma once

namespace host {

// A screen's size and dots per inch.
struct ScreenProfile {
    int width = 240;
    int height = 320;
    int dpi = 96;
};

}  // namespace host
