// What the wizard engine draws itself: the header pictures and texts of its
// intro and finish pages, kept in an off-screen bitmap of the screen's size.
#pragma once

#include "nrvnapp.h"

namespace nrvn {

// Loads the header pictures for the screen (portrait and landscape on a
// screen with a shape, the square one on a square screen), at twice the
// width above 96 dots per inch. An id of 0 loads nothing.
void LoadHeaderPictures(DWORD portrait_id, DWORD landscape_id, DWORD square_id);
void ReleaseHeaderPictures();
void ReleaseOffscreen();

// Draws the page afresh into a new off-screen bitmap: the header picture of
// the screen's shape, then the intro texts, or the finish texts and link
// (whose rectangle is kept for the tap test). Invalidates the page.
void RenderEnginePage(HWND page, bool finish);
// Copies the invalid part of the page from the off-screen bitmap.
void PaintFromOffscreen(HDC dc, const PAINTSTRUCT* paint);

}  // namespace nrvn
