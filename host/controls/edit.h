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
    // A multi-line edit's view: its first row shown, which follows the caret
    // until the user scrolls the edit's own bar.
    size_t top_row = 0;
    bool follow_caret = true;
};

// What a multi-line edit shows: its rows (wrapped to the width), how many
// fit, and the first one shown.
struct EditView {
    size_t rows = 1;
    size_t visible = 1;
    size_t first = 0;
};

LRESULT EditHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintEdit(HWND hwnd, const EditState& state, HDC dc, HBRUSH brush);
// The view as painting in `dc` (with the edit's font) would show it.
EditView ViewOfEdit(HWND hwnd, const EditState& state, HDC dc);

}  // namespace host::controls
