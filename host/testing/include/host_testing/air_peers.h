// This process as a handheld on the air between handhelds (a rendezvous of
// its own), and other handhelds beside it: the handheld tool, each in a
// process of its own with its own device root, listening until the test ends.
//
//   host_testing::TempDeviceRoot root;                        // first: the settings go there
//   host_testing::AirPeers air{u"00:AE:48:00:51:51", u"PDA"};  // this process on the air
//   ASSERT_TRUE(air.Start("00:AE:48:00:C0:03", "Office Printer", "0x040680", {"1"}, "1234"));
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host_testing/child_process.h"

namespace host_testing {

class AirPeers {
public:
    // Puts this process on the air with this address ("00:AE:48:00:51:51")
    // and name; the stand-in stack moves onto it at once when it runs.
    AirPeers(const std::u16string& address, const std::u16string& name);
    // Stops every other handheld and removes their roots and the rendezvous.
    ~AirPeers();
    AirPeers(const AirPeers&) = delete;
    AirPeers& operator=(const AirPeers&) = delete;

    // Starts another handheld with this address, name (empty: none) and
    // class of device, running `air listen` with `listenArgs` ({"1",
    // "--service", "0x1103"}) and, when `pin` is given, answering pairing
    // requests with it (`--pin -`, the PIN on its standard input). False
    // when it did not come to listen.
    bool Start(const std::string& address, const std::string& name, const std::string& classOfDevice,
               const std::vector<std::string>& listenArgs, const std::string& pin = "");

private:
    std::filesystem::path rendezvous_;
    std::filesystem::path roots_;
    std::vector<std::unique_ptr<ChildProcess>> listeners_;
};

}  // namespace host_testing
