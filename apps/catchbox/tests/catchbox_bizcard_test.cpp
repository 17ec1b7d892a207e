// The business card dialog of the running inbox server: the owner's
// contact preselected, the chosen contact's names stored and its card
// written as "\Windows\<names>.vcf", and what happens without contacts,
// without the database or Pocket Outlook, and with names no file may have.
#include <gtest/gtest.h>
#include <objbase.h>
#include <pimstore.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <host_testing/common_controls_driver.h>
#include <host_testing/contacts.h>
#include <host_testing/device.h>
#include <host_testing/dialog_driver.h>
#include <host_testing/quorl_script.h>
#include <host_testing/shell_driver.h>
#include <host_testing/window_driver.h>

#include "catchbox_test_support.h"
#include "conversion_test_support.h"

namespace catchbox_test {
namespace {

using conversion_test::ContactView;
// The two leading spaces belong to the caption: the window is looked up by its whole title.
constexpr WCHAR kTitle[] = u"  My Business Card";
constexpr int kList = 1065;

// The tests save contacts through Pocket Outlook in this process, and the program hosted here
// reads the same device. What the dialog did is then read back from the registry and the device's
// folders.
class CatchboxBizCard : public ::testing::Test {
protected:
    void SetUp() override {
        host_testing::ClearShellHistory();
        // The order counts: COM before the Outlook object, and the logon before a contact can be
        // saved.
        ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.void_out()),
                  S_OK);
        ASSERT_EQ(app->Logon(nullptr), S_OK);
    }
    void TearDown() override {
        // Null when SetUp failed before the object was made; TearDown runs even then.
        if (app) app->Logoff();
        // Released by hand, as the member itself would go after CoUninitialize, when COM is
        // already closed.
        app.reset();
        CoUninitialize();
    }
    // SaveContact hands back a reference that no test needs, so it is released at once.
    void Save(const ContactView& texts) { conversion_test::SaveContact(app.get(), texts)->Release(); }
    // Starts the program and opens the dialog from its menu.
    HWND OpenDialog() {
        // A program that already runs is used again, so a test can open the dialog several times.
        if (!catchbox.Running() && !catchbox.Start()) return nullptr;
        // Posted, so that the test goes on while the program works on the command.
        PostMessageW(catchbox.window(), WM_COMMAND, 40005, 0);  // Tools > Assign Business Card
        HWND dialog = nullptr;
        // Existing is not enough: the wait goes on until the dialog is visible too. If no window
        // turns up, null is returned and the caller's assertion fails.
        host_testing::WaitUntil([&] {
            dialog = FindWindowW(nullptr, kTitle);
            return dialog != nullptr && IsWindowVisible(dialog);
        });
        return dialog;
    }
    std::filesystem::path DevicePath(const std::string& path) const { return device.path() / "fs" / path; }
    // A missing file reads as an empty text, so a search in it fails with a clear message.
    std::string DeviceText(const std::string& path) const {
        std::ifstream in(DevicePath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Looks into subfolders as well, so a card written to the wrong depth is counted. A missing
    // folder counts as no cards; the iterator would throw on it.
    static size_t CardsInWindows(const std::filesystem::path& windows) {
        size_t cards = 0;
        if (!std::filesystem::exists(windows)) return 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(windows))
            cards += entry.path().extension() == ".vcf" ? 1 : 0;
        return cards;
    }
    bool Ends(HWND dialog) {
        return host_testing::WaitUntil([&] { return !IsWindow(dialog); });
    }

    // The device folder is made first and goes last, after the program that uses it.
    host_testing::TempDeviceRoot device;
    host_testing::MessageBoxScript boxes;
    host_testing::QuorlScript quorl;
    conversion_test::Ref<IPOutlookApp> app;
    CatchboxRun catchbox;
};

TEST_F(CatchboxBizCard, TheOwnersContactIsChosenAndDoneWritesItsCard) {
    // Twelve others, Person A to Person L, come before the owner. John is the thirteenth, index
    // 12, so a dialog that simply took the first entry would fail here.
    for (int i = 0; i < 12; ++i) Save({{"FirstName", u"Person"}, {"LastName", std::u16string(1, u'A' + i)}});
    Save({{"FirstName", u"John"}, {"LastName", u"Doe"}, {"MobileTelephoneNumber", u"+1 555 0101"}});
    // The stored names are what marks a contact as the owner's; the title plays no part in the
    // contact saved above.
    ASSERT_TRUE(WriteString(kObexKey, u"FirstName", u"John"));
    ASSERT_TRUE(WriteString(kObexKey, u"LastName", u"Doe"));
    ASSERT_TRUE(WriteString(kObexKey, u"Title", u"Dr."));
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND list = host_testing::FindControl(dialog, kList);
    ASSERT_EQ(host_testing::ListLabels(list).size(), 13u);
    // The list follows the order of saving: by name, "Doe, John" would stand before "L, Person".
    EXPECT_EQ(host_testing::SelectedListItems(list), std::vector<int>{12});
    EXPECT_EQ(host_testing::ListLabels(list)[12], u"Doe, John");

    // The caption's OK is the Done of this dialog.
    ASSERT_TRUE(host_testing::PressCaptionOk(dialog));
    ASSERT_TRUE(Ends(dialog));
    EXPECT_EQ(ReadString(kObexKey, u"FirstName"), u"John");
    EXPECT_EQ(ReadString(kObexKey, u"MiddleName"), u"");
    EXPECT_EQ(ReadString(kObexKey, u"LastName"), u"Doe");
    EXPECT_EQ(ReadString(kObexKey, u"Title"), u"Dr.");  // carried over as read
    // The file name puts the first name first and has a single space where the middle name is
    // missing; the card's N line below starts with the last name.
    const std::string card = DeviceText("Windows/John Doe.vcf");
    EXPECT_NE(card.find("N:Doe;John"), std::string::npos) << card;
    EXPECT_NE(card.find("+1 555 0101"), std::string::npos) << card;
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CatchboxBizCard, ChoosingAnotherContactStoresItsNames) {
    Save({{"FirstName", u"Ada"}, {"MiddleName", u"King"}, {"LastName", u"Lovelace"}});
    Save({{"FirstName", u"Grace"}, {"LastName", u"Hopper"}});
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND list = host_testing::FindControl(dialog, kList);
    EXPECT_EQ(host_testing::SelectedListItems(list), std::vector<int>{0});  // no owner yet: the first
    // Found by its label, last name first, and not by a position.
    ASSERT_TRUE(host_testing::SelectListItem(list, host_testing::FindListItem(list, u"Hopper, Grace")));
    ASSERT_TRUE(host_testing::PressCaptionOk(dialog));
    ASSERT_TRUE(Ends(dialog));
    EXPECT_EQ(ReadString(kObexKey, u"FirstName"), u"Grace");
    EXPECT_EQ(ReadString(kObexKey, u"LastName"), u"Hopper");
    // This contact was not the preselected one, so the card shows that the new choice was used.
    EXPECT_TRUE(std::filesystem::exists(DevicePath("Windows/Grace Hopper.vcf")));
    // Opened again, the new owner is chosen.
    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    list = host_testing::FindControl(dialog, kList);
    EXPECT_EQ(host_testing::ListLabels(list)[host_testing::SelectedListItems(list).at(0)], u"Hopper, Grace");
    // The command is posted directly if the click cannot be made.
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(dialog, IDCANCEL)) ||
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0));
    ASSERT_TRUE(Ends(dialog));
}

TEST_F(CatchboxBizCard, NamesThatAreNoFileNameWriteNoCard) {
    // Each entry spoils the file name in its own way: nothing to build it from, a path that climbs
    // out of \Windows, a character no file name may hold, and a length beyond MAX_PATH. The last
    // has three names of 99 characters, 297 in all even before spaces, folder and extension,
    // against a limit of 260.
    const struct {
        const char* what;
        ContactView texts;
    } contacts[] = {
        {"no names", {{"CompanyName", u"Only a company"}}},
        {"a folder climb", {{"FirstName", u"..\\..\\My Documents\\x"}, {"LastName", u"Evil"}}},
        {"a colon", {{"FirstName", u"A:B"}}},
        {"too long for a path",
         {{"FirstName", std::u16string(99, u'f')},
          {"MiddleName", std::u16string(99, u'm')},
          {"LastName", std::u16string(99, u'l')}}},
    };
    // All are saved before the dialog opens, so the list's index i is contacts[i].
    for (const auto& k : contacts) Save(k.texts);
    for (size_t i = 0; i < std::size(contacts); ++i) {
        // Names the entry in a failure message, as the assertions are the same for all four.
        SCOPED_TRACE(contacts[i].what);
        HWND dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(host_testing::SelectListItem(host_testing::FindControl(dialog, kList), static_cast<int>(i)));
        ASSERT_TRUE(host_testing::PressCaptionOk(dialog));
        ASSERT_TRUE(Ends(dialog));
        // The names are stored even though no card can be written. The entry without a first name
        // must leave an empty value, which also shows that nothing is kept from an earlier choice.
        const auto first = contacts[i].texts.find("FirstName");
        EXPECT_EQ(ReadString(kObexKey, u"FirstName"), first != contacts[i].texts.end() ? first->second : u"");
    }
    EXPECT_EQ(CardsInWindows(DevicePath("Windows")), 0u);
    // The climbing name points into this folder, so a card that escaped would turn up here and not
    // under Windows.
    EXPECT_EQ(CardsInWindows(DevicePath("My Documents")), 0u);
}

TEST_F(CatchboxBizCard, ContactsStartsTheAddressBookAndChangesNothing) {
    Save({{"FirstName", u"Grace"}, {"LastName", u"Hopper"}});
    // Scripts the launch as successful, so no real address book is needed.
    host_testing::ScriptLaunch(u"Addrbook.exe", ERROR_SUCCESS);
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // The Contacts button ends the dialog as well, but without storing the selected contact.
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(dialog, 1006)));
    ASSERT_TRUE(Ends(dialog));
    const auto launches = host_testing::ShellHistory().launches;
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].file, u"\\Windows\\Addrbook.exe");
    EXPECT_EQ(launches[0].verb, u"open");
    // Grace was preselected, so an empty name shows that leaving this way is not a Done.
    EXPECT_EQ(ReadString(kObexKey, u"FirstName"), u"");
    EXPECT_EQ(CardsInWindows(DevicePath("Windows")), 0u);
}

TEST_F(CatchboxBizCard, AnEmptyContactsFolderIsSaidAndDoneWritesNothing) {
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // The message does not stop the dialog, which is open and still has to cope with Done on an
    // empty list.
    ASSERT_TRUE(boxes.WaitForBoxes(1));
    EXPECT_EQ(boxes.boxes()[0].text, u"There are no entries in your Contacts folder.");
    ASSERT_TRUE(host_testing::PressCaptionOk(dialog));
    ASSERT_TRUE(Ends(dialog));
    EXPECT_EQ(ReadString(kObexKey, u"FirstName"), u"");
    EXPECT_EQ(CardsInWindows(DevicePath("Windows")), 0u);
}

TEST_F(CatchboxBizCard, WithoutTheDatabaseTheListStaysEmpty) {
    Save({{"FirstName", u"Grace"}});
    // Set after the contact is saved, so the saving itself is not hit. The last value is the
    // database's error, and its number 2 appears in the message.
    host_testing::ScopedContactFaults faults({S_OK, S_OK, S_OK, ERROR_FILE_NOT_FOUND});
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(boxes.WaitForBoxes(1));
    EXPECT_EQ(boxes.boxes()[0].text, u"CeOpenDatabase failed to open database.(Error: 2).");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Norvane OBEX");
    // The contact exists, so the empty list comes from the database that could not be opened.
    EXPECT_TRUE(host_testing::ListLabels(host_testing::FindControl(dialog, kList)).empty());
}

TEST_F(CatchboxBizCard, WithoutPocketOutlookTheNamesAreStoredAndTheDialogStays) {
    Save({{"FirstName", u"Grace"}, {"LastName", u"Hopper"}});
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    {
        // The fault begins after the dialog has filled its list and ends with this block, so it
        // meets Done alone.
        host_testing::ScopedContactFaults faults({S_OK, E_FAIL, S_OK, 0});
        ASSERT_TRUE(host_testing::PressCaptionOk(dialog));
        // The names are stored although the card cannot be made: the missing Pocket Outlook does
        // not undo them.
        EXPECT_TRUE(host_testing::WaitUntil([] { return ReadString(kObexKey, u"FirstName") == u"Grace"; }));
        // Lets pending messages run first; a dialog about to end would otherwise still pass the
        // next check.
        host_testing::PumpUntilIdle();
        EXPECT_TRUE(IsWindow(dialog));
    }
    EXPECT_EQ(CardsInWindows(DevicePath("Windows")), 0u);
    // Closed, the dialog goes with everything it held.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Ends(dialog));
}

}  // namespace
}  // namespace catchbox_test
