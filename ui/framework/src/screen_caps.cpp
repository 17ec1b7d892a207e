// The screen's capabilities, and its resolution read once per program run.
#include "app_state.h"
#include "nrvnapp.h"

namespace nrvn {
namespace {

int g_logpixels_x = 0;  // 0: not read yet
int g_logpixels_y = 0;

}  // namespace

// Makes the next GetLogPixelsX and GetLogPixelsY ask the screen again.
void ForgetScreenResolution() {
    g_logpixels_x = 0;
    g_logpixels_y = 0;
}

int ScaledPixels(int pixels_at_96) {
    const int dpi = GetLogPixelsX();
    // A resolution that could not be read comes back as -1; the size then stays unscaled.
    if (dpi <= 0) return pixels_at_96;
    // Adding 48, half of 96, rounds positive sizes to the nearest pixel: 13 at 120 dots per inch
    // is (1560 + 48) / 96 = 16.
    return (pixels_at_96 * dpi + 48) / 96;
}

}  // namespace nrvn

int GetScreenDeviceCaps(int nIndex) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return -1;
    int value = GetDeviceCaps(screen, nIndex);
    ReleaseDC(nullptr, screen);
    return value;
}

int GetLogPixelsX(void) {
    if (nrvn::g_logpixels_x == 0) nrvn::g_logpixels_x = GetScreenDeviceCaps(LOGPIXELSX);
    return nrvn::g_logpixels_x;
}

int GetLogPixelsY(void) {
    if (nrvn::g_logpixels_y == 0) nrvn::g_logpixels_y = GetScreenDeviceCaps(LOGPIXELSY);
    return nrvn::g_logpixels_y;
}
