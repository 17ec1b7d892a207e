// The desktop beneath every top-level window: its background colour, and
// the Pocket PC's top bar above the work area.
#pragma once

#include "gdi/surface.h"

namespace host::gdi {

// Paints the desktop within `area` (screen coordinates), over whatever lies
// there.
void PaintDesktop(const RectSet& area);

}  // namespace host::gdi
