// The inbox server run as the personal information manager runs it: its
// receive window, the copy-data protocol other programs use (hostile
// payloads included), the shared folder, and the status dialog's countdown
// on the manual clock.
#include <gtest/gtest.h>
#include <aygshell.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <host_testing/common_controls_driver.h>
#include <host_testing/device.h>
#include <host_testing/dialog_driver.h>
#include <host_testing/menu_script.h>
#include <host_testing/quorl_script.h>
#include <host_testing/shell_driver.h>
#include <host_testing/stand_in_windows.h>
#include <host_testing/window_driver.h>

#include "catchbox_test_support.h"
#include "conversion_test_support.h"

namespace catchbox_test {
namespace {

// The number the requester asks to be notified with. It travels in the request and comes back as
// the message that carries the result.
constexpr UINT kNotify = WM_USER + 77;
constexpr WPARAM kResultCancelled = 2;
// The program is driven from outside and its private header is not included here, so these numbers
// have to be kept equal to the program's own.
constexpr UINT kWmStartReceive = WM_USER + 106;
constexpr UINT kWmStartFileSharing = WM_USER + 105;
constexpr UINT kWmPeerConnected = 3030;
// The N field has the family name first, so the import must yield LastName Doe and FirstName John.
constexpr char kCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John\r\nEND:VCARD\r\n";

// Sets up the surroundings but starts nothing. Each test calls catchbox.Start() itself, after it
// has written the registry values or created the clock that the program is to find.
class CatchboxWindow : public ::testing::Test {
protected:
    void SetUp() override {
        host_testing::ClearShellHistory();
        // With this value the program raises NoRoleSwitch while it waits, which lets the tests
        // follow the setting.
        ASSERT_TRUE(WriteDword(kNodewardKey, u"HciProtocol", 2));
    }
    std::filesystem::path DevicePath(const std::string& path) const { return device.path() / "fs" / path; }
    // Starts a reception the requester waits for, as another program asks for one.
    HWND RequestReception(DWORD show, LONG seconds) {
        // Asks by copy-data, as another program would. The requester's window and kNotify go
        // along, so the outcome arrives as a kNotify message with the result in wParam.
        SendCopyData(catchbox.window(), 1, ReceivePayload(requester.hwnd(), show, seconds, kNotify));
        return WaitForStatusDialog(kReceiveTitle);
    }

    host_testing::TempDeviceRoot device;
    host_testing::MessageBoxScript boxes;
    host_testing::QuorlScript quorl;
    host_testing::StandInWindow requester{u"Requester", u"Requester", u"requester.exe"};
    // Declared last and so destroyed first: a program still running is closed while the device,
    // the scripts and the requester are there.
    CatchboxRun catchbox;
};

TEST_F(CatchboxWindow, StartsMinimisedWithItsControlsAndTheSharedFolder) {
    ASSERT_TRUE(catchbox.Start());
    HWND window = catchbox.window();
    // The folder may appear after Start has returned, so it is waited for and not checked once.
    EXPECT_TRUE(host_testing::WaitUntil(
        [&] { return std::filesystem::is_directory(DevicePath("My Documents/Bluetooth Shared Folder")); }));
    EXPECT_NE(GetWindowLongW(window, GWL_STYLE) & WS_MINIMIZE, 0);
    EXPECT_EQ(host_testing::ControlText(GetDlgItem(window, 2)), u"Close");
    EXPECT_NE(GetDlgItem(window, 47), nullptr);
    EXPECT_NE(GetDlgItem(window, 48), nullptr);
    // 1 is the answer of a run that was closed. A start that found another instance answers 0, as
    // the next test shows.
    EXPECT_EQ(catchbox.Close(), 1);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CatchboxWindow, ASecondStartEndsAtOnceAndLeavesTheFirstRunning) {
    ASSERT_TRUE(catchbox.Start());
    int answer = -1;
    // Called directly and not through a second CatchboxRun: the call has to come back by itself,
    // with the answer at hand.
    ASSERT_EQ(host_testing::RunPimCommand(u"Catchbox.dll", PT_CONTACT, {}, &answer), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(catchbox.Running());
    EXPECT_EQ(FindReceiveWindow(), catchbox.window());
}

TEST_F(CatchboxWindow, AnInboxValueWithoutLeadingBackslashIsRootedAndCreated) {
    // Written before the start, since the inbox is set up as the program comes up. Shared must
    // then turn up directly under the device's root, as if it had been \Shared.
    ASSERT_TRUE(WriteString(kObexKey, u"ObexInbox", u"Shared"));
    ASSERT_TRUE(catchbox.Start());
    EXPECT_TRUE(host_testing::WaitUntil([&] { return std::filesystem::is_directory(DevicePath("Shared")); }));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CatchboxWindow, AnInboxTheStoreRefusesFallsBackToTheDefaultAndIsRewritten) {
    // A file, not a folder: the store refuses it as its root.
    const std::u16string deep = u"\\note.txt";
    // A file stream creates no folders, so the device's root has to exist before the file can be
    // written.
    std::filesystem::create_directories(DevicePath(""));
    std::ofstream(DevicePath("note.txt")) << "a file";
    ASSERT_TRUE(WriteString(kObexKey, u"ObexInbox", deep));
    ASSERT_TRUE(catchbox.Start());
    // The set-up runs in the other process, so its box is waited for before its text is read.
    ASSERT_TRUE(boxes.WaitForBoxes(1));
    EXPECT_EQ(boxes.boxes()[0].text, u"Failed to set local root directory\n" + deep);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Norvane OBEX");
    EXPECT_EQ(boxes.boxes()[0].owner, catchbox.window());
    // The registry value is replaced after the refusal, so the next start would find the default
    // folder and not the file.
    EXPECT_TRUE(host_testing::WaitUntil(
        [] { return ReadString(kObexKey, u"ObexInbox") == u"\\My Documents\\Bluetooth Shared Folder"; }));
    EXPECT_EQ(boxes.boxes().size(), 1u);  // the default folder took
}

TEST_F(CatchboxWindow, ACardNamedByCopyDataIsImportedFromTheRootAndDeleted) {
    ASSERT_TRUE(catchbox.Start());
    // The card lies in the root because a bare name in the payload is taken from there, not from
    // the shared folder.
    std::ofstream(DevicePath("card.vcf"), std::ios::binary) << kCard;
    EXPECT_EQ(SendCopyData(catchbox.window(), 0, NamePayload(u"card.vcf")), 0);
    // The import has ended when the send returns.
    EXPECT_FALSE(std::filesystem::exists(DevicePath("card.vcf")));
    const auto contacts = conversion_test::ContactsByDatabase();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].at("FirstName"), u"John");
    EXPECT_EQ(contacts[0].at("LastName"), u"Doe");
    EXPECT_TRUE(boxes.boxes().empty());
    // The newest log line shows: the list is scrolled as far as its last full page.
    HWND log = GetDlgItem(catchbox.window(), 47);
    const auto lines = host_testing::Items(log);
    // The first and the last line are compared below, and with a single line they would be the
    // same one.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), u"Got a WM_CONVERT_VCF message...");
    EXPECT_EQ(lines.back(), u"Exiting ConvertVcfFileToContact()...");
    RECT rows{};
    GetClientRect(log, &rows);
    const LRESULT page = rows.bottom / SendMessageW(log, LB_GETITEMHEIGHT, 0, 0);
    // The top row is the line count less the rows of a full page, and 0 when all fit: 8 lines on a
    // page of 5 give 3.
    EXPECT_EQ(SendMessageW(log, LB_GETTOPINDEX, 0, 0), std::max<LRESULT>(0, LRESULT(lines.size()) - page));
}

TEST_F(CatchboxWindow, AFileThatDoesNotImportStaysAndIsNamed) {
    ASSERT_TRUE(catchbox.Start());
    std::filesystem::create_directories(DevicePath("inbox"));
    // The card has no END:VCARD, so it is cut short and must not become a contact.
    std::ofstream(DevicePath("inbox/card10.vcf"), std::ios::binary) << "BEGIN:VCARD\r\nN:Cut;Off\r\n";
    // The payload may carry a path with folders, while the box names just its last part,
    // card10.vcf.
    SendCopyData(catchbox.window(), 0, NamePayload(u"inbox\\card10.vcf"));
    EXPECT_TRUE(std::filesystem::exists(DevicePath("inbox/card10.vcf")));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              u"Unable to add card10.vcf to Contacts. It may be misformatted or contain data not supported by Pocket "
              u"Outlook.\n\nThe file has been left in your Bluetooth Shared folder.");
    EXPECT_EQ(boxes.boxes()[0].type, UINT(MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST));
    EXPECT_TRUE(conversion_test::ContactsByDatabase().empty());
}

TEST_F(CatchboxWindow, HostileCopyDataPayloadsAreIgnored) {
    ASSERT_TRUE(catchbox.Start());
    std::ofstream(DevicePath("card.vcf"), std::ios::binary) << kCard;
    std::vector<BYTE> unterminated = NamePayload(u"card.vcf");
    // Drops the two terminator bytes and leaves the 16 bytes of text.
    unterminated.resize(unterminated.size() - 2);
    std::vector<BYTE> odd = NamePayload(u"card.vcf");
    odd.push_back(0x41);
    // The payload is 18 bytes and 19 with the 0x41. Erasing the third and second from the end
    // removes both zero bytes, so 16 bytes of text and the 0x41 remain: 17 bytes, an odd count.
    odd.erase(odd.end() - 3, odd.end() - 1);  // the terminator split across the count
    // A proper request has exactly 16 bytes. One byte less and one byte more must both be turned
    // down, though the fields in the longer one are all intact.
    std::vector<BYTE> shortRequest = ReceivePayload(requester.hwnd(), 1, 30, kNotify);
    shortRequest.pop_back();
    std::vector<BYTE> longRequest = ReceivePayload(requester.hwnd(), 1, 30, kNotify);
    longRequest.push_back(0);
    const struct {
        const char* what;
        ULONG_PTR code;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"name without terminator", 0, unterminated},
        {"terminator cut by an odd count", 0, odd},
        {"empty name", 0, NamePayload(u"")},
        {"no bytes", 0, {}},
        {"name too long for a path", 0, NamePayload(std::u16string(300, u'a'))},
        {"request of 15 bytes", 1, shortRequest},
        {"request of 17 bytes", 1, longRequest},
        {"cancel with nothing open", 2, {}},
        {"unknown code", 9, NamePayload(u"card.vcf")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A successful import answers 0 as well, so it is the checks after the loop that show
        // nothing was done.
        EXPECT_EQ(SendCopyData(catchbox.window(), k.code, k.bytes), 0);
    }
    // Gives anything a payload may have set off the time to happen before its absence is checked.
    host_testing::PumpUntilIdle();
    // An imported card is deleted, so the file still being there shows that neither the cut names
    // nor the unknown code reached the import.
    EXPECT_TRUE(std::filesystem::exists(DevicePath("card.vcf")));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(FindWindowW(nullptr, kReceiveTitle), nullptr);
    EXPECT_TRUE(conversion_test::ContactsByDatabase().empty());
    EXPECT_TRUE(catchbox.Running());
}

TEST_F(CatchboxWindow, TheCountdownRunsOnTheClockToNoConnection) {
    // Created before the program starts, so that its timers run on this clock from the beginning.
    // Time then moves when the test advances it.
    host_testing::ManualClock clock;
    ASSERT_TRUE(catchbox.Start());
    PostMessageW(catchbox.window(), kWmStartReceive, 0, 0);
    HWND dialog = WaitForStatusDialog(kReceiveTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog, 1005), u"Ready to receive.");
    EXPECT_EQ(TextOf(dialog, 1006), u"Waiting for connection - 2:00");
    EXPECT_TRUE(Visible(dialog, IDOK));
    EXPECT_TRUE(Visible(dialog, IDCANCEL));
    EXPECT_FALSE(Visible(dialog, 1003));
    EXPECT_FALSE(Visible(dialog, 1004));
    // Raised for the length of the wait. The same value is 0 again once the time has run out.
    EXPECT_EQ(NoRoleSwitch(), 1);
    const auto icons = host_testing::ShellHistory().icons;
    ASSERT_EQ(icons.size(), 1u);

    // Each second of device time counts one down (the dialog may show a tick late).
    ASSERT_TRUE(clock.AdvanceUntil([&] { return TextOf(dialog, 1006) != u"Waiting for connection - 2:00"; }, 1000));
    // The first 27 characters reach just past the minutes and the colon. The seconds are left out
    // because the display may lag by a tick.
    EXPECT_EQ(TextOf(dialog, 1006).substr(0, 27), u"Waiting for connection - 1:");
    ASSERT_TRUE(clock.AdvanceUntil([&] { return TextOf(dialog, 1006) == u"No Connection."; }, 1000));
    // The buttons can change a moment after the text, so Wait Again is waited for before the rest
    // is checked.
    EXPECT_TRUE(host_testing::WaitUntil([&] { return Visible(dialog, 1004); }));
    EXPECT_EQ(TextOf(dialog, 1005), u"Receive Contact");
    EXPECT_FALSE(Visible(dialog, IDOK));
    EXPECT_EQ(NoRoleSwitch(), 0);
    EXPECT_EQ(boxes.beeps(), std::vector<UINT>{MB_ICONQUESTION});
    // Two minutes at one reset for each second counted make at least 120, which keeps the device
    // from going idle during the wait.
    EXPECT_GE(host_testing::ShellHistory().idle_resets, 120u);

    // Wait Again starts over at the full time.
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(dialog, 1004)));
    EXPECT_TRUE(host_testing::WaitUntil([&] { return TextOf(dialog, 1006) == u"Waiting for connection - 2:00"; }));
    // Cancelling closes the dialog and takes its notification icon away, but the program runs on
    // until Close.
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(dialog, IDCANCEL)));
    EXPECT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(host_testing::ShellHistory().icons.empty());
    EXPECT_EQ(catchbox.Close(), 1);
}

TEST_F(CatchboxWindow, AHiddenRequestThatRunsOutTellsTheRequesterCancelled) {
    host_testing::ManualClock clock;
    ASSERT_TRUE(catchbox.Start());
    // With show 0 the dialog is created but stays hidden. It can still be found by its title and
    // its text read.
    HWND dialog = RequestReception(0, 30);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog, 1006), u"Waiting for connection - 0:30");
    EXPECT_FALSE(IsWindowVisible(dialog));
    // Nobody can press a button in a hidden dialog, so the end of the countdown itself must send
    // the result and close it.
    ASSERT_TRUE(clock.AdvanceUntil([&] { return !requester.ReceivedOf(kNotify).empty(); }, 1000));
    const auto results = requester.ReceivedOf(kNotify);
    // Exactly one result for each request: running out and closing must not both report.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].wParam, kResultCancelled);
    EXPECT_EQ(results[0].lParam, 0);
    EXPECT_TRUE(host_testing::WaitUntil([&] { return FindWindowW(nullptr, kReceiveTitle) == nullptr; }));
    EXPECT_EQ(NoRoleSwitch(), 0);
}

TEST_F(CatchboxWindow, ANonPositiveWaitingTimeNeverRunsOut) {
    host_testing::ManualClock clock;
    ASSERT_TRUE(catchbox.Start());
    HWND dialog = RequestReception(1, -90);
    ASSERT_NE(dialog, nullptr);
    // Minutes and seconds come from dividing by 60, which rounds toward zero: -90 / 60 is -1 and
    // -90 % 60 is -30.
    EXPECT_EQ(TextOf(dialog, 1006), u"Waiting for connection - -1:-30");
    // Ten minutes in milliseconds, far beyond any countdown used here. The text must not move and
    // no result may be sent.
    clock.Advance(600000);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(TextOf(dialog, 1006), u"Waiting for connection - -1:-30");
    EXPECT_TRUE(requester.ReceivedOf(kNotify).empty());
    // Another program's cancel ends it.
    SendCopyData(catchbox.window(), 2, {});
    ASSERT_TRUE(requester.WaitFor(kNotify));
    EXPECT_EQ(requester.ReceivedOf(kNotify)[0].wParam, kResultCancelled);
}

TEST_F(CatchboxWindow, HideStatusAndATapOnTheIconBringItBack) {
    ASSERT_TRUE(catchbox.Start());
    PostMessageW(catchbox.window(), kWmStartFileSharing, 0, 0);
    HWND dialog = WaitForStatusDialog(kSharingTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog, 1005), u"File Sharing enabled.");
    // OK hides this dialog and does not close it: the window lives on, and the tap on its icon
    // shows the same one again.
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(dialog, IDOK)));
    EXPECT_TRUE(host_testing::WaitUntil([&] { return !IsWindowVisible(dialog); }));
    ASSERT_TRUE(host_testing::TapNotifyIcon(dialog, 5000));
    EXPECT_TRUE(host_testing::WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
    // A second request brings the open dialog forward and replaces the requester.
    SendCopyData(catchbox.window(), 1, ReceivePayload(requester.hwnd(), 1, 30, kNotify));
    host_testing::PumpUntilIdle();
    // The request was for a reception, yet no second dialog opens beside the one for file sharing.
    EXPECT_EQ(FindWindowW(nullptr, kReceiveTitle), nullptr);
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(dialog, IDCANCEL)));
    // The dialog was opened without a requester, so this message proves that the later request put
    // its own window in place.
    ASSERT_TRUE(requester.WaitFor(kNotify));
    EXPECT_EQ(requester.ReceivedOf(kNotify)[0].wParam, kResultCancelled);
}

TEST_F(CatchboxWindow, DisconnectEndsAConnectedReceptionAndTellsTheRequesterCancelled) {
    ASSERT_TRUE(catchbox.Start());
    HWND dialog = RequestReception(1, 60);
    ASSERT_NE(dialog, nullptr);
    // Waits for the setting to be raised first, so that the 0 expected after the connection is a
    // real change.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return NoRoleSwitch() == 1; }));
    // The server's report of a peer, as the hooks pass it on.
    PostMessageW(dialog, kWmPeerConnected, 0, 0);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return TextOf(dialog, 1006) == u"Connected."; }));
    // Once a peer is there, Disconnect (1003) takes the place of Cancel, while Hide stays.
    EXPECT_TRUE(Visible(dialog, IDOK));
    EXPECT_FALSE(Visible(dialog, IDCANCEL));
    EXPECT_TRUE(Visible(dialog, 1003));
    EXPECT_FALSE(Visible(dialog, 1004));
    EXPECT_EQ(NoRoleSwitch(), 0) << "a reception serves one peer";
    // One sound for the one connection. The history was cleared in SetUp, so earlier tests add
    // nothing to it.
    const auto sounds = host_testing::ShellHistory().sounds;
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, u"\\windows\\infbeg.wav");

    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(dialog, 1003)));
    ASSERT_TRUE(requester.WaitFor(kNotify));
    // Breaking off a connection counts as cancelled for the requester, with the same result as a
    // cancel during the wait.
    EXPECT_EQ(requester.ReceivedOf(kNotify)[0].wParam, kResultCancelled);
    EXPECT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(host_testing::ShellHistory().icons.empty());
    EXPECT_TRUE(catchbox.Running());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CatchboxWindow, CtrlAOpensTheAboutBoxAndCtrlQEndsTheProgram) {
    ASSERT_TRUE(catchbox.Start());
    HWND window = catchbox.window();
    // Tools > Set Shared Directory is accepted and changes nothing (the
    // About box below comes after it in the window's queue).
    PostMessageW(window, WM_COMMAND, 40004, 0);
    HWND about = nullptr;
    {
        // Control is held for this block alone. It is released before the About box is answered,
        // so the commands that follow come without it.
        host_testing::KeyHeld control(VK_CONTROL);
        host_testing::PressKey(window, 'A');
        ASSERT_TRUE(
            host_testing::WaitUntil([&] { return (about = FindWindowW(nullptr, u"About Catchbox")) != nullptr; }));
    }
    // The About box came later in the queue, so the shared directory command has been handled by
    // now, and without a message box.
    EXPECT_TRUE(boxes.boxes().empty());
    // The box is found while it is being built: its text comes with its controls.
    EXPECT_TRUE(host_testing::WaitUntil([&] { return TextOf(about, 1010) == u"Catchbox Version 1.0"; }));
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(about); }));
    EXPECT_TRUE(catchbox.Running());
    host_testing::KeyHeld control(VK_CONTROL);
    host_testing::PressKey(window, 'Q');
    // Nothing here posts WM_CLOSE: the wait has to end through Ctrl+Q alone, with the answer of an
    // ordinary close.
    EXPECT_EQ(catchbox.WaitEnd(), 1);
}

TEST_F(CatchboxWindow, TheToolsMenuOffersItsThreeCommands) {
    ASSERT_TRUE(catchbox.Start());
    HWND bar = SHFindMenuBar(catchbox.window());
    ASSERT_NE(bar, nullptr);
    const auto buttons = host_testing::BarButtons(bar);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].text, u"Tools");
    EXPECT_TRUE(buttons[0].menu);
    host_testing::PopupMenuScript menus;
    // The choice is laid down before the menu opens, because an open popup menu holds its caller
    // until something is chosen.
    menus.Choose(40003);
    ASSERT_TRUE(host_testing::OpenBarMenu(bar, u"Tools"));
    HWND about = nullptr;
    ASSERT_TRUE(host_testing::WaitUntil([&] { return (about = FindWindowW(nullptr, u"About Catchbox")) != nullptr; }));
    ASSERT_EQ(menus.shown().size(), 1u);
    // Order and command numbers are both part of the check, and the dash stands for the separator.
    EXPECT_EQ(menus.shown()[0].items,
              (std::vector<std::u16string>{u"Set Shared Directory [40004]", u"Assign Business Card [40005]", u"-",
                                           u"About [40003]"}));
    PostMessageW(about, WM_CLOSE, 0, 0);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(about); }));
    EXPECT_EQ(catchbox.Close(), 1);
}

TEST_F(CatchboxWindow, ClosingWhileWaitingEndsTheDialogAndTheProgram) {
    ASSERT_TRUE(catchbox.Start());
    HWND dialog = RequestReception(1, 60);
    ASSERT_NE(dialog, nullptr);
    // The open dialog must not hold up the end: the program has to close it and answer 1 as usual.
    EXPECT_EQ(catchbox.Close(), 1);
    EXPECT_FALSE(IsWindow(dialog));
    ASSERT_TRUE(requester.WaitFor(kNotify));
    // The requester learns of the end even so, but with 1 and not with the 2 that stands for a
    // cancel.
    EXPECT_EQ(requester.ReceivedOf(kNotify)[0].wParam, WPARAM(1));  // nothing arrived
    EXPECT_TRUE(host_testing::ShellHistory().icons.empty());
    // Leaving during a wait has to lower the setting as well, or it would stay raised in the
    // registry after the program is gone.
    EXPECT_EQ(NoRoleSwitch(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace catchbox_test
