// The framework's state in this module: written once by Nrvn_InitApp on the
// user-interface thread and read afterwards, without locks.
#pragma once

#include <windows.h>

namespace nrvn {

inline constexpr size_t kPathChars = 256;

struct AppState {
    HINSTANCE module_instance = nullptr;
    HINSTANCE resource_instance = nullptr;  // the library, or the module itself
    WCHAR help_file[kPathChars] = {};       // empty: the program has no help
    WCHAR help_viewer[kPathChars] = {};
    DWORD help_topics = 0;
    DWORD initialised = 0;
    RECT help_icon = {};  // the title bar's help icon (Pocket PC build), else empty
};

AppState& State();

// The resource instance, or the calling program's own module before
// initialisation.
HINSTANCE ResourceInstance();

// The common controls, and in the Pocket PC build the shell's extra ones.
void InitPlatformControls();

// The screen's resolution is read again on next use (a program's start).
void ForgetScreenResolution();

// A length the framework gives in the pixels of a 96-dots-per-inch
// handheld, in the screen's pixels: doubled at 192, as the platform scales
// programs written for 96 and as dialog units grow with the font.
int ScaledPixels(int pixels_at_96);

}  // namespace nrvn
