// A framed grey box with an arrow, as the up-down control and the tab row draw it.
#include "commctrl/arrow_box.h"

#include "controls/control_paint.h"
#include "gdi/gdi_services.h"

namespace host::commctrl {

void ArrowBox(HDC dc, const RECT& r, bool vertical, bool forward, bool enabled) {
    RECT inside = r;
    controls::FrameBox(dc, &inside, GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
    FillRect(dc, &inside, GetSysColorBrush(COLOR_BTNFACE));
    host::DrawArrowGlyph(dc, r, vertical, forward, enabled);
}

}  // namespace host::commctrl
