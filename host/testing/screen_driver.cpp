#include "host_testing/screen_driver.h"

namespace host_testing {

ScopedScreen::ScopedScreen(int width, int height, int dpi) : previous_(host::CurrentScreen()) {
    host::SetScreenProfile(host::ScreenProfile{width, height, dpi});
}

ScopedScreen::~ScopedScreen() { host::SetScreenProfile(previous_); }

void RotateScreen() { host::RotateScreen(); }

const std::vector<host::ScreenProfile>& HandheldScreens() {
    static const std::vector<host::ScreenProfile> screens = {
        {240, 320, 96}, {320, 240, 96}, {240, 240, 96}, {480, 640, 192}, {640, 480, 192}};
    return screens;
}

}  // namespace host_testing
