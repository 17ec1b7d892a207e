// What the standard controls' painting shares: the platform's handheld look
// is flat, black, white and grey, with 1-pixel frames whose sizes follow the
// screen's DPI.
#pragma once

#include <windows.h>

#include <string>

namespace host::controls {

// `pixels` at 96 DPI, at the DPI of `dc`.
int Scaled(HDC dc, int pixels);

// The window's text, as WM_GETTEXT gives it.
std::u16string WindowTextOf(HWND hwnd);

// Frames `*r` with `thickness` rings of `color` and shrinks it to what is
// inside.
void FrameBox(HDC dc, RECT* r, COLORREF color, int thickness = 1);
// Fills `r` with a plain colour.
void FillColor(HDC dc, const RECT& r, COLORREF color);

// The text colour of a control: the colour its parent set on the context,
// grey while the control is disabled.
void UseTextColor(HDC dc, HWND hwnd);

// The height of one line of the context's font.
int LineHeight(HDC dc);
// The height of one line of a control's font (WM_GETFONT; the system font
// when it has none).
int FontLineHeight(HWND hwnd);

// Draws `text` at `r` in DrawTextW's way, and the focus rectangle around
// the text itself when `focused`.
void DrawLabel(HDC dc, const std::u16string& text, RECT r, UINT format, bool focused);

// Fills `r` of `hwnd` with `brush` where no visible sibling lies: a control
// that frames others (group boxes, tab controls) leaves them as they
// painted themselves.
void FillBehindSiblings(HWND hwnd, HDC dc, const RECT& r, HBRUSH brush);

// The height of the item rows of a list box or of a combo box's list.
int ListItemHeight(HWND hwnd);
// Draws one row of a list: its text, highlighted when selected, with the
// focus rectangle around it when `focused`.
void DrawListRow(HDC dc, const RECT& row, const std::u16string& text, bool selected, bool focused, bool enabled);

}  // namespace host::controls
