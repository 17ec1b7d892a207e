// The pages' title font: a height in 96-dots-per-inch pixels, scaled with
// the pages' dialog units, and made smaller where a title would not fit.
#pragma once

#include <windows.h>

namespace phoneguide {

// The extra-bold title font, `pixelsAt96` high on a 96-dots-per-inch screen
// and as much larger on this screen as the pages' own font (8-point Tahoma,
// whence their dialog units) is.
HFONT MakeTitleFont(int pixelsAt96);

// Where `title` (a wrapping static) in `font` needs more lines than it is
// tall: a smaller font of the same face in which it fits, which the caller
// deletes; nullptr where `font` serves.
HFONT FitTitleFont(HWND title, HFONT font);

}  // namespace phoneguide
