// Farshelf.exe against a plain OBEX-over-TCP folder-browsing server in the
// test, reached as a TCP peer of the air that offers File Transfer. The
// server answers as a simple standard tool does: no Connection Id, every
// SETPATH allowed and the same listing for every folder. Its listing is
// hostile: names that try to leave the local folder, a folder that holds
// itself without end, a size beyond 4 GB.
#include <gtest/gtest.h>
#include <commctrl.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <host_testing/air_bytes.h>
#include <host_testing/air_settings.h>
#include <host_testing/common_controls_driver.h>
#include <host_testing/device.h>
#include <host_testing/dialog_driver.h>
#include <host_testing/program_hosts.h>
#include <host_testing/quorl_script.h>
#include <host_testing/text.h>
#include <host_testing/window_driver.h>

#include <parcelink.h>

#include "app_test_files.h"
#include "plain_obex_server.h"
#include "resource.h"

namespace {

namespace fs = std::filesystem;
using Labels = std::vector<std::u16string>;
using obapp_test::Bytes;

const host_testing::AirAddress kServer{0x000660, 0x00, 0x0000};
const std::u16string kServerText = u"00.00.00.00.06.60";
constexpr BYTE kTarget = 0x46;
constexpr BYTE kConnectionId = 0xCB;
constexpr BYTE kFinal = 0x80;
// The Folder Browsing service's target, F9EC7BC4-953C-11D2-984E-525400DC9E09.
const Bytes kFolderBrowsing = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                               0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};

const char kHostileListing[] =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
    "<folder-listing version=\"1.0\">\n"
    "   <folder name=\"loop\"/>\n"
    "   <file name=\"a.txt\" size=\"5\"/>\n"
    "   <file name=\"huge.bin\" size=\"5000000000\"/>\n"
    "   <file name=\"..\\evil.txt\" size=\"4\"/>\n"
    "   <file name=\"../evil.txt\" size=\"4\"/>\n"
    "</folder-listing>\n";

// The value of a request's header `id`, if it has one.
const Bytes* Header(const obapp_test::ObexRequestSeen& request, BYTE id) {
    for (const auto& header : request.headers)
        if (header.id == id) return &header.value;
    return nullptr;
}

// How many SETPATH requests went down (or, `up`, back up) a level.
size_t SetPaths(const std::vector<obapp_test::ObexRequestSeen>& requests, bool up) {
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
        return request.opcode == (OBOP_SETPATH | kFinal) && ((request.setPathFlags & 1) != 0) == up;
    }));
}

class FarshelfTcpPeer : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        const std::u16string address = host_testing::Widen(host_testing::FormatAirAddress(kServer));
        ASSERT_NE(server.Port(), 0);
        ASSERT_TRUE(host_testing::WriteAirSetting(u"Enabled", 1));
        ASSERT_TRUE(host_testing::WriteAirSetting(u"TcpPeers", address,
                                                  host_testing::Widen("127.0.0.1:" + std::to_string(server.Port()))));
        ASSERT_TRUE(host_testing::WriteAirSetting(u"TcpPeerServices\\" + address, u"0x1106", 1));
        // The stack outlives each test: put it on this test's air (a new stack starts there).
        host_testing::InstallConfiguredAir();
    }
    void TearDown() override {
        Exit();
        host_testing::StopAir();
    }
    Bytes Listing() const { return obapp_test::Text(kHostileListing); }
    void StartFarshelf(size_t items) {
        quorl.Pick(kServerText);
        ASSERT_TRUE(host_testing::StartProgram(u"Farshelf.exe", u"", &program));
        ASSERT_TRUE(host_testing::WaitUntil([&] {
            main = FindWindowW(u"BT FileXfer", u"Bluetooth File Explorer");
            remote = main != nullptr ? GetDlgItem(main, IDC_FS_REMOTE_VIEW) : nullptr;
            return remote != nullptr && Idle() && host_testing::ListLabels(remote).size() == items;
        })) << Seen();
    }
    static bool Idle() { return host_testing::FindDialog(u"Working...") == nullptr; }
    std::string Seen() {
        std::string text = "remote:";
        for (const auto& label : host_testing::ListLabels(remote)) text += " " + host_testing::Narrow(label);
        for (const auto& box : boxes.boxes()) text += "\nbox: " + host_testing::Narrow(box.text);
        for (const auto& request : server.Requests())
            text += "\nrequest " + std::to_string(request.opcode) + " " + host_testing::Narrow(request.Name());
        return text;
    }
    bool Connected() {
        return host_testing::WaitUntil([&] { return Idle(); }) && host_testing::FindListItem(remote, u"a.txt") >= 0;
    }
    void Exit() {
        if (program.process == nullptr) return;
        if (main != nullptr && IsWindow(main)) PostMessageW(main, WM_COMMAND, 100, 0);
        EXPECT_EQ(WaitForSingleObject(program.process, 20000), WAIT_OBJECT_0);
        CloseHandle(program.process);
        CloseHandle(program.thread);
        program = host_testing::StartedProgram{};
    }

    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous;
    obapp_test::PlainObexServer server;
    host_testing::MessageBoxScript boxes;
    host_testing::QuorlScript quorl;
    host_testing::StartedProgram program;
    HWND main = nullptr, remote = nullptr;
};

// Browsing: CONNECT names the Folder Browsing target; with no Connection Id
// from the server the first listing carries none and the later requests
// carry 0; the DISCONNECT at the end carries none. A size beyond 4 GB shows
// as no size.
TEST_F(FarshelfTcpPeer, BrowsesAPlainServerThatGivesNoConnectionId) {
    server.Serve(u"", Listing());
    StartFarshelf(5);
    EXPECT_EQ(host_testing::ListRow(remote, host_testing::FindListItem(remote, u"huge.bin"))[1], u"");
    EXPECT_EQ(host_testing::ListRow(remote, host_testing::FindListItem(remote, u"a.txt"))[1], u"        1k");
    ASSERT_TRUE(host_testing::ActivateListItem(remote, host_testing::FindListItem(remote, u"loop")));
    ASSERT_TRUE(host_testing::WaitUntil([&] { return Idle() && server.Requests().size() >= 4; })) << Seen();
    Exit();

    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 5u) << Seen();
    EXPECT_EQ(requests[0].opcode, OBOP_CONNECT | kFinal);
    ASSERT_NE(Header(requests[0], kTarget), nullptr);
    EXPECT_EQ(*Header(requests[0], kTarget), kFolderBrowsing);
    EXPECT_EQ(requests[1].opcode, OBOP_GET | kFinal);
    EXPECT_EQ(Header(requests[1], kConnectionId), nullptr);
    EXPECT_EQ(requests[2].opcode, OBOP_SETPATH | kFinal);
    EXPECT_EQ(requests[2].Name(), u"loop");
    for (size_t i = 2; i + 1 < requests.size(); ++i) {
        ASSERT_NE(Header(requests[i], kConnectionId), nullptr) << i;
        EXPECT_EQ(*Header(requests[i], kConnectionId), (Bytes{0, 0, 0, 0})) << i;
    }
    EXPECT_EQ(requests.back().opcode, OBOP_DISCONNECT | kFinal);
    EXPECT_EQ(Header(requests.back(), kConnectionId), nullptr);
    EXPECT_TRUE(boxes.boxes().empty()) << Seen();
}

// A get of everything listed: the plain files arrive at every level, the
// names that try to leave are never written, and the folder that holds
// itself is followed a bounded number of levels before the browser comes
// back to where it started.
TEST_F(FarshelfTcpPeer, AHostileListingNeverLeavesTheLocalFolderAndItsLoopEnds) {
    server.Serve(u"", Listing());
    server.Serve(u"a.txt", obapp_test::Text("alpha"));
    server.Serve(u"huge.bin", obapp_test::Text("not that huge"));
    server.Serve(u"..\\evil.txt", obapp_test::Text("evil"));
    server.Serve(u"../evil.txt", obapp_test::Text("evil"));
    StartFarshelf(5);
    ListView_SetItemState(remote, -1, LVIS_SELECTED, LVIS_SELECTED);
    PostMessageW(main, WM_COMMAND, IDM_FS_GET, 0);
    const fs::path local = device.path() / "fs";
    ASSERT_TRUE(host_testing::WaitUntil([&] { return fs::is_directory(local / "loop"); })) << Seen();
    // Back at the top (as many steps up as down, and the top listed again), the get is over.
    ASSERT_TRUE(host_testing::WaitUntil(
        [&] {
            const auto requests = server.Requests();
            return Idle() && SetPaths(requests, false) == SetPaths(requests, true) && !requests.empty() &&
                   requests.back().opcode == (OBOP_GET | kFinal) && !requests.back().HasName();
        },
        std::chrono::seconds(60)))
        << Seen();
    EXPECT_EQ(obapp_test::ReadDeviceFile(u"\\huge.bin"), obapp_test::Text("not that huge"));
    size_t levels = 0;
    std::u16string folder;
    for (fs::path at = local; fs::exists(at / "a.txt"); at /= "loop", folder += u"\\loop", ++levels)
        EXPECT_EQ(obapp_test::ReadDeviceFile(folder + u"\\a.txt"), obapp_test::Text("alpha")) << levels;
    EXPECT_GT(levels, 3u);
    EXPECT_LT(levels, 60u);
    for (const auto& entry : fs::recursive_directory_iterator(device.path()))
        EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos) << entry.path();
    EXPECT_TRUE(IsWindow(main));
}

// A folder fetched whole: every file keeps its own listed time, even when
// the listing also names a file ".." that is never fetched.
TEST_F(FarshelfTcpPeer, AFolderGetKeepsEachFilesTimePastAFileNamedDotDot) {
    server.ServeIn(
        u"sub", u"",
        obapp_test::Text("<?xml version=\"1.0\"?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
                         "<folder-listing version=\"1.0\">\n"
                         "   <parent-folder/>\n"
                         "   <file name=\"one.txt\" size=\"3\" modified=\"20200102T030405Z\"/>\n"
                         "   <file name=\"..\" size=\"3\" modified=\"20210101T000000Z\"/>\n"
                         "   <file name=\"two.txt\" size=\"3\" modified=\"20220304T050607Z\"/>\n"
                         "</folder-listing>\n"));
    server.ServeIn(u"sub", u"one.txt", obapp_test::Text("one"));
    server.ServeIn(u"sub", u"two.txt", obapp_test::Text("two"));
    server.Serve(
        u"", obapp_test::Text("<?xml version=\"1.0\"?>\n<folder-listing version=\"1.0\">\n"
                              "   <folder name=\"sub\"/>\n   <file name=\"a.txt\" size=\"5\"/>\n</folder-listing>\n"));
    StartFarshelf(2);
    ASSERT_TRUE(host_testing::SelectListItem(remote, host_testing::FindListItem(remote, u"sub")));
    PostMessageW(main, WM_COMMAND, IDM_FS_GET, 0);
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        const auto requests = server.Requests();
        return Idle() && SetPaths(requests, true) == 1 && requests.back().opcode == (OBOP_GET | kFinal) &&
               !requests.back().HasName();
    })) << Seen();
    const struct {
        const char16_t* path;
        SYSTEMTIME listed;
    } kFetched[] = {
        {u"\\sub\\one.txt", {2020, 1, 0, 2, 3, 4, 5, 0}},
        {u"\\sub\\two.txt", {2022, 3, 0, 4, 5, 6, 7, 0}},
    };
    for (const auto& file : kFetched) {
        SCOPED_TRACE(host_testing::Narrow(file.path));
        FILETIME expected{}, got{};
        ASSERT_TRUE(SystemTimeToFileTime(&file.listed, &expected));
        HANDLE handle = CreateFileW(file.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(GetFileTime(handle, nullptr, nullptr, &got));
        CloseHandle(handle);
        EXPECT_EQ(got.dwHighDateTime, expected.dwHighDateTime);
        EXPECT_EQ(got.dwLowDateTime, expected.dwLowDateTime);
    }
    EXPECT_EQ(obapp_test::ReadDeviceFile(u"\\sub\\two.txt"), obapp_test::Text("two"));
}

// The server's end of the link goes in the middle of a get: the dialog
// ends, the partial file is not left as if whole, and the window shows it is
// no longer connected.
TEST_F(FarshelfTcpPeer, LinkLostHalfWayEndsTheGet) {
    server.Serve(u"", Listing());
    server.Serve(u"a.txt", host_testing::Pattern(3000000, 4));
    StartFarshelf(5);
    ASSERT_TRUE(host_testing::SelectListItem(remote, host_testing::FindListItem(remote, u"a.txt")));
    PostMessageW(main, WM_COMMAND, IDM_FS_GET, 0);
    HWND working = host_testing::RunUntilDialog(u"Working...");
    ASSERT_NE(working, nullptr);
    ASSERT_TRUE(host_testing::WaitUntil(
        [&] { return SendMessageW(host_testing::FindControl(working, IDC_FS_PROGRESS), PBM_GETPOS, 0, 0) > 0; }));
    server.DropConnection();
    ASSERT_TRUE(host_testing::WaitUntil(Idle, std::chrono::seconds(20))) << Seen();
    EXPECT_TRUE(host_testing::WaitUntil([&] { return host_testing::ListLabels(remote).empty(); })) << Seen();
    EXPECT_NE(obapp_test::ReadDeviceFile(u"\\a.txt"), host_testing::Pattern(3000000, 4));
}

}  // namespace
