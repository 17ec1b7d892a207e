// One received card at a time: how each property lands on the contact, the
// preferred-value chains, the log and what a failing store does.
#include <host_testing/contacts.h>

#include "contact_import.h"
#include "conversion_test_support.h"

namespace conversion_test {
namespace {

// Single cards go through the same file import as whole files do, and the resulting contact is
// compared property by property. Most of the rules sit in the table kCards: Lines() builds a
// card's text, ImportCard() wraps and imports it, and one parameterised test checks each row on
// its own fresh device. The tests after the table cover what a row cannot express: the exact order
// of the log, a store that fails at different stages, and an import with no feedback set.
class CatchboxImport : public ConversionTest {
protected:
    // The card's lines (CR LF each) inside BEGIN/END, imported from a file.
    int ImportCard(const std::string& lines) {
        // `lines` must be empty or end in CR LF, otherwise END:VCARD would become part of the last
        // property and the card would never be closed. Lines() takes care of that.
        WriteDeviceFile(TEXT("\\card.vcf"), "BEGIN:VCARD\r\nVERSION:2.1\r\n" + lines + "END:VCARD\r\n");
        return ConvertVcfFileToContact(TEXT("\\card.vcf"));
    }
};

// A card's lines and the contact they give; no texts: no contact is added.
// `log`: a line the import's log must hold.
struct CardCase {
    // Used as the test's name as well, so it has to be unique in the table and made of letters,
    // digits and underscores only.
    const char* name;
    std::string lines;
    // Compared whole: a text that lands in a second place by mistake fails the row.
    ContactView contact;
    // When null, the log is not looked at.
    const char16_t* log = nullptr;
};

// Ends every line with CR LF, the last one included, so the result can be put straight in front of
// END:VCARD.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines) out += std::string(line) + "\r\n";
    return out;
}

const char16_t kNoValues[] = u"Card holds no values: no contact added...";

// Order matters within a card. With e-mails a, b, c stored, a preferred d takes slot 1, a moves to
// 2, b to 3, and c is lost; a plain d would be dropped. Shifting ends at the first empty slot. For
// telephones CELL wins over HOME on either side of it, but for addresses the later of HOME and
// WORK decides. An address whose place is taken goes whole into the other address, never mixed
// into the fields already filled; if that is taken too, it is only logged.
const CardCase kCards[] = {
    // Telephone numbers.
    {"HomeNumbersFillTheSecondSlot",
     Lines({"N:Doe;John", "TEL;HOME;VOICE:1", "TEL;HOME:2"}),
     {{"LastName", u"Doe"}, {"FirstName", u"John"}, {"HomeTelephoneNumber", u"1"}, {"Home2TelephoneNumber", u"2"}}},
    {"AThirdHomeNumberReplacesTheSecond",
     Lines({"TEL;HOME:1", "TEL;HOME:2", "TEL;HOME:3"}),
     {{"HomeTelephoneNumber", u"1"}, {"Home2TelephoneNumber", u"3"}}},
    {"CellDecidesBeforeHome", Lines({"TEL;CELL;HOME:5"}), {{"MobileTelephoneNumber", u"5"}}},
    {"CellDecidesAfterHome", Lines({"TEL;HOME;CELL:5"}), {{"MobileTelephoneNumber", u"5"}}},
    {"CarAndPager",
     Lines({"TEL;CAR:1", "TEL;PAGER;HOME:2", "TEL;FAX;CAR:3"}),
     {{"CarTelephoneNumber", u"3"}, {"PagerNumber", u"2"}}},
    {"ABareTelIsBusiness",
     Lines({"TEL:5", "TEL;VOICE:6", "TEL;WORK:7"}),
     {{"BusinessTelephoneNumber", u"5"}, {"Business2TelephoneNumber", u"7"}}},
    {"Faxes",
     Lines({"TEL;FAX:1", "TEL;HOME;FAX:2", "TEL;PREF;WORK;FAX:3"}),
     {{"BusinessFaxNumber", u"3"}, {"HomeFaxNumber", u"2"}}},
    {"APreferredHomeNumberMovesTheOldOneOn",
     Lines({"TEL;HOME:1", "TEL;HOME:2", "TEL;PREF;HOME:3"}),
     {{"HomeTelephoneNumber", u"3"}, {"Home2TelephoneNumber", u"1"}}},
    {"APreferredBusinessNumberIntoAnEmptySlot",
     Lines({"TEL;PREF:1", "TEL;WORK;PREF:2"}),
     {{"BusinessTelephoneNumber", u"2"}, {"Business2TelephoneNumber", u"1"}}},
    // Parameters written TYPE=X count as X, in any case of TYPE.
    {"TypeHomeIsHome", Lines({"TEL;TYPE=HOME:6"}), {{"HomeTelephoneNumber", u"6"}}},
    {"TypeInLowerCase",
     Lines({"TEL;type=home:6", "TEL;Type=Cell:7"}),
     {{"HomeTelephoneNumber", u"6"}, {"MobileTelephoneNumber", u"7"}}},
    {"TypeCellDecidesInItsPlace",
     Lines({"TEL;TYPE=HOME;TYPE=CELL:1", "TEL;TYPE=PAGER;CAR:2", "TEL;TYPE=CAR:3"}),
     {{"MobileTelephoneNumber", u"1"}, {"PagerNumber", u"2"}, {"CarTelephoneNumber", u"3"}}},
    {"TypeFaxAndTypePref",
     Lines({"TEL;TYPE=HOME;TYPE=FAX:1", "TEL;TYPE=WORK:2", "TEL;TYPE=PREF;TYPE=WORK:3"}),
     {{"HomeFaxNumber", u"1"}, {"BusinessTelephoneNumber", u"3"}, {"Business2TelephoneNumber", u"2"}}},
    {"TypeOfAnotherWordIsBusiness",
     Lines({"TEL;TYPE=X-OTHER:5", "TEL;TYPE:6"}),
     {{"BusinessTelephoneNumber", u"5"}, {"Business2TelephoneNumber", u"6"}}},
    {"TypePrefEmailGoesFirst",
     Lines({"EMAIL:a", "EMAIL;TYPE=INTERNET;TYPE=PREF:b"}),
     {{"Email1Address", u"b"}, {"Email2Address", u"a"}}},
    {"TypeWorkAddress",
     Lines({"ADR;TYPE=WORK:;Suite 5;1 Main St;Town;;;"}),
     {{"OfficeLocation", u"Suite 5"}, {"BusinessAddressStreet", u"1 Main St"}, {"BusinessAddressCity", u"Town"}}},
    {"TypeHomeAfterWork", Lines({"ADR;WORK;TYPE=HOME:;;1 Main St;;;;"}), {{"HomeAddressStreet", u"1 Main St"}}},
    // E-mail.
    {"APreferredAddressGoesFirst",
     Lines({"EMAIL:a", "EMAIL:b", "EMAIL;PREF:c"}),
     {{"Email1Address", u"c"}, {"Email2Address", u"a"}, {"Email3Address", u"b"}}},
    {"AFourthAddressIsDropped",
     Lines({"EMAIL:a", "EMAIL;INTERNET:b", "EMAIL:c", "EMAIL:d"}),
     {{"Email1Address", u"a"}, {"Email2Address", u"b"}, {"Email3Address", u"c"}}},
    {"APreferredFourthPushesTheThirdOut",
     Lines({"EMAIL:a", "EMAIL:b", "EMAIL:c", "EMAIL;PREF;INTERNET:d"}),
     {{"Email1Address", u"d"}, {"Email2Address", u"a"}, {"Email3Address", u"b"}}},
    {"TheChainStopsAtAnEmptySlot",
     Lines({"EMAIL:a", "EMAIL;PREF:b", "EMAIL;PREF:c"}),
     {{"Email1Address", u"c"}, {"Email2Address", u"b"}, {"Email3Address", u"a"}}},
    {"EmailWithoutText", Lines({"EMAIL:", "EMAIL:a"}), {{"Email1Address", u"a"}}},
    // Addresses.
    {"AnAddressWithWorkAfterHomeIsBusiness",
     Lines({"ADR;HOME;WORK:Box 9;Suite 5;1 Main St;Town;ST;12345;Land"}),
     {{"OfficeLocation", u"Suite 5"},
      {"BusinessAddressStreet", u"1 Main St"},
      {"BusinessAddressCity", u"Town"},
      {"BusinessAddressState", u"ST"},
      {"BusinessAddressPostalCode", u"12345"},
      {"BusinessAddressCountry", u"Land"}}},
    {"AnAddressWithHomeAfterWorkIsHomeWithoutOffice",
     Lines({"ADR;WORK;HOME:Box 9;Suite 5;1 Main St;Town;ST;12345;Land"}),
     {{"HomeAddressStreet", u"1 Main St"},
      {"HomeAddressCity", u"Town"},
      {"HomeAddressState", u"ST"},
      {"HomeAddressPostalCode", u"12345"},
      {"HomeAddressCountry", u"Land"}}},
    {"AnAddressWithoutAKindIsOther",
     Lines({"ADR;POSTAL:;Suite 5;2 Side St;City;;999;"}),
     {{"OtherAddressStreet", u"2 Side St"}, {"OtherAddressCity", u"City"}, {"OtherAddressPostalCode", u"999"}}},
    {"AThirdAddressOfATakenKindGoesWholeIntoOther",
     Lines(
         {"ADR;HOME:;;1 Home Rd;Homeville;;;", "ADR;WORK:;;2 Work Ave;Worktown;;;", "ADR;HOME;WORK:;;Both St;Twin;;;"}),
     {{"HomeAddressStreet", u"1 Home Rd"},
      {"HomeAddressCity", u"Homeville"},
      {"BusinessAddressStreet", u"2 Work Ave"},
      {"BusinessAddressCity", u"Worktown"},
      {"OtherAddressStreet", u"Both St"},
      {"OtherAddressCity", u"Twin"}}},
    {"ASecondHomeAddressGoesIntoOtherNotIntoTheHomeFields",
     Lines({"ADR;HOME:;;1 Home Rd;;;;Land", "ADR;HOME:;;;Second City;;;"}),
     {{"HomeAddressStreet", u"1 Home Rd"}, {"HomeAddressCountry", u"Land"}, {"OtherAddressCity", u"Second City"}}},
    {"AnAddressWithoutAFreePlaceIsLogged",
     Lines(
         {"ADR:;;1 Other St;;;;", "ADR;HOME:;;2 Home St;;;;", "ADR;HOME:;;3 Home St;Town;;;", "ADR:;;4 Other St;;;;"}),
     {{"OtherAddressStreet", u"1 Other St"}, {"HomeAddressStreet", u"2 Home St"}},
     u"Address not added, its place is taken: 3 Home St, Town"},
    {"ABusinessAddressInOtherLeavesItsOfficeOut",
     Lines({"ADR;WORK:;;1 Work St;;;;", "ADR;WORK:;Room 7;2 Work St;;;;"}),
     {{"BusinessAddressStreet", u"1 Work St"}, {"OtherAddressStreet", u"2 Work St"}},
     u"Office location not added: the other address has no place for it"},
    {"AnOfficeAloneTakesTheBusinessAddress",
     Lines({"ADR;WORK:;Room 7;;;;;", "ADR;WORK:;;1 Work St;;;;"}),
     {{"OfficeLocation", u"Room 7"}, {"OtherAddressStreet", u"1 Work St"}}},
    {"AnAddressWithoutTextsTakesNoPlace",
     Lines({"ADR;HOME:;;;;;;", "ADR;HOME:Box 1;Flat 2;;;;;", "ADR;HOME:;;1 Home St;;;;"}),
     {{"HomeAddressStreet", u"1 Home St"}}},
    // Names, organisation and the plain texts.
    {"EveryNamePart",
     Lines({"N:Smith;Anna;Marie;Dr.;PhD", "FN:Dr. Anna Smith"}),
     {{"LastName", u"Smith"},
      {"FirstName", u"Anna"},
      {"MiddleName", u"Marie"},
      {"Title", u"Dr."},
      {"Suffix", u"PhD"},
      {"FileAs", u"Dr. Anna Smith"}}},
    {"OrganisationJobWebPageAndNote",
     Lines({"ORG:Acme;Sales;East;Unit 2", "TITLE:Boss", "URL:http://acme.example/", "NOTE:likes tea"}),
     {{"CompanyName", u"Acme"},
      {"Department", u"Sales"},
      {"JobTitle", u"Boss"},
      {"WebPage", u"http://acme.example/"},
      {"Body", u"likes tea"}}},
    {"AQuotedPrintableNoteKeepsItsLineBreak",
     Lines({"NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo"}),
     {{"Body", u"one\r\ntwo"}}},
    // Birthdays, in the basic and the extended ISO 8601 form.
    {"BirthdayBasic", Lines({"N:B", "BDAY:19700315"}), {{"LastName", u"B"}, {"Birthday", u"25642"}}},
    {"BirthdayBasicWithATime", Lines({"N:B", "BDAY:20000229T101500"}), {{"LastName", u"B"}, {"Birthday", u"36585"}}},
    {"BirthdayExtended", Lines({"N:B", "BDAY:1970-03-15"}), {{"LastName", u"B"}, {"Birthday", u"25642"}}},
    {"BirthdayExtendedWithATime",
     Lines({"N:B", "BDAY:2000-02-29T10:15:00Z"}),
     {{"LastName", u"B"}, {"Birthday", u"36585"}}},
    {"BirthdayOfADayThatDoesNotExist", Lines({"N:B", "BDAY:19700230", "BDAY:1970-02-30"}), {{"LastName", u"B"}}},
    {"BirthdayBeforeYear100", Lines({"N:B", "BDAY:00991231", "BDAY:0099-12-31"}), {{"LastName", u"B"}}},
    {"BirthdayInOtherForms",
     Lines({"N:B", "BDAY:1970031", "BDAY:1970-3-15", "BDAY:1970/03/15", "BDAY:1970-0315", "BDAY:15.03.1970"}),
     {{"LastName", u"B"}}},
    // Cards that give a contact nothing add none.
    {"AllValuesEmpty",
     Lines({"N:;;;;", "FN:", "TEL;HOME:", "TEL;CELL:", "EMAIL:", "ADR;HOME:;;;;;;", "ORG:;"}),
     {},
     kNoValues},
    {"OnlyPropertiesTheContactHasNoPlaceFor",
     Lines({"X-FOO:bar", "LABEL:label", "GEO:1;2", "ROLE:x", "BDAY:someday"}),
     {},
     kNoValues},
};

// GoogleTest finds this through the type's namespace and prints the row's name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

// GetParam() comes from the second base. SetUp() runs anew for each row, so a row can count on an
// empty store and needs no `skip`.
class CatchboxImportCard : public CatchboxImport, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CatchboxImportCard, LandsWhereTheTableSays) {
    const CardCase& c = GetParam();
    // A card that adds no contact counts as success too, so this holds for each row, including
    // those with an empty `contact`.
    EXPECT_EQ(ImportCard(c.lines), 1);
    std::vector<ContactView> contacts = ContactsByPocketOutlook(app_.get());
    std::vector<ContactView> records = ContactsByDatabase();
    // An empty map stands for "no contact at all", not for a contact without texts, so both views
    // must be empty.
    if (c.contact.empty()) {
        EXPECT_TRUE(contacts.empty());
        EXPECT_TRUE(records.empty());
    } else {
        // Exactly one contact for one card; the assertions also guard the [0] accesses below.
        ASSERT_EQ(contacts.size(), 1u);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(contacts[0], c.contact);
        // The database view has only the names part, so both sides are reduced to it. The other
        // properties are checked through Pocket Outlook alone.
        EXPECT_EQ(NamesOf(records[0]), NamesOf(c.contact));
    }
    if (c.log != nullptr) {
        // The text is compared in full, so a row has to give the complete log line, including
        // values such as "3 Home St, Town".
        EXPECT_NE(std::find(reports().begin(), reports().end(), c.log), reports().end());
    }
    // Values that are dropped or find no free place are no reason for a message box; at most they
    // show in the log.
    EXPECT_TRUE(alerts().empty());
}

// The generator replaces GoogleTest's running index with the row's name, so a test can be picked
// by name, for example with a filter ending in /CarAndPager.
INSTANTIATE_TEST_SUITE_P(Table, CatchboxImportCard, ::testing::ValuesIn(kCards),
                         [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.name); });

TEST_F(CatchboxImport, LogNamesEachStepAndEachPropertyTaken) {
    // X-FOO is here to show that a property the contact has no place for leaves no "Processing"
    // line.
    EXPECT_EQ(ImportCard(Lines({"N:Doe;John", "X-FOO:1", "TEL;HOME:1", "FN:John Doe"})), 1);
    // The entire log is compared, so an added, missing or moved line fails. The "Processing" lines
    // follow the order of the card, with FN after TEL, and Save() comes once, after the last
    // property.
    EXPECT_EQ(reports(), (std::vector<std::u16string>{
                             u"Made it to ConvertVcfFileToContact()...",
                             u"Calling do_VCard()...",
                             u"Processing VCNameProp...",
                             u"Processing VCTelephoneProp...",
                             u"Processing VCFullNameProp...",
                             u"Calling pContact->Save()",
                             u"do_VCard() returned success...",
                             u"Exiting ConvertVcfFileToContact()...",
                         }));
}

struct StoreFault {
    const char* what;
    // Each case sets a single member, so the import gets as far as that stage and fails there.
    host_testing::PimFaults faults;
    // The line that belongs to the stage that failed; the general failure line is checked
    // separately.
    const char16_t* log_line;
};

// The stages are in the order the import reaches them: creating the application, logging on,
// saving. Wherever it stops, the outcome for the user is the same: result 0, nothing stored, one
// alert.
TEST_F(CatchboxImport, AContactTheStoreRefusesIsNotAddedAndTheCallFails) {
    const StoreFault cases[] = {
        {"no Pocket Outlook", {.create = REGDB_E_CLASSNOTREG}, u"CoCreateInstance failed..."},
        {"logon refused", {.logon = E_FAIL}, u"polApp->Logon() failed..."},
        {"save refused", {.save = E_FAIL}, u"Save() failed."},
    };
    for (const StoreFault& c : cases) {
        SCOPED_TRACE(c.what);
        // Log and alerts are cleared for each case, because all three share the general failure
        // line and the alert.
        reports().clear();
        alerts().clear();
        {
            host_testing::ScopedContactFaults faults(c.faults);
            EXPECT_EQ(ImportCard(Lines({"N:Doe;John"})), 0);
        }
        // Both views are checked, so a refused save may not leave a bare record in the database
        // either.
        EXPECT_TRUE(ContactsByPocketOutlook(app_.get()).empty());
        EXPECT_TRUE(ContactsByDatabase().empty());
        EXPECT_NE(std::find(reports().begin(), reports().end(), c.log_line), reports().end());
        // Two lines are required: the stage's own, and the one reporting that the card as a whole
        // failed.
        EXPECT_NE(std::find(reports().begin(), reports().end(), u"do_VCard() returned failure..."), reports().end());
        // Exactly one alert with an empty argument, whichever stage failed.
        EXPECT_EQ(alerts(), (std::vector<Alert>{{IDS_CONTACT_NOT_ADDED, u""}}));
    }
}

TEST_F(CatchboxImport, WithoutFeedbackTheImportStillRuns) {
    // Null for both callbacks takes away the log and the message boxes, so the import must cope
    // with having neither.
    SetImportFeedback(nullptr, nullptr);
    EXPECT_EQ(ImportCard(Lines({"N:Doe;John"})), 1);
    // The second import takes the failing path, which would otherwise raise an alert. These faults
    // stay in place until the test ends.
    host_testing::ScopedContactFaults faults({.logon = E_FAIL});
    EXPECT_EQ(ImportCard(Lines({"N:Doe;Jane"})), 0);
    // Only John is stored. The read-back works despite the logon fault because app_ was logged on
    // before the fault was set.
    EXPECT_EQ(ContactsByPocketOutlook(app_.get()).size(), 1u);
}

}  // namespace
}  // namespace conversion_test
