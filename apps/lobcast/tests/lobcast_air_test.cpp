// Lobcast.exe on the air: this handheld runs the program, a far handheld
// (obexapp_server_handheld, a process of its own) serves Object Push from
// its store. Pushes, card exchanges, refusals, a cancel, a peer out of
// reach, a link lost half-way, a second start and the quit timer.
#include <gtest/gtest.h>
#include <commctrl.h>
#include <commdlg.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
#include "app_test_files.h"
#include "lobcast_test_support.h"
#include "resource.h"

namespace {

using lobcast_test::RunLobcast;
using obapp_test::Bytes;

// This is kFarText's address in three parts, which the text writes from last to first: 0x00AE as
// 00.AE, 0x48 as 48 and 0x00B002 as 00.B0.02. The far process is given this form and Lobcast the
// text, so the two must change together.
const host_testing::AirAddress kFar{0x00B002, 0x48, 0x00AE};
const std::u16string kFarText = u"00.AE.48.00.B0.02";
const std::u16string kNobodyText = u"00.12.34.56.78.9A";
constexpr UINT kWarning = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION;

// The quotes keep a path with blanks, such as \My Documents\note.txt, in one argument. Nothing is
// escaped, so neither part may hold a quote itself. The tests pass "none" as the address when the
// user is to pick the peer.
std::u16string PushLine(const std::u16string& path, const std::u16string& address) {
    return u"-f:\"" + path + u"\" -bd:\"" + address + u"\"";
}

// Members are built before SetUp and destroyed after TearDown, so the device root and the
// rendezvous folder exist for as long as the air runs. Scripted answers and failures have to be
// set before the program starts, because a start such as RunLobcast returns only when the program
// has ended.
class LobcastAir : public ::testing::Test {
protected:
    // The folder and the setting come first because InstallConfiguredAir puts the stack on the air
    // they describe. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        ASSERT_TRUE(host_testing::WriteAirSetting(u"Enabled", 1));
        // The stack outlives each test (the programs this process hosts share
        // it): put it on this test's air, as a new stack would start there.
        host_testing::InstallConfiguredAir();
        // The history belongs to the process, not to the fixture. Without this, a sound played in
        // an earlier test would spoil the exact count of one in PushesANamedFileToTheCachedPeer.
        host_testing::ClearShellHistory();
    }
    // Runs before the members are destroyed, so the air stops while its rendezvous folder is still
    // there.
    void TearDown() override { host_testing::StopAir(); }
    // The far handheld; `card`: the default business card it serves.
    void StartFar(const std::string& card = {}) {
        // With an empty `card` no file is written, and the far handheld then has nothing to answer
        // a pull with. PeerThatRefusesThePullShowsCardNotReceived depends on that.
        if (!card.empty()) {
            std::filesystem::create_directories(farRoot.path() / "fs" / "Windows");
            std::ofstream(farRoot.path() / "fs" / "Windows" / ".vcf", std::ios::binary) << card;
        }
        // The far process gets the same HANDHELD_AIR_DIR as this one, which is what puts both on
        // one air. Its root is a separate folder, so files found under farRoot can only have been
        // put there by the test or by the far side.
        far = std::make_unique<host_testing::AirProcess>(
            std::vector<std::string>{OBEXAPP_SERVER_HANDHELD, farRoot.path().string(), "0",
                                     host_testing::FormatAirAddress(kFar)},
            std::map<std::string, std::string>{{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
        // Waiting for READY keeps a test from pushing before the far side serves. A failed ASSERT
        // leaves only this helper; the calling test still goes on.
        ASSERT_TRUE(far->WaitForLine("READY")) << far->Output();
    }
    bool FarSays(const std::string& line) { return far->WaitForLine(line); }
    // A dialog of the program once it is shown with its control `id` (null when none in time).
    static HWND WaitForDialog(std::u16string_view title, int id) {
        HWND dialog = nullptr;
        // The result of the wait is dropped, so after a timeout `dialog` may hold a window that
        // lacks the control. The second lookup below turns that case into null.
        host_testing::WaitUntil([&] {
            dialog = host_testing::FindDialog(title);
            return dialog != nullptr && IsWindowVisible(dialog) && host_testing::FindControl(dialog, id) != nullptr;
        });
        return dialog != nullptr && host_testing::FindControl(dialog, id) != nullptr ? dialog : nullptr;
    }
    // A push to the far handheld large enough to be caught half-way; true
    // once the far handheld is receiving it.
    bool StartLargePush(host_testing::StartedProgram* program) {
        // The steps run in order and stop at the first that fails: cache the peer's service, write
        // 4,000,000 bytes, start the program, wait for the far side's line. `program` is touched
        // only from the third step on.
        return lobcast_test::CacheObjectPush(kFarText, {1}) &&
               obapp_test::WriteDeviceFile(u"\\big.bin", host_testing::Pattern(4000000, 3)) &&
               lobcast_test::StartLobcast(PushLine(u"\\big.bin", kFarText), program) &&
               FarSays("Receiving a Put operation.");
    }
    // This handheld's business card.
    static void OwnCard(const std::string& text) {
        // The program builds the card's file name from the owner's names, joined by one blank:
        // "Ada" and "Lovelace" give "Ada Lovelace.vcf". Names and file must therefore match, or
        // the card cannot be opened.
        ASSERT_TRUE(lobcast_test::SetOwnerNames(u"Ada", u"", u"Lovelace"));
        ASSERT_TRUE(obapp_test::WriteDeviceFile(u"\\Windows\\Ada Lovelace.vcf", obapp_test::Text(text)));
    }
    // Comparing the whole list checks the number, order and captions of the boxes at once. After
    // an ASSERT on it, boxes()[0] can be read without a further size check.
    std::vector<std::u16string> BoxCaptions() const {
        std::vector<std::u16string> captions;
        for (const auto& box : boxes.boxes()) captions.push_back(box.caption);
        return captions;
    }

    // Declared first and so destroyed last: the other members may still use this handheld's files
    // and registry while they go.
    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous, farRoot;
    // Null until StartFar or the test itself sets it, and FarSays does not check. Being declared
    // after the folders, it is destroyed before they are.
    std::unique_ptr<host_testing::AirProcess> far;
    host_testing::MessageBoxScript boxes;
    host_testing::QuorlScript quorl;
};

TEST_F(LobcastAir, PushesANamedFileToTheCachedPeer) {
    StartFar();
    // A cached service on channel 1 lets the push go ahead without the picker; the quorl script is
    // given no answer in this test.
    ASSERT_TRUE(lobcast_test::CacheObjectPush(kFarText, {1}));
    ASSERT_TRUE(obapp_test::WriteDeviceFile(u"\\My Documents\\note.txt", host_testing::Pattern(30000, 5)));
    EXPECT_EQ(RunLobcast(PushLine(u"\\My Documents\\note.txt", kFarText)), 0);
    EXPECT_TRUE(FarSays("RECEIVED note.txt"));
    EXPECT_TRUE(boxes.boxes().empty());
    // The size is read only after RECEIVED was waited for, since Lobcast's own end does not show
    // that the far side has stored the file.
    EXPECT_EQ(
        std::filesystem::file_size(farRoot.path() / "fs" / "My Documents" / "Bluetooth Shared Folder" / "note.txt"),
        30000u);
    const auto sounds = host_testing::ShellHistory().sounds;
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, u"\\windows\\infbeg.wav");
    EXPECT_EQ(sounds[0].flags, UINT(SND_ASYNC));
}

TEST_F(LobcastAir, PushesAFileThatTheUserPicksToAPickedPeer) {
    StartFar();
    ASSERT_TRUE(obapp_test::WriteDeviceFile(u"\\My Documents\\picked.txt", obapp_test::Text("picked by the user")));
    // Nothing is cached for the peer here. The scripted pick supplies it, and the file dialog is
    // then worked by hand below.
    quorl.Pick(kFarText);
    host_testing::StartedProgram program;
    ASSERT_TRUE(lobcast_test::StartLobcast(u"-p", &program));
    HWND open = WaitForDialog(u"Select a file", IDOK);
    ASSERT_NE(open, nullptr);
    // The full path is typed into the name field, so the test does not depend on the folder in
    // which the dialog opens.
    SetDlgItemTextW(open, IDC_OFN_NAME, u"\\My Documents\\picked.txt");
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(open, IDOK)));
    EXPECT_EQ(lobcast_test::WaitExit(program), 0);
    EXPECT_TRUE(FarSays("RECEIVED picked.txt"));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(LobcastAir, NoFilePickedSendsNothing) {
    StartFar();
    quorl.Pick(kFarText);
    host_testing::StartedProgram program;
    ASSERT_TRUE(lobcast_test::StartLobcast(u"-p", &program));
    HWND open = WaitForDialog(u"Select a file", IDCANCEL);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(open, IDCANCEL)));
    EXPECT_EQ(lobcast_test::WaitExit(program), 0);
    // Even the start of a put would print "Receiving", so its absence shows more than a missing
    // RECEIVED line would. A cancelled file dialog still counts as a normal end, with code 0.
    EXPECT_EQ(far->Output().find("Receiving"), std::string::npos);
}

TEST_F(LobcastAir, PickedPeerAndAPathWithoutFolderEndsWithFour) {
    StartFar();
    quorl.Pick(kFarText);
    // The address "none" opens the picker, and only afterwards does the path fail for want of a
    // folder: the single picker recorded below shows that order. A path such as \note.txt has a
    // folder, the root.
    EXPECT_EQ(RunLobcast(PushLine(u"note.txt", u"none")), 4);
    ASSERT_EQ(quorl->Pickers().size(), 1u);
    EXPECT_EQ(quorl->Pickers()[0].devices.size(), 1u);
}

// Each start ends at a different point: 2 for a cancelled pick, 1 when Bluetooth does not start, 3
// for an address with no cached service. The scripted answer for a start is set just before it.
TEST_F(LobcastAir, PickFailuresEndWithTheirCodes) {
    StartFar();
    quorl.CancelPicker();
    EXPECT_EQ(RunLobcast(PushLine(u"\\note.txt", u"none")), 2);
    quorl->FailCall("QuorlInit", 5, 1);
    EXPECT_EQ(RunLobcast(PushLine(u"\\note.txt", u"none")), 1);
    // Boxes add up over the starts of one test, so a count of one after two starts also shows that
    // the cancelled pick raised none.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              u"Not enough resources available for Bluetooth, or the Norvane Bluetooth card is not inserted.");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Norvane OBEX");
    EXPECT_EQ(boxes.boxes()[0].type, kWarning);
    // An address the device window has no Object Push service for.
    EXPECT_EQ(RunLobcast(PushLine(u"\\note.txt", u"00.11.22.33.44.55")), 3);
}

TEST_F(LobcastAir, ExchangesCardsAndHandsTheReceivedOneToTheInboxServer) {
    StartFar("BEGIN:VCARD\r\nFN:Far Owner\r\nEND:VCARD\r\n");
    OwnCard("BEGIN:VCARD\r\nFN:Ada Lovelace\r\nEND:VCARD\r\n");
    host_testing::StandInWindow catchbox(u"CATCHBOX", u"Catchbox", u"catchbox.exe");
    quorl.Pick(kFarText);
    EXPECT_EQ(RunLobcast(u"-x"), 0);
    EXPECT_TRUE(FarSays("RECEIVED Ada Lovelace.vcf"));
    EXPECT_TRUE(boxes.boxes().empty());

    ASSERT_TRUE(catchbox.WaitFor(WM_COPYDATA));
    const auto copies = catchbox.ReceivedOf(WM_COPYDATA);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].copyDataCode, 0u);
    const std::vector<BYTE>& bytes = copies[0].payload;
    // The payload is a UTF-16 name with its terminator, so it has an even size and at least four
    // bytes, one character and the null. "$bizcard.vcf" has 12 characters and takes (12 + 1) * 2 =
    // 26 bytes.
    ASSERT_GE(bytes.size(), 4u);
    ASSERT_EQ(bytes.size() % 2, 0u);
    std::u16string name(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    ASSERT_EQ(name.back(), u'\0');  // the count holds the terminator
    name.pop_back();
    EXPECT_EQ(name, u"$bizcard.vcf");
    // The name arrives without a folder; the file itself lies in the root, hence the added
    // backslash. Its bytes must equal the far card exactly.
    EXPECT_EQ(obapp_test::ReadDeviceFile(u"\\" + name),
              obapp_test::Text("BEGIN:VCARD\r\nFN:Far Owner\r\nEND:VCARD\r\n"));
}

// The far handheld runs the inbox server itself, waiting for a push: this
// owner's card becomes a contact there, and the far owner's card comes back.
TEST_F(LobcastAir, ExchangesCardsWithAFarHandheldRunningCatchbox) {
#ifndef CATCHBOX_RECEIVE_HANDHELD
    GTEST_SKIP() << "Catchbox is not built here";
#else
    std::filesystem::create_directories(farRoot.path() / "fs" / "Windows");
    std::ofstream(farRoot.path() / "fs" / "Windows" / ".vcf", std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Owner;Far\r\nFN:Far Owner\r\nEND:VCARD\r\n";
    far = std::make_unique<host_testing::AirProcess>(
        std::vector<std::string>{CATCHBOX_RECEIVE_HANDHELD, farRoot.path().string(),
                                 host_testing::FormatAirAddress(kFar)},
        std::map<std::string, std::string>{{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
    ASSERT_TRUE(far->WaitForLine("READY", std::chrono::seconds(20))) << far->Output();
    OwnCard("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lovelace;Ada\r\nFN:Ada Lovelace\r\nEND:VCARD\r\n");
    quorl.Pick(kFarText);
    EXPECT_EQ(RunLobcast(u"-x"), 0);
    EXPECT_TRUE(boxes.boxes().empty());
    // The far side may still be filing the contact when Lobcast has ended. The output is copied
    // only after DONE, so that the searches below see all of it.
    ASSERT_TRUE(far->WaitForLine("DONE", std::chrono::seconds(60))) << far->Output();
    const std::string farSaw = far->Output();
    EXPECT_NE(farSaw.find("CLOSED "), std::string::npos) << farSaw;
    size_t contact = farSaw.find("POOM ");
    ASSERT_NE(contact, std::string::npos) << farSaw;
    // Only the POOM line is searched, since the owner's name could also stand elsewhere in the
    // output. If no newline follows, the count becomes huge and substr stops at the end of the
    // text.
    EXPECT_NE(farSaw.substr(contact, farSaw.find('\n', contact) - contact).find("Lovelace"), std::string::npos)
        << farSaw;
    EXPECT_EQ(farSaw.find("BOX "), std::string::npos) << farSaw;
    EXPECT_EQ(obapp_test::ReadDeviceFile(u"\\$bizcard.vcf"),
              obapp_test::Text("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Owner;Far\r\nFN:Far Owner\r\nEND:VCARD\r\n"));
#endif
}

TEST_F(LobcastAir, AReceivedCardStaysInTheInboxWithoutTheInboxServer) {
    StartFar("BEGIN:VCARD\r\nFN:Far Owner\r\nEND:VCARD\r\n");
    OwnCard("BEGIN:VCARD\r\nFN:Ada\r\nEND:VCARD\r\n");
    quorl.Pick(kFarText);
    EXPECT_EQ(RunLobcast(u"-x"), 0);
    // The nameless GET's card lies in the root folder under the store's default name.
    size_t cards = 0;
    // directory_iterator does not go into subfolders, so the owner's own card under Windows is not
    // counted and the one match is the received card.
    for (const auto& entry : std::filesystem::directory_iterator(device.path() / "fs"))
        cards += entry.is_regular_file() && entry.path().extension() == ".vcf" ? 1 : 0;
    EXPECT_EQ(cards, 1u);
}

TEST_F(LobcastAir, PeerThatRefusesThePullShowsCardNotReceived) {
    StartFar();  // no card of its own to give
    OwnCard("BEGIN:VCARD\r\nFN:Ada\r\nEND:VCARD\r\n");
    host_testing::StandInWindow catchbox(u"CATCHBOX", u"Catchbox", u"catchbox.exe");
    quorl.Pick(kFarText);
    // The own card is sent before the other is pulled, so it has already arrived although the
    // exchange as a whole ends with 5.
    EXPECT_EQ(RunLobcast(u"-x"), 5);
    EXPECT_TRUE(FarSays("RECEIVED Ada Lovelace.vcf"));  // the own card went out
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Card not received");
    EXPECT_EQ(boxes.boxes()[0].text,
              u"The remote device did not send a business card. Not all devices support Business Card Exchange.");
    EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes()[0].type, kWarning);
    // The window was there to take a message, so an empty list means that a failed pull hands
    // nothing on.
    EXPECT_TRUE(catchbox.ReceivedOf(WM_COPYDATA).empty());
}

TEST_F(LobcastAir, WithoutOwnerNamesTheCardCannotBeOpened) {
    StartFar("BEGIN:VCARD\r\nEND:VCARD\r\n");
    // SetOwnerNames is left out on purpose: without names there is no card file to send. The
    // exchange stops before the far card is pulled, even though one is there.
    quorl.Pick(kFarText);
    EXPECT_EQ(RunLobcast(u"-x"), 5);
    ASSERT_EQ(BoxCaptions(), std::vector<std::u16string>{u"Cannot open file!"});
    EXPECT_EQ(boxes.boxes()[0].text, u"This usually happens when the file you're sending or receiving is in ROM.");
    EXPECT_EQ(far->Output().find("RECEIVED"), std::string::npos);
}

TEST_F(LobcastAir, OwnerNamesTooLongForTheTransferAreRefusedNotCut) {
    StartFar();
    // Two names of 200 characters give a card name of over 400. It must end in the same box as a
    // card that cannot be opened, with no put started, rather than go out under a shortened name.
    const std::u16string name(200, u'n');
    ASSERT_TRUE(lobcast_test::SetOwnerNames(name, u"", name));
    quorl.Pick(kFarText);
    EXPECT_EQ(RunLobcast(u"-x"), 5);
    ASSERT_EQ(BoxCaptions(), std::vector<std::u16string>{u"Cannot open file!"});
    EXPECT_EQ(boxes.boxes()[0].type, kWarning);
    EXPECT_EQ(far->Output().find("Receiving"), std::string::npos);
}

// The refusal boxes explain the peer's answer in the words the file
// explorer uses for the same answer.
TEST_F(LobcastAir, APushThePeerCannotStoreShowsWhyAndEndsWithFive) {
    StartFar();
    // A folder of the file's name in the far inbox: the object cannot take its place.
    std::filesystem::create_directories(farRoot.path() / "fs" / "My Documents" / "Bluetooth Shared Folder" /
                                        "note.txt");
    ASSERT_TRUE(lobcast_test::CacheObjectPush(kFarText, {1}));
    ASSERT_TRUE(obapp_test::WriteDeviceFile(u"\\My Documents\\note.txt", obapp_test::Text("kept out")));
    EXPECT_EQ(RunLobcast(PushLine(u"\\My Documents\\note.txt", kFarText)), 5);
    ASSERT_EQ(BoxCaptions(), std::vector<std::u16string>{u"Unauthorized Operation!"});
    EXPECT_EQ(boxes.boxes()[0].text,
              u"This happens if the target device requires OBEX Authentication (not supported in this client), or "
              u"if you've attempted an operation not supported by the remote device.");
    EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes()[0].type, kWarning);
}

TEST_F(LobcastAir, CancelDuringAPushEndsWithSix) {
    StartFar();
    host_testing::StartedProgram program;
    ASSERT_TRUE(StartLargePush(&program));
    HWND transfer = WaitForDialog(u"Send a File", IDC_LC_CANCEL);
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(host_testing::ControlText(host_testing::FindControl(transfer, IDC_LC_ACTION)), u"Sending file...");
    // The bar follows the object's progress in percent.
    HWND bar = host_testing::FindControl(transfer, IDC_LC_CLIENT_PROGRESS);
    // A position above 0 shows that data is moving, so the click below lands in the middle of the
    // put. The upper bound of 100 would catch a bar that is fed bytes instead of percent.
    EXPECT_TRUE(host_testing::WaitUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) > 0; }));
    EXPECT_LE(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(transfer, IDC_LC_CANCEL)));
    EXPECT_EQ(lobcast_test::WaitExit(program), 6);
    // The far side must see an abort and never report the file as received; the exit code alone
    // would not show how the put ended there.
    EXPECT_TRUE(FarSays("Server: Put operation aborted."));
    EXPECT_EQ(far->Output().find("RECEIVED"), std::string::npos);
}

TEST_F(LobcastAir, PeerOutOfReachEndsWithFive) {
    // No far handheld is started. The cache entry is still needed, since an address without one
    // ends with 3 before any connection is tried.
    ASSERT_TRUE(lobcast_test::CacheObjectPush(kNobodyText, {1}));
    ASSERT_TRUE(obapp_test::WriteDeviceFile(u"\\note.txt", obapp_test::Text("to nobody")));
    EXPECT_EQ(RunLobcast(PushLine(u"\\note.txt", kNobodyText)), 5);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"Cannot connect to remote device. Please check the remote device and try again.");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Norvane OBEX");
    EXPECT_EQ(boxes.boxes()[0].type, kWarning);
}

TEST_F(LobcastAir, LinkLostDuringThePutEndsWithFive) {
    StartFar();
    host_testing::StartedProgram program;
    ASSERT_TRUE(StartLargePush(&program));
    // StartLargePush returned only after the far side began to receive, so the kill cuts a running
    // put. The result is 5, as for other failed transfers, not the 6 of a user's cancel.
    far->Kill();
    EXPECT_EQ(lobcast_test::WaitExit(program), 5);
}

TEST_F(LobcastAir, ASecondStartBringsTheFirstForwardAndThePickIsNeverCutShort) {
    StartFar();
    // Leaves the picker open on the screen instead of having the script answer it, so the first
    // start stays alive until the test clicks Cancel.
    quorl.LeaveDialogsToTheUser();
    host_testing::StartedProgram first;
    ASSERT_TRUE(lobcast_test::StartLobcast(u"-x", &first));
    HWND picker = WaitForDialog(u"Bluetooth Devices", IDCANCEL);
    ASSERT_NE(picker, nullptr);
    {
        // Well past the three seconds of the quit timer, the user still picking.
        host_testing::ScaledClock fast(50);
        ::Sleep(10000);
    }
    EXPECT_TRUE(lobcast_test::Running(first));
    // The second start ends at once with 0 and must not disturb the first, which is checked again
    // after it.
    EXPECT_EQ(RunLobcast(u"-x"), 0);
    EXPECT_TRUE(lobcast_test::Running(first));
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(picker, IDCANCEL)));
    // With -x a cancelled pick ends with 0, unlike a push line with the address "none", which ends
    // with 2.
    EXPECT_EQ(lobcast_test::WaitExit(first), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(LobcastAir, WhenBluetoothCannotStartTheQuitTimerEndsTheProgram) {
    quorl->FailCall("QuorlInit", 5, 1);
    // Speeds up device time so that the quit timer fires soon. RunLobcast's limit stays in real
    // time, so a timer that never fires shows as -1.
    host_testing::ScaledClock fast(20);
    // The same failure ends a push line with 1; in this mode the program shows its box and then
    // ends with 0.
    EXPECT_EQ(RunLobcast(u"-x"), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Norvane OBEX");
    EXPECT_EQ(boxes.boxes()[0].type, kWarning);
}

}  // namespace
