// The screen's shape, from the primary screen's metrics.
#include "nrvnapp.h"

int GetScreenOrientation(void) {
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    if (height > width) return 1;
    return width > height ? -1 : 0;
}
