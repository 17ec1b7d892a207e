// A program's window pictured and looked at as a person would, at one
// screen profile: the picture written where every program's pictures go,
// and every layout check run on what it shows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host_testing/screen_driver.h"

namespace host_testing {

// Writes the window's picture (WriteWindowPicture) and gives one line per
// fault a person would see there: the lines of LayoutFaults,
// ControlsCutAtTheFoot and WorkAreaUncovered, and each text the window drew
// over a picture's lines while it was painted for the picture
// (TextOverPictureWatch; so none of the caller's may be alive). Empty when
// all is well; a picture that could not be written is a fault too.
std::vector<std::string> PictureFaults(HWND window, const std::string& program, const std::string& dialog,
                                       const ScreenProfile& profile);

}  // namespace host_testing
