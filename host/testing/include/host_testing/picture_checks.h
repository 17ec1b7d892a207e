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
//
// A framework dialog is sized, as the device's shell expects, to the
// handheld's screen less the top bar from the screen's top, so it stops short
// of the work area's bottom by the input panel's band: for one of those
// (`kAboveInputPanelBand`) only a larger gap is a fault.
enum class Placement { kCoversWorkArea, kAboveInputPanelBand };
std::vector<std::string> PictureFaults(HWND window, const std::string& program, const std::string& dialog,
                                       const ScreenProfile& profile, Placement placement = Placement::kCoversWorkArea);

}  // namespace host_testing
