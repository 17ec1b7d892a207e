// The "EDIT" class: single- and multi-line text, read-only, password,
// number-only and case-folding edits, with a selection and a length limit.
#pragma once

#include <string>

#include "controls/control_base.h"

namespace host::controls {

struct EditState : ControlBase {
    std::u16string text;  // also the window text, which WM_GETTEXT reads
    size_t sel_start = 0;
    size_t sel_end = 0;  // the caret
    size_t limit = 30000;
    bool modified = false;
    WCHAR password_char = u'*';
};

LRESULT EditHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintEdit(HWND hwnd, const EditState& state, HDC dc, HBRUSH brush);

}  // namespace host::controls
