#include "host_testing/screen_driver.h"

namespace host_testing {

ScopedScreen::ScopedScreen(int width, int height, int dpi) : previous_(host::CurrentScreen()) {
    host::SetScreenProfile(host::ScreenProfile{width, height, dpi});
}

ScopedScreen::~ScopedScreen() { host::SetScreenProfile(previous_); }

void RotateScreen() { host::RotateScreen(); }

}  // namespace host_testing
