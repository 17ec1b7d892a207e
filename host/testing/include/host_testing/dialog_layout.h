// What a person checks of a window's layout at a screen profile: every
// control lies where it can be seen.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host_testing {

// The part of `window`'s client area that shows, in screen coordinates: on
// the screen and above the shell menu bar of the window or of a window it
// sits on (parent or owner), which covers whatever lies under it.
RECT ShownClientRect(HWND window);

// One line for each visible child control of `window` that does not lie
// whole inside ShownClientRect(window), naming its id, text and rectangles;
// empty when every control is in sight. A window or page that scrolls with a
// vertical bar of its own (a page laid out for a taller screen) is looked at
// scrolled to its top and to its bottom: a control its bar brings into
// sight counts as in sight.
std::vector<std::string> ControlsOutOfSight(HWND window);

// For a window or page that scrolls with a bar of its own: scrolled to its
// top, one line for each visible control that its foot cuts through (a
// picture or text half shown); empty for a window that does not scroll.
std::vector<std::string> ControlsCutAtTheFoot(HWND window);

// One line for each visible text static (left, centred or right-aligned,
// wrapped) whose text in its own font needs more lines than the control is
// tall, and each check box or radio button whose text runs past its right
// end; empty when every text shows whole.
std::vector<std::string> TextsCutOff(HWND window);

// What a person would see wrong in the window's layout: the lines of
// ControlsOutOfSight, TextsCutOff and ListFaults.
std::vector<std::string> LayoutFaults(HWND window);

// Lists (list_layout.cpp). One line for each visible report list of the
// window (its pages' too) with a horizontal scroll bar though its texts fit
// its width: each column's widest text, the header's included.
std::vector<std::string> ScrollBarsWithoutNeed(HWND window);
// One line for each visible report list that shows fewer than three rows
// while the room below it (to the next control under it, or its parent's
// bottom) would hold them.
std::vector<std::string> ListsLeftShort(HWND window);
// One line for each visible list view whose images (small ones, large in the
// icon view) are smaller than 16 (32) pixels at the screen's scale.
std::vector<std::string> ImagesBelowScale(HWND window);
// The lines of ScrollBarsWithoutNeed, ListsLeftShort and ImagesBelowScale.
std::vector<std::string> ListFaults(HWND window);
// A window as wide as the work area that does not reach its bottom (with
// its shell menu bar), which leaves whatever lies beneath showing under it:
// one line, or none. A child (a page) is looked at through its top-level
// window.
std::vector<std::string> WorkAreaUncovered(HWND window);

}  // namespace host_testing
