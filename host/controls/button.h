// The "BUTTON" class: push, default push, check boxes, radio buttons, group
// boxes and owner-drawn buttons.
#pragma once

#include "controls/control_base.h"

namespace host::controls {

struct ButtonState : ControlBase {
    UINT check = BST_UNCHECKED;  // BST_CHECKED or BST_INDETERMINATE for check boxes and radios
    bool pushed = false;         // held down by the pointer or the space bar
    bool focused = false;
    HANDLE image = nullptr;  // BM_SETIMAGE's bitmap or icon
    UINT image_type = IMAGE_BITMAP;
};

LRESULT ButtonHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Draws the button from its state in the platform's look.
void PaintButton(HWND hwnd, const ButtonState& state, HDC dc, HBRUSH brush);

}  // namespace host::controls
