// Catchbox on the air: this handheld runs the inbox server, another
// handheld (catchbox_push_handheld, a process of its own) pushes to it;
// Debian's obexftp pushes and browses over an exposed channel. Pushes land
// whole with their reports and progress, a received vCard becomes a
// contact, an aborted push and a close during a transfer leave nothing.
#include <gtest/gtest.h>
#include <commctrl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <host_testing/device.h>
#include <host_testing/dialog_driver.h>
#include <host_testing/quorl_script.h>
#include <host_testing/shell_driver.h>
#include <host_testing/stand_in_windows.h>
#include <host_testing/window_driver.h>

#include <host_testing/air_bytes.h>
#include <host_testing/air_process.h>
#include <host_testing/air_settings.h>
#include <host_testing/text.h>
#include "catchbox_test_support.h"
#include "conversion_test_support.h"
#include "recording_hooks.h"

namespace catchbox_test {
namespace {

// This process's stack, and those of the programs it hosts, start on the air
// their settings enable.
[[maybe_unused]] const bool kAirInstalled = (host_testing::InstallConfiguredAir(), true);

// The near address goes into this process's settings, the far one to the pushing program as an
// argument. They must differ, as both handhelds share one air.
const host_testing::AirAddress kNear{0x00A001, 0x11, 0x0022};
const host_testing::AirAddress kFar{0x00B002, 0x48, 0x00AE};
// The test's own choice of message: it travels in the request, and Catchbox reports the end of the
// reception to the requester's window with it.
constexpr UINT kNotify = WM_USER + 78;
constexpr UINT kWmStartFileSharing = WM_USER + 105;

using Bytes = std::vector<uint8_t>;

// Each test gets a fresh device folder and a fresh meeting folder for the air. SetUp writes the
// settings but leaves going on the air to the test, so that a derived fixture can add settings in
// between.
class CatchboxAir : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        ASSERT_TRUE(host_testing::WriteAirSetting(u"Enabled", 1));
        ASSERT_TRUE(
            host_testing::WriteAirSetting(u"Address", host_testing::Widen(host_testing::FormatAirAddress(kNear))));
        // With 2 here the status dialog writes NoRoleSwitch = 1 when it starts waiting, so a 0
        // found at the end of a test shows that it was put back.
        ASSERT_TRUE(WriteDword(kNodewardKey, u"HciProtocol", 2));
        // Sounds and icons are counted from here; those of an earlier test would spoil the counts.
        host_testing::ClearShellHistory();
    }
    // Runs after a failed or skipped SetUp too, hence the check. The program is closed before the
    // air it uses stops.
    void TearDown() override {
        if (catchbox.Running()) catchbox.Close();
        host_testing::StopAir();
    }
    // This handheld on the air as its settings now say (the air of an
    // earlier test was stopped).
    static void GoOnAir() { host_testing::InstallConfiguredAir(); }
    // Starts Catchbox waiting for a push, its dialog up.
    void StartReception() {
        // The program is hosted here and uses this process's air, so the air comes first.
        GoOnAir();
        ASSERT_TRUE(catchbox.Start());
        // The request carries the requester's window and kNotify, which is how the tests learn
        // that the reception has ended.
        SendCopyData(catchbox.window(), 1, ReceivePayload(requester.hwnd(), 1, 120, kNotify));
        dialog = WaitForStatusDialog(kReceiveTitle);
        ASSERT_NE(dialog, nullptr);
    }
    // The far handheld pushes its file `name` (written there with `bytes`);
    // with `abortAt`, it aborts once that many bytes are out.
    void Push(const std::string& name, const Bytes& bytes, long abortAt = -1) {
        std::filesystem::create_directories(farRoot.path() / "fs" / "out");
        std::ofstream(farRoot.path() / "fs" / "out" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::vector<std::string> argv{CATCHBOX_PUSH_HANDHELD,
                                      farRoot.path().string(),
                                      host_testing::FormatAirAddress(kFar),
                                      host_testing::FormatAirAddress(kNear),
                                      "1",
                                      "\\out\\" + name};
        // The default of -1 leaves the argument out and the whole file is pushed; 0 would be
        // passed on as a real limit.
        if (abortAt >= 0) argv.push_back(std::to_string(abortAt));
        // Both processes need the same HANDHELD_AIR_DIR to meet.
        far = std::make_unique<host_testing::AirProcess>(
            argv, std::map<std::string, std::string>{{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
    }
    // An empty name gives the folder itself.
    std::filesystem::path Inbox(const std::string& name = {}) const {
        return device.path() / "fs" / "My Documents" / "Bluetooth Shared Folder" / name;
    }
    // A missing file reads as no bytes, so a comparison with a pushed file fails instead of
    // throwing.
    Bytes InboxFile(const std::string& name) const {
        std::ifstream in(Inbox(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The directory gives its entries in no fixed order, so they are sorted for the comparison.
    // The inbox must exist, or the iterator throws.
    std::vector<std::string> InboxNames() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(Inbox())) found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    }
    std::vector<std::u16string> Log() const { return host_testing::Items(GetDlgItem(catchbox.window(), 47)); }
    bool Logged(const std::u16string& line) const {
        const auto lines = Log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The position is read as a percentage: 100 once a push is complete.
    LRESULT Progress() const { return SendMessageW(GetDlgItem(catchbox.window(), 48), PBM_GETPOS, 0, 0); }

    // Members go in reverse order: the pushing process and the program first, then the requester
    // and the scripts they may still use, the device folder last.
    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous, farRoot;
    host_testing::MessageBoxScript boxes;
    host_testing::QuorlScript quorl;
    host_testing::StandInWindow requester{u"Requester", u"Requester", u"requester.exe"};
    CatchboxRun catchbox;
    HWND dialog = nullptr;
    std::unique_ptr<host_testing::AirProcess> far;
};

TEST_F(CatchboxAir, APushFromTheOtherHandheldLandsWholeWithItsReports) {
    StartReception();
    const Bytes note = host_testing::Pattern(30000, 5);
    Push("note.txt", note);
    // PUT DONE ends the transfer, DONE the far program's whole run; a missing line fails the test
    // with the output so far.
    ASSERT_TRUE(far->WaitForLine("PUT DONE")) << far->Output();
    ASSERT_TRUE(far->WaitForLine("DONE")) << far->Output();
    // The peer left: the reception ended with an object.
    ASSERT_TRUE(requester.WaitFor(kNotify)) << far->Output();
    // 0 stands for a received object; the aborted push below gets 1.
    EXPECT_EQ(requester.ReceivedOf(kNotify)[0].wParam, WPARAM(0));
    EXPECT_EQ(InboxFile("note.txt"), note);
    EXPECT_EQ(InboxNames(), std::vector<std::string>{"note.txt"});
    for (const char16_t* line :
         {u"Server: Transport Connection has come up.", u"Receiving a Put operation.", u"Object \"note.txt\".",
          u"Server: Put operation complete.", u"Server: Transport Connection has been disconnected."})
        EXPECT_TRUE(Logged(line)) << obapp_test::Narrow(line);
    EXPECT_EQ(Progress(), 100);
    // The dialog tells the requester before it ends, so it may still be open at this point. The
    // icon is removed before both, which lets the check below go without a wait.
    EXPECT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(dialog); }));
    const auto sounds = host_testing::ShellHistory().sounds;
    ASSERT_FALSE(sounds.empty());
    // The status dialog plays this when the first peer connects.
    EXPECT_EQ(sounds[0].name, u"\\windows\\infbeg.wav");
    EXPECT_TRUE(host_testing::ShellHistory().icons.empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CatchboxAir, APushedCardBecomesAContactAndLeavesTheInbox) {
    StartReception();
    // N holds the family name first: Hopper;Grace has to end as LastName Hopper and FirstName
    // Grace.
    const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Hopper;Grace\r\nTEL;WORK:+1 555 0100\r\nEND:VCARD\r\n";
    Push("grace.vcf", Bytes(card.begin(), card.end()));
    // Without this wait the next one could pass at once, before the card had arrived at all.
    ASSERT_TRUE(far->WaitForLine("DONE")) << far->Output();
    // The conversion runs on its own after the push, and the file's disappearance is the sign that
    // it is through. The contacts are read after that.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !std::filesystem::exists(Inbox("grace.vcf")); }));
    const auto contacts = conversion_test::ContactsByDatabase();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].at("FirstName"), u"Grace");
    EXPECT_EQ(contacts[0].at("LastName"), u"Hopper");
    EXPECT_TRUE(Logged(u"Posting WM_CONVERT_VCF message."));
    EXPECT_TRUE(Logged(u"do_VCard() returned success..."));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CatchboxAir, APushAbortedHalfWayLeavesNothing) {
    StartReception();
    // Half of the 2,000,000 bytes go out before the abort, so the receiver has a partial file to
    // remove and a progress between the ends.
    Push("big.bin", host_testing::Pattern(2000000, 7), 1000000);
    ASSERT_TRUE(far->WaitForLine("ABORTED")) << far->Output();
    ASSERT_TRUE(far->WaitForLine("DONE")) << far->Output();
    ASSERT_TRUE(requester.WaitFor(kNotify));
    EXPECT_EQ(requester.ReceivedOf(kNotify)[0].wParam, WPARAM(1));  // nothing arrived
    EXPECT_EQ(InboxNames(), std::vector<std::string>{});
    EXPECT_TRUE(Logged(u"Server: Put operation aborted."));
    // The bar keeps the place where the push stopped: it is neither cleared nor filled up.
    EXPECT_GT(Progress(), 0);
    EXPECT_LT(Progress(), 100);
}

TEST_F(CatchboxAir, ClosingDuringATransferStopsTheServerAndLeavesNothing) {
    StartReception();
    // Large enough that the push should still be running when the first progress shows and the
    // program is closed.
    Push("big.bin", host_testing::Pattern(4000000, 9));
    // The close has to fall into a running transfer; closing earlier would test a server without a
    // peer.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return Progress() > 0; })) << far->Output();
    EXPECT_EQ(catchbox.Close(), 1);
    EXPECT_TRUE(far->WaitForLine("PUT FAILED")) << far->Output();
    EXPECT_EQ(InboxNames(), std::vector<std::string>{});
    // A close in the middle still owes the requester its message.
    ASSERT_TRUE(requester.WaitFor(kNotify));
    EXPECT_TRUE(host_testing::ShellHistory().icons.empty());
    // Waiting had set it to 1, as SetUp wrote HciProtocol 2.
    EXPECT_EQ(NoRoleSwitch(), 0);
}

class CatchboxObexftp : public CatchboxAir {
protected:
    void SetUp() override {
        // The skip leaves SetUp before the base part runs, and the test body does not run either.
        // TearDown does, and finds no running program to close.
        if (!host_testing::HaveObexftp()) GTEST_SKIP() << "obexftp is not installed (tools/install-deps.sh)";
        CatchboxAir::SetUp();
    }
    // The channel is exposed on a free port the air picks when this handheld
    // goes on the air.
    void Expose(BYTE channel) {
        // Must come before GoOnAir, which reads the settings. The channel becomes one character, 2
        // giving "2", so it has to be 0 to 9.
        const DWORD anyPort = 0;
        exposed = channel;
        ASSERT_TRUE(host_testing::WriteAirSetting(u"Expose", std::u16string(1, static_cast<char16_t>(u'0' + channel)),
                                                  anyPort));
    }
    // Looks up the port the air picked for the channel, so the handheld must be on the air
    // already. Returning a string rules out ASSERT here: a missing port is recorded as a failure
    // and gives an empty text, so that at() does not throw.
    std::string Obexftp(const std::vector<std::string>& commands) {
        const auto ports = host_testing::ExposedAirPorts();
        EXPECT_EQ(ports.count(exposed), 1u) << "the channel is not exposed";
        if (ports.count(exposed) == 0) return {};
        bool finished = false;
        const std::string out = host_testing::RunObexftp(ports.at(exposed), commands, &finished);
        EXPECT_TRUE(finished) << out;
        return out;
    }
    BYTE exposed = 0;
};

TEST_F(CatchboxObexftp, PushesIntoTheInbox) {
    // StartReception goes on the air itself, so the channel is exposed before it.
    Expose(1);
    StartReception();
    const Bytes photo = host_testing::Pattern(50000, 3);
    const std::string local = (farRoot.path() / "photo.jpg").string();
    std::ofstream(local, std::ios::binary)
        .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
    const std::string out = Obexftp({"-U", "none", "-p", local});
    // The tool's own report is searched for a failure, then the requester and the inbox are
    // checked for what arrived.
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    ASSERT_TRUE(requester.WaitFor(kNotify)) << out;
    EXPECT_EQ(requester.ReceivedOf(kNotify)[0].wParam, WPARAM(0));
    EXPECT_EQ(InboxFile("photo.jpg"), photo);
    EXPECT_TRUE(Logged(u"Object \"photo.jpg\"."));
}

TEST_F(CatchboxObexftp, FileSharingListsTheInboxAndStaysOpenForTheNextPeer) {
    Expose(2);
    // No requester asks for this session, so StartReception is not used and the air is started
    // here.
    GoOnAir();
    ASSERT_TRUE(catchbox.Start());
    // The program makes the folder; the file can be put there once it exists.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return std::filesystem::is_directory(Inbox()); }));
    std::ofstream(Inbox("shared.txt")) << "shared with peers";
    PostMessageW(catchbox.window(), kWmStartFileSharing, 0, 0);
    dialog = WaitForStatusDialog(kSharingTitle);
    ASSERT_NE(dialog, nullptr);
    // The peer connects, lists and leaves within this one call.
    std::string out = Obexftp({"-l"});
    EXPECT_NE(out.find("<file name=\"shared.txt\""), std::string::npos) << out;
    // The peer left: ready for the next, no countdown.
    EXPECT_TRUE(host_testing::WaitUntil([&] { return TextOf(dialog, 1006) == u"Ready."; })) << out;
    // OnPeerLeft sets the buttons before the text, so once "Ready." is read they can be checked
    // without another wait.
    EXPECT_TRUE(Visible(dialog, IDCANCEL));
    EXPECT_FALSE(Visible(dialog, 1003));
    // A second peer gets the same list although nobody touched the dialog in between.
    out = Obexftp({"-l"});
    EXPECT_NE(out.find("<file name=\"shared.txt\""), std::string::npos) << out;
    // The second connection plays no sound.
    EXPECT_EQ(host_testing::ShellHistory().sounds.size(), 1u);
    // Sharing has no end of its own here; the user's Cancel closes the dialog.
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(dialog, IDCANCEL)));
    EXPECT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(dialog); }));
}

}  // namespace
}  // namespace catchbox_test
