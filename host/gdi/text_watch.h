// Texts drawn over a picture's lines: while a test watches, each run of text
// whose strokes fall where the surface beneath shows sharp contrast (a line
// of a picture, another text) is noted with where it was drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gdi/canvas.h"
#include "gdi/font_engine.h"

namespace host::gdi {

// Starts (clearing what was noted) or stops watching.
void WatchTextOverPictures(bool on);
// What was noted since the watch began, one line per run.
std::vector<std::string> TextsOverPictures();
// Called before a run is drawn with its baseline at `baseline`: notes it
// when watched and its strokes lie over sharp contrast.
void CheckRunGround(Canvas& c, SizedFont& f, int x, int baseline, std::u16string_view s, const INT* dx);

}  // namespace host::gdi
