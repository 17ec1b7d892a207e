// Another handheld on the air beside the one a wizard's test runs as.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host_testing/child_process.h"

namespace wizards_test {

// This process as a handheld on the air (the rendezvous its own), with
// another handheld beside it: the handheld tool in a process of its own.
class AirPeer {
public:
    // Puts this process on the air with this address ("00:AE:48:00:51:51") and name.
    AirPeer(const std::u16string& address, const std::u16string& name);
    ~AirPeer();
    AirPeer(const AirPeer&) = delete;
    AirPeer& operator=(const AirPeer&) = delete;

    // Starts the other handheld with this address, name and class of device,
    // running `air listen` with `listenArgs` ({"1", "--pin", "1234"}).
    // False when it did not come to listen.
    bool Start(const std::string& address, const std::string& name, const std::string& classOfDevice,
               const std::vector<std::string>& listenArgs);

private:
    std::filesystem::path rendezvous_;
    std::filesystem::path root_;
    std::unique_ptr<host_testing::ChildProcess> listener_;
};

}  // namespace wizards_test
