// A page's controls fitted to the place the sheet gives it: texts as wide as
// the page, the introduction as tall as its text, and the picture given up
// where the page is too short for it and the texts below it.
#pragma once

#include <windows.h>

namespace phoneguide {

// The texts and boxes that run across the page reach its right edge.
void WidenPageTexts(HWND page);
// Then, with the title's font chosen for that width: the title and the
// introduction as tall as their texts, what lies below following, and the
// picture given up where the page is too short. `pictureDropped` is kept by
// the caller: once a page has given its picture up, it stays hidden.
void FitPageColumn(HWND page, bool* pictureDropped);

}  // namespace phoneguide
