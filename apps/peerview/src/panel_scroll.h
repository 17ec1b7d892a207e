// The services panel's scroll arithmetic.
#pragma once

#include <windows.h>

// The new scroll position for a scroll code: `position` for a thumb code,
// else the current one moved by the code's step (20 pixels a line, the
// panel's total height by its entry count a page), kept within min and max.
int ScrolledPosition(int code, int position, int current, int min, int max, DWORD total_height, DWORD count);
