// The person at the tour's handheld: watches for the windows the programs
// show, takes a picture of each as it appears, and answers the device
// picker and the PIN prompt as a user would, through their controls.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace handheld {

class TourUser {
public:
    explicit TourUser(std::filesystem::path pictures) : pictures_(std::move(pictures)) {}
    ~TourUser() { Stop(); }

    // Watches while a step runs; pictures are named after `step`.
    void Start(const std::string& step, const std::u16string& pick_address, const std::u16string& pin);
    void Stop();
    // A picture of the whole screen now, as "<n>-<name>.png"; its path, or empty.
    std::filesystem::path Snap(const std::string& name);
    // The titles of the windows seen since Start, in order.
    std::vector<std::u16string> Seen();

private:
    void Watch();
    void Answer(HWND window, const std::u16string& title);

    std::filesystem::path pictures_;
    std::string step_;
    std::u16string pick_, pin_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::set<HWND> known_;
    std::vector<std::u16string> seen_;
    int count_ = 0;
};

}  // namespace handheld
