// Icon objects shared by icon calls and image lists.
#pragma once

#include <windows.h>

#include <memory>

#include "gdi/objects.h"

namespace host::gdi {

HICON InsertIcon(std::shared_ptr<Icon> icon);
std::shared_ptr<Icon> FindIcon(HICON h);

// Draws an icon's mask and/or image (DI_*) scaled to w x h.
bool DrawIconOn(Dc& dc, int x, int y, const Icon& icon, int w, int h, UINT flags);

// Nearest-neighbour scaling.
std::shared_ptr<Surface> Scale(const Surface& s, int w, int h);

}  // namespace host::gdi
