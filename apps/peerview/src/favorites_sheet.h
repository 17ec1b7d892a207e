// The favourites sheet: a page per favourite role whose virtual serial port
// is loaded (and a Headset page while headset audio is available), on
// which the user picks the role's device among those able to serve it, or
// lets the role search each time.
#pragma once

#include <windows.h>

// Builds and runs the sheet: 0 when no page qualifies (nothing is shown), else 1.
int RunFavoritesSheet(HWND window);

// Fills a page's combo with the devices able to serve `role` and sets the
// radios from `use_favorite` (no radios on the Headset page: ids 0).
void FillFavoriteCombo(HWND page, int combo, int use_radio, int search_radio, DWORD role, DWORD use_favorite);
