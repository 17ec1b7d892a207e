// The person at the tour's handheld: answers the windows that wait for a
// person as a user would, through their controls (the device picker picks
// the far handheld, the PIN prompt gets the PIN, a message box its default
// button, a step's own windows what the step says), each pictured once it
// has settled (its dialog loop idle: drawn and waiting for the person).
// Windows nobody answers (progress and working dialogs) come and go
// unpictured: the steps picture the states they wait for.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gdi/gdi_services.h"
#include "host_testing/dialog_driver.h"

namespace handheld {

class TourUser {
public:
    // What the user does with a window of this title (after its picture).
    struct Answer {
        std::u16string title;
        std::function<void(HWND)> act;
    };
    // A message box as it was shown.
    struct Box {
        std::u16string caption, text;
    };

    explicit TourUser(std::filesystem::path pictures);
    ~TourUser();

    // Watches while a step runs; pictures are named after `step`. The
    // picker picks the device whose address text is `pick`, the PIN
    // prompt is given `pin`; `answers` for the step's own windows.
    void Start(const std::string& step, const std::u16string& pick, const std::u16string& pin,
               std::vector<Answer> answers = {});
    void Stop();
    // A picture of the whole screen as "<n>-<name>.png", taken once the
    // thread of `shown` (the window the picture is about, if any) is back in
    // its message loop, done with what it was doing; its path, or empty.
    std::filesystem::path Snap(const std::string& name, HWND shown = nullptr);
    // The message boxes shown since Start.
    std::vector<Box> Boxes();
    // The file names of the pictures taken so far, in order.
    std::vector<std::string> Pictures();

private:
    // How the person answers a window (null: it waits for nobody).
    std::function<void(HWND)> AnswerFor(const std::u16string& title);
    bool Settled(HWND window) const;
    std::filesystem::path Keep(const std::string& name, const host::Picture& picture);
    void Watch();
    void PickDevice(HWND picker);
    int ShowBox(const std::u16string& text, const std::u16string& caption, UINT type);

    std::filesystem::path pictures_;
    host_testing::DialogScript dialogs_;  // the record of each dialog's loop going idle
    std::string step_;
    std::u16string pick_, pin_;
    std::vector<Answer> answers_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::set<HWND> known_;
    std::vector<Box> boxes_;
    std::vector<std::pair<std::u16string, int>> openBoxes_;  // caption, the button to press
    std::vector<std::string> taken_;
};

}  // namespace handheld
