// Test driving of the screen: a profile for the length of a test, and
// rotation as the user would turn the handheld.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "screen_profile.h"

namespace host_testing {

// The profile is the window system's own (screen_profile.h).
using host::ScreenProfile;
// "<width>x<height>@<dpi>", as pictures taken at the profile are named.
std::string ProfileName(const ScreenProfile& profile);
// The profile now.
ScreenProfile CurrentScreen();

// Sets the screen's profile (size and dots per inch) while alive, without
// telling any window; restores the previous profile afterwards.
class ScopedScreen {
public:
    ScopedScreen(int width, int height, int dpi = 96);
    explicit ScopedScreen(const ScreenProfile& profile);
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;
    ~ScopedScreen();

private:
    ScreenProfile previous_;
};

// The screen profiles a handheld comes in: portrait, landscape and square at
// 96 dots per inch, and the doubled portrait and landscape at 192.
const std::vector<ScreenProfile>& HandheldScreens();
// HandheldScreens(), then `more`: profiles a program is looked at beyond the
// handheld's own (a VGA screen at 96 dots per inch, say).
std::vector<ScreenProfile> HandheldScreensAnd(std::initializer_list<ScreenProfile> more);

// Turns the screen a quarter (width and height swap): full-screen windows
// get WM_SIZE, every top-level window WM_SETTINGCHANGE. Runs on the
// calling thread; windows of other threads are served by their loops.
void RotateScreen();

}  // namespace host_testing

namespace host {
// A profile in test listings, by its name (found beside the type, as gtest looks).
void PrintTo(const ScreenProfile& profile, std::ostream* os);
}  // namespace host
