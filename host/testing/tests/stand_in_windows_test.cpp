// The stand-in windows of outside programs: found by class and title from
// another process, recording what is sent and posted (copy-data bytes
// included), answering from the script and refusing to close when told.
#include <gtest/gtest.h>

#include "host_testing/device.h"
#include "host_testing/stand_in_windows.h"

namespace {

using host_testing::StandInWindow;

TEST(HostStandIns, DeviceManagerRecordsCopyDataAndRefusesToCloseWhenTold) {
    auto nodeward = StandInWindow::DeviceManager();
    HWND found = FindWindowW(u"Device Manager", u"Device Manager");
    ASSERT_EQ(found, nodeward->hwnd());
    DWORD process = 0;
    GetWindowThreadProcessId(found, &process);
    EXPECT_EQ(process, nodeward->process_id());
    EXPECT_NE(process, GetCurrentProcessId());

    const BYTE bytes[] = {1, 2, 0, 0xFF};
    COPYDATASTRUCT data{7, sizeof(bytes), const_cast<BYTE*>(bytes)};
    EXPECT_EQ(SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
    auto copies = nodeward->ReceivedOf(WM_COPYDATA);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].copyDataCode, 7u);
    EXPECT_EQ(copies[0].payload, std::vector<BYTE>(std::begin(bytes), std::end(bytes)));

    nodeward->RefuseClose(true);
    SendMessageW(found, WM_CLOSE, 0, 0);
    EXPECT_EQ(nodeward->ReceivedOf(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(nodeward->Alive());
    nodeward->RefuseClose(false);
    SendMessageW(found, WM_CLOSE, 0, 0);
    EXPECT_FALSE(nodeward->Alive());
    EXPECT_EQ(FindWindowW(u"Device Manager", u"Device Manager"), nullptr);
}

TEST(HostStandIns, DeviceWindowAnswersFromTheScriptAndRecordsPostedMessages) {
    auto devices = StandInWindow::DeviceWindow();
    HWND found = FindWindowW(u"ListviewWClass", u"Bluetooth Devices");
    ASSERT_EQ(found, devices->hwnd());
    devices->Answer(WM_USER + 5, 77);
    EXPECT_EQ(SendMessageW(found, WM_USER + 5, 1, 2), 77);
    ASSERT_TRUE(PostMessageW(found, WM_USER + 6, 3, 4));
    ASSERT_TRUE(devices->WaitFor(WM_USER + 6));
    auto posted = devices->ReceivedOf(WM_USER + 6).at(0);
    EXPECT_EQ(posted.wParam, 3u);
    EXPECT_EQ(posted.lParam, 4);
    // Both stand-ins at once, each in its own process.
    auto nodeward = StandInWindow::DeviceManager();
    EXPECT_NE(nodeward->process_id(), devices->process_id());
}

}  // namespace
