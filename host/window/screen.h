// The screen of the simulated handheld: its profile (size and dots per
// inch), the work area below the Pocket PC top bar, and rotation. GDI reads
// the dots per inch here for LOGPIXELSX/LOGPIXELSY.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "window/hooks/screen_profile.h"

namespace host {

// The profile now (read under the screen's lock; values change only
// through SetScreenProfile and RotateScreen).
ScreenProfile CurrentScreen();

// A length given at 96 dots per inch, at the screen's dots per inch
// (rounded): the top bar's 26 pixels, metrics of frames and controls.
int ScaleToScreen(int pixels_at_96);

// Sets the profile without telling any window (at start-up, or by a test
// before its windows exist). The work area becomes the screen below the
// top bar. False when a value is out of range (sizes 1..4096, 48..480
// dots per inch).
bool SetScreenProfile(const ScreenProfile& profile);

// The screen's size in pixels, at the dots per inch it has; the work area
// spans it below the top bar.
void SetScreenSize(int width, int height);

// Turns the screen a quarter: width and height swap. Each top-level window
// that covered the whole screen or the whole work area (or is maximized)
// is resized to the new one (WM_SIZE), one that spans the work area's width
// from its top keeps its band above the bottom; then every top-level window
// is sent WM_SETTINGCHANGE (SETTINGCHANGE_RESET).
void RotateScreen();

// A profile written as "<width>x<height>" or "<width>x<height>@<dpi>"
// ("240x320@96"); empty when malformed.
std::optional<ScreenProfile> ParseScreenProfile(std::string_view text);

// The device root's profile: the file "screen" in the root, one line as
// above. A missing file keeps the default (240x320 at 96 dots per inch); a
// malformed one is reported (OutputDebugStringW) and keeps it too.
void LoadScreenProfile(const std::filesystem::path& root);

}  // namespace host
