// Contacts chosen on this handheld arrive on the other as the conversion's
// cards, byte for byte, over one OBEX connection; each card file is gone
// from "\Windows" once it has been sent; the pick and the progress.
#include <commctrl.h>

#include <algorithm>

#include <host_testing/dialog_driver.h>
#include <host_testing/text.h>

#include "contact_import.h"
#include "pitchbox_test_support.h"

namespace pitchbox_test {
namespace {

// Any failure to read the attributes counts as absent, and a folder of that name counts as
// present.
bool DeviceFileExists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

using PitchboxSend = PitchboxTest;

// The basic run: one contact, one card, no box. Send itself also checks that the command returned
// ERROR_SUCCESS.
TEST_F(PitchboxSend, OneContactArrivesAsItsCardAndLeavesNoFile) {
    StartFar();
    const DWORD ann = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}});
    quorl.Pick(kFarText);
    Send({ann});
    // The receiver is another process, so the add-in's return does not prove that the card is
    // stored there. Reading the inbox before this line appears could find no file.
    ASSERT_TRUE(far->WaitForLine("RECEIVED Ann_Lee.vcf")) << far->Output();
    EXPECT_EQ(Received("Ann_Lee.vcf"), CardOf(ann));
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Ann_Lee.vcf"));
    EXPECT_TRUE(boxes.boxes().empty());
    // The picker was asked for devices offering Object Push.
    ASSERT_EQ(quorl->Pickers().size(), 1u);
    EXPECT_EQ(quorl->Pickers()[0].devices.size(), 1u);
}

// One contact together with the file name its card must arrive under; the card's bytes are not
// listed, as CardOf works them out from the stored contact.
struct CardCase {
    const char* file;  // the name it arrives under
    ContactView contact;
};

// The first case shows how a name is built: first, middle and last name joined by "_", while the
// title "Dr." and the suffix "PhD" stay out of it. The arrival names must differ from each other,
// because the test compares the number of files in the inbox with the number of cases.
const CardCase kCards[] = {
    {"Anna_Marie_Smith.vcf",
     {{"FirstName", u"Anna"},
      {"MiddleName", u"Marie"},
      {"LastName", u"Smith"},
      {"Suffix", u"PhD"},
      {"Title", u"Dr."},
      {"Birthday", u"25583"},
      {"BusinessFaxNumber", u"555-0199"},
      {"CompanyName", u"Acme\tCorp"},
      {"Department", u"R&D"},
      {"Email1Address", u"anna@acme.example"},
      {"MobileTelephoneNumber", u"555-0300"},
      {"OfficeLocation", u"Building 7"},
      {"BusinessAddressStreet", u"1 Acme Way\r\nFloor 3"},
      {"BusinessAddressCity", u"Springfield"},
      {"BusinessAddressPostalCode", u"62701"},
      {"PagerNumber", u"555-0400"},
      {"BusinessTelephoneNumber", u"555-0100"},
      {"JobTitle", u"Chief Scientist"},
      {"HomeTelephoneNumber", u"555-0500"},
      {"CarTelephoneNumber", u"555-0600"},
      {"WebPage", u"http://acme.example/~anna"},
      {"HomeAddressStreet", u"2 Elm St"},
      {"HomeAddressCity", u"Shelbyville"},
      {"OtherAddressCity", u"Capital City"},
      {"Body", u"Met at the fair.\r\nLikes tea."}}},
    // Texts beyond code page 1252 travel in UTF-8; the file is named in them.
    {"\xCE\xA3\xCF\x89\xCE\xBA\xCF\x81\xCE\xAC\xCF\x84\xCE\xB7\xCF\x82_\xE7\x8E\x8B.vcf",
     {{"FirstName", u"\u03A3\u03C9\u03BA\u03C1\u03AC\u03C4\u03B7\u03C2"}, {"LastName", u"\u738B"}}},
    // Characters a file name cannot hold become "_".
    {"A_B_C_.vcf", {{"FirstName", u"A/B:C?"}}},
    {"x_y_z_w_v_u_.vcf", {{"FirstName", u"x*y\"z<w>v|u\\"}}},
    // No name at all.
    {"CardData.vcf", {{"CompanyName", u"Nameless Ltd"}}},
};

TEST_F(PitchboxSend, SeveralContactsGoOverOneConnectionByteForByte) {
    StartFar();
    std::vector<DWORD> oids;
    // Keeps the identifiers in the order of kCards, so that index i below means the same contact
    // in both lists.
    for (const CardCase& c : kCards) oids.push_back(Save(c.contact));
    quorl.Pick(kFarText);
    Send(oids);
    // The end of the transport is the last thing counted below, so once it is printed the other
    // counts are final.
    ASSERT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
    for (size_t i = 0; i < std::size(kCards); ++i) {
        SCOPED_TRACE(kCards[i].file);
        EXPECT_EQ(Received(kCards[i].file), CardOf(oids[i]));
    }
    EXPECT_EQ(ReceivedNames().size(), std::size(kCards));
    // One transport and one OBEX connection for all of them.
    EXPECT_EQ(FarCount("Server: Connect operation complete."), 1u);
    // Five cases must give five completed PUTs but a single CONNECT and DISCONNECT; a connection
    // per card would show five of each.
    EXPECT_EQ(FarCount("Server: Put operation complete."), std::size(kCards));
    EXPECT_EQ(FarCount("Server: Disconnect operation complete."), 1u);
    EXPECT_EQ(FarCount("Server: Transport Connection has been disconnected."), 1u);
    EXPECT_TRUE(boxes.boxes().empty());
    // Nothing left in \Windows.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(u"\\Windows\\*.vcf", &found);
    // The name is only put into the message when the check fails, which is when a file was found
    // and the structure has been filled in.
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << host_testing::Narrow(found.cFileName);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// A contact whose every text comes back the same from its card.
const ContactView kAnna = {{"FirstName", u"Anna"},
                           {"MiddleName", u"Marie"},
                           {"LastName", u"Smith"},
                           {"Birthday", u"25583"},
                           {"CompanyName", u"Acme Corp"},
                           {"Department", u"R&D"},
                           {"Email1Address", u"anna@acme.example"},
                           {"Email2Address", u"anna@home.example"},
                           {"Email3Address", u"a.smith@example.org"},
                           {"MobileTelephoneNumber", u"555-0300"},
                           {"BusinessAddressStreet", u"1 Acme Way"},
                           {"BusinessAddressCity", u"Springfield"},
                           {"JobTitle", u"Chief Scientist"},
                           {"HomeAddressCity", u"Sh\u00E9lbyville"},
                           {"HomeAddressPostalCode", u"62565"},
                           {"OtherAddressCity", u"Praha"},
                           {"OtherAddressPostalCode", u"110 00"},
                           {"OtherAddressCountry", u"\u010Cesko"},
                           {"Body", u"Met at the fair.\r\nLikes tea."},
                           {"FileAs", u"Anna Marie Smith"}};

// Takes a card the whole way round: stored contact, card, transfer, then import into this
// handheld's own store. The original is still there, so the store ends with two contacts, which
// must be equal in the fields the helper reads.
TEST_F(PitchboxSend, ArrivedCardImportsAsTheSameContact) {
    StartFar();
    const DWORD oid = Save(kAnna);
    quorl.Pick(kFarText);
    Send({oid});
    ASSERT_TRUE(far->WaitForLine("RECEIVED Anna_Marie_Smith.vcf")) << far->Output();
    // The inbox server's import takes the card that arrived.
    conversion_test::WriteDeviceFile(u"\\arrived.vcf", Received("Anna_Marie_Smith.vcf"));
    ASSERT_EQ(ConvertVcfFileToContact(u"\\arrived.vcf"), 1);
    const auto stored = conversion_test::ContactsByPocketOutlook(app.get());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1], stored[0]);
}

// The other handheld runs the inbox server: each card it receives becomes
// a contact there, the same through Pocket Outlook and the contacts
// database as the contact chosen here, and leaves its inbox.
TEST_F(PitchboxSend, ChosenContactsBecomeContactsOnTheOtherHandheld) {
    ASSERT_NO_FATAL_FAILURE(StartFarCatchbox());
    // A skip is not a fatal failure, so the assertion above lets it through; without this check
    // the test would go on with no receiver running.
    if (IsSkipped()) return;
    std::vector<DWORD> oids;
    oids.push_back(Save(kAnna));
    oids.push_back(Save({{"FirstName", u"\u03A3\u03C9\u03BA\u03C1\u03AC\u03C4\u03B7\u03C2"},
                         {"LastName", u"\u738B"},
                         {"HomeTelephoneNumber", u"+30 210 555 0100"},
                         {"FileAs", u"\u03A3\u03C9\u03BA\u03C1\u03AC\u03C4\u03B7\u03C2 \u738B"}}));
    // Both views are read before the send, as the reference for what the receiver prints. Each is
    // kept in its own order, since the loop below looks for every line by itself and never pairs
    // the two lists.
    const auto chosen = conversion_test::ContactsByPocketOutlook(app.get());
    const auto listed = conversion_test::ContactsByDatabase();
    ASSERT_EQ(chosen.size(), 2u);
    ASSERT_EQ(listed.size(), 2u);
    quorl.Pick(kFarText);
    Send(oids);
    ASSERT_TRUE(far->WaitForLine("DONE", std::chrono::seconds(60))) << far->Output();
    // The closing newline makes the match end where the line ends: without it "CLOSED 1" would
    // also be found in "CLOSED 12".
    EXPECT_EQ(FarCount("CLOSED 1\n"), 1u) << far->Output();
    for (size_t i = 0; i < chosen.size(); ++i) {
        EXPECT_EQ(FarCount("POOM " + conversion_test::ContactLine(chosen[i]) + "\n"), 1u) << far->Output();
        EXPECT_EQ(FarCount("DATABASE " + conversion_test::ContactLine(listed[i]) + "\n"), 1u) << far->Output();
    }
    // Each chosen contact was found once above; a total of two therefore rules out a further
    // contact that matches neither.
    EXPECT_EQ(FarCount("POOM "), 2u);
    EXPECT_EQ(FarCount("BOX "), 0u) << far->Output();
    EXPECT_TRUE(ReceivedNames().empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

// The 140-letter name is cut to 115 letters, which with ".vcf" makes an object name of 119
// characters. The bytes must still equal the conversion's output for the stored contact, so only
// the name may be shortened by the sending.
TEST_F(PitchboxSend, LongNameIsCutToAnObjectName) {
    StartFar();
    const std::u16string longName(140, u'n');
    const DWORD oid = Save({{"FirstName", longName}});
    quorl.Pick(kFarText);
    Send({oid});
    const std::string expected = std::string(115, 'n') + ".vcf";
    ASSERT_TRUE(far->WaitForLine("RECEIVED " + expected)) << far->Output();
    EXPECT_EQ(Received(expected), CardOf(oid));
}

TEST_F(PitchboxSend, ProgressAndReportsReachTheDialog) {
    StartFar();
    const DWORD oid = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}});
    quorl.Pick(kFarText);
    // The log has to exist before the send starts, because the dialog and its controls are created
    // and gone again by the time Send returns.
    host_testing::MessageLog log;
    Send({oid});
    ASSERT_TRUE(far->WaitForLine("RECEIVED Ann_Lee.vcf"));
    // The bar is the window that was given the range 0 to 100.
    HWND bar = nullptr;
    std::vector<WPARAM> positions;
    for (const auto& entry : log.entries()) {
        // The bar has to be recognised by its range message, as its window no longer exists when
        // the log is read. Positions are collected from that message on: a range of 0 to 100
        // followed by positions 40 and 100 gives {40, 100}, and the last one is what counts.
        if (entry.message == PBM_SETRANGE && entry.lParam == MAKELPARAM(0, 100)) bar = entry.hwnd;
        if (bar != nullptr && entry.hwnd == bar && entry.message == PBM_SETPOS) positions.push_back(entry.wParam);
    }
    ASSERT_NE(bar, nullptr);
    // The card animation showed its first frame, an icon.
    const auto& entries = log.entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.message == STM_SETIMAGE && entry.wParam == IMAGE_ICON && entry.lParam != 0;
    }));
    // Stops here when no position was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), WPARAM(100));
}

using PitchboxPick = PitchboxTest;

// Cancelling the picker is not an error: the command still returns ERROR_SUCCESS, which Send
// checks, and the user sees no box. The picker count shows that the run got as far as asking.
TEST_F(PitchboxPick, CancelledPickEndsQuietly) {
    StartFar();
    const DWORD oid = Save({{"FirstName", u"Ann"}});
    quorl.CancelPicker();
    Send({oid});
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(quorl->Pickers().size(), 1u);
    EXPECT_TRUE(ReceivedNames().empty());
}

// The receiver is on the air but offers no Object Push, so the picker's list is empty and the
// scripted pick has nothing to match. The run must then end as quietly as a cancelled one.
TEST_F(PitchboxPick, PeerWithoutObjectPushCannotBePicked) {
    StartFar(1);  // File Transfer only
    const DWORD oid = Save({{"FirstName", u"Ann"}});
    quorl.Pick(kFarText);
    Send({oid});
    ASSERT_EQ(quorl->Pickers().size(), 1u);
    EXPECT_TRUE(quorl->Pickers()[0].devices.empty());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(ReceivedNames().empty());
}

}  // namespace
}  // namespace pitchbox_test
