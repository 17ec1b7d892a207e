// Driving Peerview's new-device wizard as the user does: open it from the
// main window, read which page shows, tap its buttons and tick results.
#pragma once

#include <string>

#include "peerview_test_support.h"

namespace peerview_test {

inline constexpr char16_t kWizardTitle[] = u"Add Bluetooth Devices";
// The buttons the wizard engine puts on every page.
inline constexpr int kWizCancel = 500;
inline constexpr int kWizBack = 501;
inline constexpr int kWizNext = 502;

enum class WizardPage { kNone, kIntro, kOptions, kSearching, kBrowse, kFinish };

// One scripted device on the loopback air, and its address text.
struct AirDevice {
    DWORD lap;
    BYTE uap;
    WORD nap;
    std::u16string name;
    DWORD class_of_device;
    std::u16string Address() const;
};

class PeerviewWizardTest : public PeerviewTest {
protected:
    void AddToAir(const AirDevice& device);
    // Posts the new-devices message and waits for the intro page.
    HWND OpenWizard();
    // The page showing now (null when the wizard is closed).
    HWND Page() const;
    // Waits for a page of that kind to show: the page, or null.
    HWND WaitForPage(WizardPage kind) const;
    static WizardPage KindOf(HWND page);
    // Taps Next (or Back, Cancel) and waits for another page, or for the wizard's end: the new page or null.
    HWND Next(HWND page);
    HWND Back(HWND page);
    HWND Cancel(HWND page);
    // Intro, options (the duration typed when not empty), then the search
    // until its results show: the searching page.
    HWND SearchWith(const std::u16string& seconds = {}, int filter_button = 0);
    // Waits until the search shows its results (the wizard's buttons back).
    bool ResultsShown(HWND page) const;
    HWND Results(HWND page) const { return GetDlgItem(page, 1017); }
    // The finish page's Back button: enabled after a search that added nothing.
    static bool FinishOffersBack(HWND page);
};

}  // namespace peerview_test
