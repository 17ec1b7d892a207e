// The paint entry points of the common controls. Nothing is drawn yet: each
// control keeps the state its drawing needs (items, images, selection,
// range, buttons) and validates its area; drawing arrives with GDI, here.
#include "commctrl/command_bar.h"
#include "commctrl/list_view.h"
#include "commctrl/simple_controls.h"

namespace host::commctrl {

void PaintListView(HWND, const ListViewState&, HDC) {}
void PaintProgress(HWND, const ProgressState&, HDC) {}
void PaintUpDown(HWND, const UpDownState&, HDC) {}
void PaintTab(HWND, const TabState&, HDC) {}
void PaintCommandBar(HWND, const CommandBarState&, HDC) {}

}  // namespace host::commctrl
