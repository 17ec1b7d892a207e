// The running device's Start list for the screen's page: its programs, its
// control-panel applets, and under Contacts the contacts program's Receive
// and its command add-ins. A tap hands the entry's command to the device's
// own door, as another terminal would, so it runs and is waited for as
// theirs are (its output goes to the screen's terminal).
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "screen/start_list.h"

namespace handheld {

class DeviceStartList final : public screen::StartList {
public:
    explicit DeviceStartList(std::filesystem::path root) : root_(std::move(root)) {}
    DeviceStartList(const DeviceStartList&) = delete;
    DeviceStartList& operator=(const DeviceStartList&) = delete;
    // Waits for the hand-overs still under way (the door ends them when it closes).
    ~DeviceStartList() override;

    // Built on the first ask: the device's modules do not change while it runs.
    std::vector<screen::StartEntry> Entries() override;
    bool Start(size_t index) override;

private:
    struct Item {
        screen::StartEntry entry;
        std::vector<std::string> command;  // the tool's words for it
    };
    void Build();

    std::filesystem::path root_;
    std::mutex lock_;
    bool built_ = false;
    std::vector<Item> items_;
    std::vector<std::thread> started_;
};

}  // namespace handheld
