/*
 * Sets, names and lists the screen profiles that tests run under. A ScopedScreen saves the current
 * profile before it sets its own and puts it back at the end, so nested scopes must end in reverse
 * order.
 */
#include "host_testing/screen_driver.h"

#include "window/screen.h"

namespace host_testing {
namespace {

void SetScreen(const ScreenProfile& profile) { host::SetScreenProfile(profile); }

}  // namespace

std::string ProfileName(const ScreenProfile& profile) {
    return std::to_string(profile.width) + "x" + std::to_string(profile.height) + "@" + std::to_string(profile.dpi);
}

ScreenProfile CurrentScreen() { return host::CurrentScreen(); }

ScopedScreen::ScopedScreen(int width, int height, int dpi) : previous_(CurrentScreen()) {
    SetScreen(ScreenProfile{width, height, dpi});
}

ScopedScreen::ScopedScreen(const ScreenProfile& profile) : previous_(CurrentScreen()) { SetScreen(profile); }

ScopedScreen::~ScopedScreen() { SetScreen(previous_); }

void RotateScreen() { host::RotateScreen(); }

const std::vector<ScreenProfile>& HandheldScreens() {
    static const std::vector<ScreenProfile> screens = {
        {240, 320, 96}, {320, 240, 96}, {240, 240, 96}, {480, 640, 192}, {640, 480, 192}};
    return screens;
}

std::vector<ScreenProfile> HandheldScreensAnd(std::initializer_list<ScreenProfile> more) {
    // A copy, so the additions do not reach the shared static list.
    std::vector<ScreenProfile> screens = HandheldScreens();
    screens.insert(screens.end(), more.begin(), more.end());
    return screens;
}

}  // namespace host_testing

// GoogleTest finds this by the namespace of its argument and prints 240x320@96 instead of raw
// bytes.
void host::PrintTo(const ScreenProfile& profile, std::ostream* os) { *os << host_testing::ProfileName(profile); }
