// The device icons: the list view's small and large image lists (icons
// 400 to 415 by IconIndex, then the favourite overlay as overlay image 1)
// and the properties page's icons, at twice their size on high-resolution
// screens.
#pragma once

#include <windows.h>
#include <commctrl.h>

constexpr int kFavoriteOverlay = 1;
constexpr int kDeviceIcons = 16;

// Builds both lists into the program state; false when one could not be made.
bool BuildDeviceImageLists();
void DestroyDeviceImageLists();
// The 16 icons at 32 x 32 (64 x 64 on high-resolution screens).
void LoadPropertiesIcons();
void DestroyPropertiesIcons();
// A new icon of `size` pixels drawn from `icon` (mask and image apart).
HICON ScaleIcon(HICON icon, int size);
