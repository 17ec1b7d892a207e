/*
 * Works out a scroll position from a scroll code without touching a window, so the caller must
 * apply the result.
 */
#include "panel_scroll.h"

namespace {

constexpr int kLineStep = 20;

}  // namespace

int ScrolledPosition(int code, int position, int current, int min, int max, DWORD total_height, DWORD count) {
    // The page step is the average entry height: 600 pixels over 4 entries gives 150, and no
    // entries gives 0.
    int page_step = count != 0 ? static_cast<int>(total_height / count) : 0;
    int next = current;
    switch (code) {
        case SB_LINEUP:
            next = current - kLineStep;
            break;
        case SB_LINEDOWN:
            next = current + kLineStep;
            break;
        case SB_PAGEUP:
            next = current - page_step;
            break;
        case SB_PAGEDOWN:
            next = current + page_step;
            break;
        case SB_THUMBPOSITION:
            // Thumb positions count from min: 30 with a min of 10 gives 40.
            next = min + position;
            break;
        default:
            // Other codes leave the position as it was, without the limits below.
            return current;
    }
    if (next < min) next = min;
    if (next > max) next = max;
    return next;
}
