#include "host_testing/picture_checks.h"

#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"

namespace host_testing {

std::vector<std::string> PictureFaults(HWND window, const std::string& program, const std::string& dialog,
                                       const ScreenProfile& profile) {
    std::vector<std::string> faults;
    {
        TextOverPictureWatch overlaps;
        if (WriteWindowPicture(window, program, dialog, profile).empty())
            faults.push_back("no picture of " + dialog + " was written");
        for (std::string& line : overlaps.Noted()) faults.push_back("text over a picture: " + line);
    }
    for (auto check : {LayoutFaults, ControlsCutAtTheFoot, WorkAreaUncovered})
        for (std::string& line : check(window)) faults.push_back(std::move(line));
    return faults;
}

}  // namespace host_testing
