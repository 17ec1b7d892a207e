// What the drawing service offers the rest of the host and the test hooks.
// System code uses the platform calls in wingdi.h instead.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gdi/hooks/picture.h"
#include "window/dialog_hooks.h"

namespace host {

// The screen's dots per inch, from its profile (window/screen.h):
// GetDeviceCaps(LOGPIXELSX/Y) and the system font's size follow it.
int ScreenDpi();

// Dialog base units and the dialog's font from real text metrics, for the
// dialog manager's font provider (SetDialogFontProvider). The font is made
// once per face, size, weight and DPI and lives on.
DialogFontMetrics MeasureDialogFontWithText(const DialogFont& font);

// A solid triangle in the middle of `r` pointing down or right (`forward`)
// or up or left, black (grey when not `enabled`): the arrows of scroll bars
// and combo boxes.
void DrawArrowGlyph(HDC dc, const RECT& r, bool vertical, bool forward, bool enabled);

// The parts of a scroll bar at `r`: square arrows at both ends (unless the
// bar is too short for two), the track between, and the thumb (empty when
// there is nothing to scroll or no room for it) sized as the page is of the
// range and placed as the position is between its ends. Drawing and the
// stylus share it, so a tap lands on what the user sees.
enum class ScrollPart { kNone, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };
struct ScrollBarLayout {
    bool vertical = true;
    RECT first{};   // the up or left arrow
    RECT second{};  // the down or right arrow
    RECT track{};   // between the arrows
    RECT thumb{};   // inside the track; empty: none
    // Enabled with somewhere to scroll: a bar kept while its range fits in
    // a page is drawn disabled and ignores the stylus.
    bool active = false;
};
ScrollBarLayout LayOutScrollBar(const RECT& r, bool vertical, const SCROLLINFO& info, bool enabled);
// The part under `p` (a point of the bar's own coordinates); none on an
// inactive bar.
ScrollPart ScrollPartAt(const ScrollBarLayout& layout, POINT p);
// The position the thumb shows when its leading edge is `offset` pixels
// past the start of the track, kept within the range.
int ScrollPosAtThumbOffset(const ScrollBarLayout& layout, const SCROLLINFO& info, int offset);

// A scroll bar (a window's own or the control) in the platform's look at
// `r`: arrows at both ends, the track in `track` (null: COLOR_SCROLLBAR) and
// the thumb from the range, page and position of `info`. The part the
// stylus holds down (`pressed`) shows inverted.
void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const SCROLLINFO& info, bool enabled, HBRUSH track,
                   ScrollPart pressed = ScrollPart::kNone);

// Live handles of one kind (OBJ_*, kGdiIcon, kGdiImageList; stock objects
// not counted).
size_t LiveGdiObjects(UINT kind);

// An image list that lives for the process, as the shell's system image
// lists do: not counted among live objects, and ImageList_Destroy leaves it.
HIMAGELIST MakeLastingImageList(int cx, int cy, UINT flags);

// The whole screen as drawn so far.
Picture CaptureScreen();
// Draws the screen afresh: the desktop, then every visible top-level window
// with its children from the bottom of the Z order up (each painted on its
// own thread). What moved or closed leaves nothing behind.
void RepaintScreen();
// One window and its children: each is repainted in full first (on its own
// thread), then the window's rectangle is taken from the screen. False when
// the window is gone.
bool CaptureWindow(HWND hwnd, Picture* out);

// PNG files (8-bit RGB). False on failure.
bool WritePng(const std::string& path, const Picture& picture);
// How hard an encoder packs: kSmall tries every row filter at zlib's usual
// level (files kept); kFast filters nothing at zlib's fastest level, about
// four times quicker on a 240x320 screen for a file a tenth larger (frames
// of a live screen).
enum class PngPacking { kSmall, kFast };
// The same PNG in memory (replacing `out`'s contents).
bool EncodePng(const Picture& picture, std::vector<uint8_t>* out, PngPacking packing = PngPacking::kSmall);
bool ReadPng(const std::string& path, Picture* out);

}  // namespace host
