// The paint entry points of the standard controls. Nothing is drawn yet:
// each control keeps the state its drawing needs (text, check, images,
// selection, range) and asks its parent for colours; drawing arrives with
// GDI, here.
#include "controls/button.h"
#include "controls/combo_box.h"
#include "controls/edit.h"
#include "controls/list_box.h"
#include "controls/scroll_bar.h"
#include "controls/static_control.h"

namespace host::controls {

void PaintButton(HWND, const ButtonState&, HDC, HBRUSH) {}
void PaintStatic(HWND, const StaticState&, HDC, HBRUSH) {}
void PaintEdit(HWND, const EditState&, HDC, HBRUSH) {}
void PaintListBox(HWND, const ListBoxState&, HDC, HBRUSH) {}
void PaintComboBox(HWND, const ComboBoxState&, HDC, HBRUSH) {}
void PaintScrollBar(HWND, const ScrollBarState&, HDC, HBRUSH) {}

}  // namespace host::controls
