// What other programs tell the device window, and what it asks of the
// device manager.
#include <string.h>

#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"
#include "host_testing/stand_in_windows.h"
#include "peerview_test_support.h"

namespace peerview_test {
namespace {

using PeerviewMessages = PeerviewTest;

// Builds the record that accompanies a favourite change. The memset clears every byte, because the
// struct is sent whole, and leaves PreviousAddress empty when there was no earlier favourite.
// Addresses too long for a field are cut and still terminated.
FavoriteChangedData FavoriteChange(const std::u16string& now, const std::u16string& before = u"") {
    FavoriteChangedData data;
    memset(&data, 0, sizeof(data));
    wcsncpy_s(data.NewAddress, PEERVIEW_ADDRESS_CHARS, now.c_str(), _TRUNCATE);
    wcsncpy_s(data.PreviousAddress, PEERVIEW_ADDRESS_CHARS, before.c_str(), _TRUNCATE);
    return data;
}

class PeerviewMessagesFixture : public PeerviewTest {
protected:
    // The size counts the terminator, which the receiver requires inside the payload: an address
    // of 17 characters makes 18 * 2 = 36 bytes.
    LRESULT SendAddressCode(ULONG_PTR code, const std::u16string& address) {
        return SendCopyData(code, address.c_str(), static_cast<DWORD>((address.size() + 1) * sizeof(WCHAR)));
    }
    // Counts the refusals shown since the test began, not since the last call, so a test that
    // expects several compares with a growing number. Each matching box is also checked for its
    // caption, its buttons and the absence of an owner window.
    size_t UnknownDeviceBoxes() const {
        size_t count = 0;
        for (const auto& box : boxes_.boxes()) {
            if (box.text == u"The device is not a known Bluetooth device.") {
                EXPECT_EQ(box.caption, u"Bluetooth Devices");
                EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
                EXPECT_EQ(box.owner, nullptr);
                ++count;
            }
        }
        return count;
    }
};

using PeerviewCopyData = PeerviewMessagesFixture;

TEST_F(PeerviewCopyData, ANewFavouriteAlreadyListedIsReadAgainAndMarkedWhenItsRoleNeedsNoPort) {
    StoreDevice(kAddressA, u"Headset");
    StoreDevice(kAddressB, u"Other");
    SetSetting(u"UseFavoritePhone", 1);
    Start();
    EXPECT_FALSE(HasOverlay(host_testing::FindListItem(list(), u"Headset")));
    // The record is changed behind the window's back after Start, so the list still holds the old
    // state and shows no mark until the message below makes it read the record again.
    InOtherProcess([] { StoreDevice(kAddressA, u"Headset", {.default_dev = FAVORITE_HEADSET}); });
    FavoriteChangedData change = FavoriteChange(kAddressA);
    EXPECT_EQ(SendCopyData(PEERVIEW_CD_FAVORITE, &change, sizeof(change)), 0);
    EXPECT_TRUE(HasOverlay(host_testing::FindListItem(list(), u"Headset")));
    EXPECT_EQ(Labels().size(), 2u);
    // The headset role has no port and no use-favourite setting in play here, so the Phone setting
    // must come through unchanged.
    EXPECT_EQ(SettingOf(u"UseFavoritePhone"), 1u) << "no setting of its own changed";
    EXPECT_EQ(UnknownDeviceBoxes(), 0u);
}

TEST_F(PeerviewCopyData, AWizardsNewPrinterFavouriteKeepsTheSettingsTheLibraryStored) {
    StoreDevice(kAddressA, u"Printer", {.device_class = 4});
    StoreDevice(kAddressB, u"Old printer", {.device_class = 4, .default_dev = FAVORITE_PRINTER});
    SetSetting(u"UseFavoritePhone", 1);
    Start();
    InOtherProcess([] {
        // This library call moves the favourite and stores UseFavoritePrinter from the other
        // process. The window has its own settings in memory, so the message that follows must
        // make it take over the new value.
        SetFavoriteDevice(FAVORITE_PRINTER, kAddressA);
        FavoriteChangedData change = FavoriteChange(kAddressA, kAddressB);
        COPYDATASTRUCT copy{PEERVIEW_CD_FAVORITE, sizeof(change), &change};
        // The message is sent directly, since this code already runs in the other process. The
        // record may live on the stack because the send returns only after the window has handled
        // it.
        EXPECT_EQ(SendBtDevicesFolderMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 0);
    });
    EXPECT_EQ(SettingOf(u"UseFavoritePrinter"), 1u);
    EXPECT_EQ(SettingOf(u"UseFavoritePhone"), 1u);
    EXPECT_EQ(UnknownDeviceBoxes(), 0u);
    // The settings the window saves next carry the library's values.
    ASSERT_TRUE(Select(1));
    EXPECT_EQ(SettingOf(u"UseFavoritePrinter"), 1u);
}

TEST_F(PeerviewCopyData, AFavouriteThatIsNotListedIsAddedFromItsRecord) {
    StoreDevice(kAddressA, u"Listed");
    Start();
    InOtherProcess([] { StoreDevice(kAddressB, u"Newcomer", {.default_dev = FAVORITE_HEADSET}); });
    // The previous address is left empty, which must not count as a malformed record.
    FavoriteChangedData change = FavoriteChange(kAddressB);
    SendCopyData(PEERVIEW_CD_FAVORITE, &change, sizeof(change));
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Listed", u"Newcomer"}));
}

TEST_F(PeerviewCopyData, AddListsADeviceWithARecordAndRefusesOneWithout) {
    StoreDevice(kAddressA, u"Listed");
    Start();
    InOtherProcess([] { StoreDevice(kAddressB, u"Added by a wizard"); });
    SendAddressCode(PEERVIEW_CD_ADD, kAddressB);
    // The newcomer takes its place before "Listed" although it was stored and added later.
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Added by a wizard", u"Listed"}));
    EXPECT_EQ(UnknownDeviceBoxes(), 0u);

    // No record was ever stored for C, so the address is well formed and still refused.
    SendAddressCode(PEERVIEW_CD_ADD, kAddressC);
    EXPECT_EQ(UnknownDeviceBoxes(), 1u);
    EXPECT_EQ(Labels().size(), 2u);
}

TEST_F(PeerviewCopyData, RefreshReadsAListedDeviceAgain) {
    StoreDevice(kAddressA, u"Before");
    Start();
    InOtherProcess([] { StoreDevice(kAddressA, u"After", {.paired = 1}); });
    SendAddressCode(PEERVIEW_CD_REFRESH, kAddressA);
    // The details view is needed because the pairing state is read from a column: the third one
    // turns to "Yes" only if the whole record was read again, not just the name.
    Command(IDM_VIEW_DETAILS);
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::u16string>>{{u"After", u"Device", u"Yes"}}));
}

TEST_F(PeerviewCopyData, RefreshOfADeviceThatIsNotListedShowsTheMessageAndChangesNothing) {
    StoreDevice(kAddressA, u"Listed");
    Start();
    // B has a record, so Add would accept it. Refresh looks only among the listed devices and must
    // not add it.
    InOtherProcess([] { StoreDevice(kAddressB, u"Unlisted"); });
    SendAddressCode(PEERVIEW_CD_REFRESH, kAddressB);
    EXPECT_EQ(UnknownDeviceBoxes(), 1u);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Listed"}));
}

TEST_F(PeerviewCopyData, TheAddressComparisonKeepsToTheCaseOfTheText) {
    StoreDevice(u"00.0a.0b.0c.0d.0e", u"Lower");
    Start();
    // This differs from the stored address only in the case of its letters, and that is enough for
    // the listed device not to be found.
    SendAddressCode(PEERVIEW_CD_REFRESH, u"00.0A.0B.0C.0D.0E");
    EXPECT_EQ(UnknownDeviceBoxes(), 1u);
}

// Payloads no sender of the system sends: cut short, unterminated, or
// naming something other than a device key.
TEST_F(PeerviewCopyData, MalformedPayloadsAreRefusedAsUnknownDevices) {
    StoreDevice(kAddressA, u"Listed");
    Start();
    // The expected total so far. It is raised before each comparison, so every malformed payload
    // must cause exactly one more box: eight by the end.
    size_t boxes = 0;

    FavoriteChangedData change = FavoriteChange(kAddressB);
    SendCopyData(PEERVIEW_CD_FAVORITE, &change, 40);  // half a record
    EXPECT_EQ(UnknownDeviceBoxes(), ++boxes);

    // These are 16 bytes without a zero among them, so a reader that looked for the terminator
    // would run past the payload.
    WCHAR unterminated[8];
    for (WCHAR& c : unterminated) c = u'0';
    SendCopyData(PEERVIEW_CD_ADD, unterminated, sizeof(unterminated));
    EXPECT_EQ(UnknownDeviceBoxes(), ++boxes);

    // The texts are terminated properly and fail by shape: a path, the right length of 17
    // characters but with a backslash at the end, nothing at all, one pair too many, and letters
    // that are not hex digits.
    for (const char16_t* text :
         {u"..\\Devices", u"00.11.22.33.44.5\\", u"", u"00.11.22.33.44.55.66", u"zz.11.22.33.44.55"}) {
        SendAddressCode(PEERVIEW_CD_ADD, text);
        EXPECT_EQ(UnknownDeviceBoxes(), ++boxes);
    }
    SendCopyData(PEERVIEW_CD_REFRESH, nullptr, 0);
    EXPECT_EQ(UnknownDeviceBoxes(), ++boxes);
    // The payload is a well-formed address of 18 wide characters, so only the unknown code can be
    // the reason that nothing happens. No box may appear either.
    EXPECT_EQ(SendCopyData(7, kAddressA, 36), 0) << "other codes are answered 0";
    EXPECT_EQ(UnknownDeviceBoxes(), boxes);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Listed"}));
    // A refused address must also leave no key behind, since it would otherwise become part of a
    // registry path.
    EXPECT_EQ(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE,
                                              u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices\\zz.11.22.33.44.55"),
              false);
}

TEST_F(PeerviewMessages, AnotherProgramsRefreshReadsTheSelectedDeviceAgain) {
    StoreDevice(kAddressA, u"a");
    StoreDevice(kAddressB, u"b");
    Start();
    // The refresh message carries no address, so the selection is what tells the window which
    // record to read. It must still be on the same item afterwards.
    ASSERT_TRUE(Select(1));
    InOtherProcess([] {
        StoreDevice(kAddressB, u"b renamed");
        EXPECT_EQ(SendBtDevicesFolderMessage(WM_PEERVIEW_REFRESH, 0, 0), 0);
    });
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"a", u"b renamed"}));
    EXPECT_EQ(Selected(), 1);
}

TEST_F(PeerviewMessages, ThePrivateMessagesFromAnotherProgramAreAnsweredZero) {
    StoreDevice(kAddressA, u"a");
    Start();
    InOtherProcess([] {
        EXPECT_EQ(SendBtDevicesFolderMessage(WM_PEERVIEW_HEADSET_AUDIO, 1, 0), 0);
        EXPECT_EQ(SendBtDevicesFolderMessage(WM_PEERVIEW_HEADSET_AUDIO, 0, 0), 0);
        // WM_PEERVIEW_NEWDEVICES runs the wizard until the user ends it (PeerviewWizard).
        EXPECT_EQ(SendBtDevicesFolderMessage(WM_PEERVIEW_REFRESH, 0, 0), 0);
    });
    // The audio announcement was withdrawn again and the refreshed record is unchanged, so the
    // list must look as before and no box may have been shown.
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"a"}));
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(PeerviewMessages, PairSendsTheSelectedAddressToTheDeviceManager) {
    auto nodeward = host_testing::StandInWindow::DeviceManager();
    StoreDevice(kAddressC, u"Phone");
    Start();
    Command(IDM_PAIR);
    ASSERT_TRUE(nodeward->WaitFor(WM_COPYDATA));
    auto received = nodeward->ReceivedOf(WM_COPYDATA);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].copyDataCode, static_cast<ULONG_PTR>(NODEWARD_CD_PAIR));
    EXPECT_EQ(received[0].wParam, 0u);
    ASSERT_EQ(received[0].payload.size(), 44u);
    // The expected payload is zero-filled and compared byte by byte, so the 8 bytes behind the 36
    // of the address must be sent as zeros, not as leftover memory.
    std::vector<BYTE> expected(44, 0);
    memcpy(expected.data(), kAddressC, 36);  // 17 characters and the terminator
    EXPECT_EQ(received[0].payload, expected);
}

TEST_F(PeerviewMessages, APairedDeviceIsPairedAgainOnlyWhenTheUserSaysYes) {
    auto nodeward = host_testing::StandInWindow::DeviceManager();
    StoreDevice(kAddressA, u"Paired phone", {.paired = 1});
    Start();
    // The answer is queued first, because the command returns only after the question has been
    // answered.
    boxes_.Answer(IDNO);
    Command(IDM_PAIR);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, u"Paired phone is already paired. Pair it again?");
    EXPECT_EQ(boxes_.boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    // One more round trip through the window comes before the check that nothing was sent, since
    // an absence cannot be waited for.
    Send(WM_NULL);
    EXPECT_TRUE(nodeward->ReceivedOf(WM_COPYDATA).empty());

    // The same command with the other answer shows that the silence above came from the No, not
    // from a missing receiver.
    boxes_.Answer(IDYES);
    Command(IDM_PAIR);
    EXPECT_TRUE(nodeward->WaitFor(WM_COPYDATA));
}

TEST_F(PeerviewMessages, TheDeviceManagerCommandPostsTheRequestWithTheWindow) {
    auto nodeward = host_testing::StandInWindow::DeviceManager();
    Start();
    Command(IDM_DEVICE_MANAGER);
    ASSERT_TRUE(nodeward->WaitFor(WM_NODEWARD_REQUEST));
    auto received = nodeward->ReceivedOf(WM_NODEWARD_REQUEST);
    EXPECT_EQ(received[0].wParam, 0u);
    // The request names this window in lParam, so the device manager knows who asked.
    EXPECT_EQ(received[0].lParam, reinterpret_cast<LPARAM>(window()));
}

TEST_F(PeerviewMessages, ACloseFromTheInstallerEndsTheProgram) {
    Start();
    InOtherProcess([&] { PostMessageW(FindWindowW(u"ListviewWClass", u"Bluetooth Devices"), WM_CLOSE, 0, 0); });
    // WaitForExit is used and not Close, which would post a second WM_CLOSE.
    EXPECT_EQ(WaitForExit(), 0u);
}

}  // namespace
}  // namespace peerview_test
