// One received card at a time: how each property lands on the contact, the
// preferred-value chains, the log and what a failing store does.
#include <host_testing/contacts.h>

#include "contact_import.h"
#include "conversion_test_support.h"

namespace conversion_test {
namespace {

class CatchboxImport : public ConversionTest {
protected:
    // The card's lines (CR LF each) inside BEGIN/END, imported from a file.
    int ImportCard(const std::string& lines) {
        WriteDeviceFile(TEXT("\\card.vcf"), "BEGIN:VCARD\r\nVERSION:2.1\r\n" + lines + "END:VCARD\r\n");
        return ConvertVcfFileToContact(TEXT("\\card.vcf"));
    }
};

struct CardCase {
    const char* what;
    std::string lines;
    ContactView contact;
};

std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines) out += std::string(line) + "\r\n";
    return out;
}

const CardCase kCards[] = {
    {"home numbers fill the second slot",
     Lines({"N:Doe;John", "TEL;HOME;VOICE:1", "TEL;HOME:2"}),
     {{"LastName", u"Doe"}, {"FirstName", u"John"}, {"HomeTelephoneNumber", u"1"}, {"Home2TelephoneNumber", u"2"}}},
    {"a third home number replaces the second",
     Lines({"TEL;HOME:1", "TEL;HOME:2", "TEL;HOME:3"}),
     {{"HomeTelephoneNumber", u"1"}, {"Home2TelephoneNumber", u"3"}}},
    {"CELL decides before HOME", Lines({"TEL;CELL;HOME:5"}), {{"MobileTelephoneNumber", u"5"}}},
    {"CELL decides after HOME", Lines({"TEL;HOME;CELL:5"}), {{"MobileTelephoneNumber", u"5"}}},
    {"CAR and PAGER",
     Lines({"TEL;CAR:1", "TEL;PAGER;HOME:2", "TEL;FAX;CAR:3"}),
     {{"CarTelephoneNumber", u"3"}, {"PagerNumber", u"2"}}},
    {"only bare parameter names count", Lines({"TEL;TYPE=HOME:5"}), {{"BusinessTelephoneNumber", u"5"}}},
    {"a bare TEL is business",
     Lines({"TEL:5", "TEL;VOICE:6", "TEL;WORK:7"}),
     {{"BusinessTelephoneNumber", u"5"}, {"Business2TelephoneNumber", u"7"}}},
    {"faxes",
     Lines({"TEL;FAX:1", "TEL;HOME;FAX:2", "TEL;PREF;WORK;FAX:3"}),
     {{"BusinessFaxNumber", u"3"}, {"HomeFaxNumber", u"2"}}},
    {"a preferred home number moves the old one on",
     Lines({"TEL;HOME:1", "TEL;HOME:2", "TEL;PREF;HOME:3"}),
     {{"HomeTelephoneNumber", u"3"}, {"Home2TelephoneNumber", u"1"}}},
    {"a preferred business number into an empty slot",
     Lines({"TEL;PREF:1", "TEL;WORK;PREF:2"}),
     {{"BusinessTelephoneNumber", u"2"}, {"Business2TelephoneNumber", u"1"}}},
    {"a number without text sets nothing", Lines({"TEL;HOME:", "TEL;CELL:"}), {}},
    {"e-mail: a preferred address goes first",
     Lines({"EMAIL:a", "EMAIL:b", "EMAIL;PREF:c"}),
     {{"Email1Address", u"c"}, {"Email2Address", u"a"}, {"Email3Address", u"b"}}},
    {"e-mail: a fourth address is dropped",
     Lines({"EMAIL:a", "EMAIL;INTERNET:b", "EMAIL:c", "EMAIL:d"}),
     {{"Email1Address", u"a"}, {"Email2Address", u"b"}, {"Email3Address", u"c"}}},
    {"e-mail: a preferred fourth pushes the third out",
     Lines({"EMAIL:a", "EMAIL:b", "EMAIL:c", "EMAIL;PREF;INTERNET:d"}),
     {{"Email1Address", u"d"}, {"Email2Address", u"a"}, {"Email3Address", u"b"}}},
    {"e-mail: the chain stops at an empty slot",
     Lines({"EMAIL:a", "EMAIL;PREF:b", "EMAIL;PREF:c"}),
     {{"Email1Address", u"c"}, {"Email2Address", u"b"}, {"Email3Address", u"a"}}},
    {"e-mail without text", Lines({"EMAIL:", "EMAIL:a"}), {{"Email1Address", u"a"}}},
    {"an address with WORK after HOME is business",
     Lines({"ADR;HOME;WORK:Box 9;Suite 5;1 Main St;Town;ST;12345;Land"}),
     {{"OfficeLocation", u"Suite 5"},
      {"BusinessAddressStreet", u"1 Main St"},
      {"BusinessAddressCity", u"Town"},
      {"BusinessAddressState", u"ST"},
      {"BusinessAddressPostalCode", u"12345"},
      {"BusinessAddressCountry", u"Land"}}},
    {"an address with HOME after WORK is home; no office",
     Lines({"ADR;WORK;HOME:Box 9;Suite 5;1 Main St;Town;ST;12345;Land"}),
     {{"HomeAddressStreet", u"1 Main St"},
      {"HomeAddressCity", u"Town"},
      {"HomeAddressState", u"ST"},
      {"HomeAddressPostalCode", u"12345"},
      {"HomeAddressCountry", u"Land"}}},
    {"an address without a kind is other",
     Lines({"ADR;POSTAL:;Suite 5;2 Side St;City;;999;"}),
     {{"OtherAddressStreet", u"2 Side St"}, {"OtherAddressCity", u"City"}, {"OtherAddressPostalCode", u"999"}}},
    {"every name part",
     Lines({"N:Smith;Anna;Marie;Dr.;PhD", "FN:Dr. Anna Smith"}),
     {{"LastName", u"Smith"},
      {"FirstName", u"Anna"},
      {"MiddleName", u"Marie"},
      {"Title", u"Dr."},
      {"Suffix", u"PhD"},
      {"FileAs", u"Dr. Anna Smith"}}},
    {"organisation, job, web page and note",
     Lines({"ORG:Acme;Sales;East;Unit 2", "TITLE:Boss", "URL:http://acme.example/", "NOTE:likes tea"}),
     {{"CompanyName", u"Acme"},
      {"Department", u"Sales"},
      {"JobTitle", u"Boss"},
      {"WebPage", u"http://acme.example/"},
      {"Body", u"likes tea"}}},
    {"a quoted-printable note keeps its line break",
     Lines({"NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo"}),
     {{"Body", u"one\r\ntwo"}}},
    {"birthday YYYYMMDD", Lines({"BDAY:19700315"}), {{"Birthday", u"25642"}}},
    {"birthday with a time after the date", Lines({"BDAY:20000229T101500"}), {{"Birthday", u"36585"}}},
    {"birthday with dashes sets nothing", Lines({"BDAY:1970-03-15"}), {}},
    {"birthday of a day that does not exist", Lines({"BDAY:19700230"}), {}},
    {"birthday before year 100 sets nothing", Lines({"BDAY:00991231"}), {}},
    {"birthday too short", Lines({"BDAY:1970031"}), {}},
    {"properties the contact has no place for", Lines({"X-FOO:bar", "LABEL:label", "GEO:1;2", "ROLE:x"}), {}},
};

TEST_F(CatchboxImport, EachPropertyLandsWhereTheTableSays) {
    for (const CardCase& c : kCards) {
        SCOPED_TRACE(c.what);
        // One contact per case: the store holds what was there before.
        size_t before = ContactsByPocketOutlook(app_.get()).size();
        EXPECT_EQ(ImportCard(c.lines), 1);
        std::vector<ContactView> contacts = ContactsByPocketOutlook(app_.get());
        ASSERT_EQ(contacts.size(), before + 1);
        EXPECT_EQ(contacts.back(), c.contact);
        EXPECT_EQ(NamesOf(ContactsByDatabase().back()), NamesOf(c.contact));
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_F(CatchboxImport, LogNamesEachStepAndEachPropertyTaken) {
    EXPECT_EQ(ImportCard(Lines({"N:Doe;John", "X-FOO:1", "TEL;HOME:1", "FN:John Doe"})), 1);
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
    host_testing::PimFaults faults;
    const char16_t* log_line;
};

TEST_F(CatchboxImport, AContactTheStoreRefusesIsNotAddedAndTheCallFails) {
    const StoreFault cases[] = {
        {"no Pocket Outlook", {.create = REGDB_E_CLASSNOTREG}, u"CoCreateInstance failed..."},
        {"logon refused", {.logon = E_FAIL}, u"polApp->Logon() failed..."},
        {"save refused", {.save = E_FAIL}, u"Save() failed."},
    };
    for (const StoreFault& c : cases) {
        SCOPED_TRACE(c.what);
        reports().clear();
        alerts().clear();
        {
            host_testing::ScopedContactFaults faults(c.faults);
            EXPECT_EQ(ImportCard(Lines({"N:Doe;John"})), 0);
        }
        EXPECT_TRUE(ContactsByPocketOutlook(app_.get()).empty());
        EXPECT_TRUE(ContactsByDatabase().empty());
        EXPECT_NE(std::find(reports().begin(), reports().end(), c.log_line), reports().end());
        EXPECT_NE(std::find(reports().begin(), reports().end(), u"do_VCard() returned failure..."), reports().end());
        EXPECT_EQ(alerts(), (std::vector<Alert>{{IDS_CONTACT_NOT_ADDED, u""}}));
    }
}

TEST_F(CatchboxImport, WithoutFeedbackTheImportStillRuns) {
    SetImportFeedback(nullptr, nullptr);
    EXPECT_EQ(ImportCard(Lines({"N:Doe;John"})), 1);
    host_testing::ScopedContactFaults faults({.logon = E_FAIL});
    EXPECT_EQ(ImportCard(Lines({"N:Doe;Jane"})), 0);
    EXPECT_EQ(ContactsByPocketOutlook(app_.get()).size(), 1u);
}

}  // namespace
}  // namespace conversion_test
