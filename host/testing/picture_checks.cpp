/*
 * Gathers the visible faults of a window into one list: a picture that was not written, text over
 * a picture, layout faults, and work area left uncovered at the bottom. The placement picks the
 * last check: a window that should cover the work area is held to its full height, while another
 * may leave a gap as high as the input panel's band.
 */
#include "host_testing/picture_checks.h"

#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"

namespace host_testing {

namespace {

constexpr int kInputPanelBand = 26;  // the input panel's bar, at 96 dots per inch

// A framework dialog's gap below it, when larger than the input panel's band.
std::vector<std::string> GapBelowTheBand(HWND window, const ScreenProfile& profile) {
    if (WorkAreaUncovered(window).empty()) return {};
    while (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) window = GetParent(window);
    RECT work{}, own{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(window, &own)) return {};
    const LONG gap = work.bottom - own.bottom;
    // At 192 dpi the band is 26 * 192 / 96 = 52 pixels, so a gap of 52 passes and one of 53 is
    // reported.
    if (gap <= kInputPanelBand * profile.dpi / 96) return {};
    return {"the bottom " + std::to_string(gap) +
            " pixels of the work area lie uncovered, more than the input "
            "panel's band"};
}

}  // namespace

std::vector<std::string> PictureFaults(HWND window, const std::string& program, const std::string& dialog,
                                       const ScreenProfile& profile, Placement placement) {
    std::vector<std::string> faults;
    {
        // The watch must be alive before the picture is written, and the block ends it before the
        // layout checks run.
        TextOverPictureWatch overlaps;
        if (WriteWindowPicture(window, program, dialog, profile).empty())
            faults.push_back("no picture of " + dialog + " was written");
        for (std::string& line : overlaps.Noted()) faults.push_back("text over a picture: " + line);
    }
    for (auto check : {LayoutFaults, ControlsCutAtTheFoot})
        for (std::string& line : check(window)) faults.push_back(std::move(line));
    for (std::string& line :
         placement == Placement::kCoversWorkArea ? WorkAreaUncovered(window) : GapBelowTheBand(window, profile))
        faults.push_back(std::move(line));
    return faults;
}

}  // namespace host_testing
