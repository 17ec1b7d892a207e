// Contacts as the cards that leave the device: a table of contacts, each with
// the card text it must give, every line within 76 bytes, and the card read
// back with every field equal by the device's own import and by an
// independent reader (python3-vobject).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "contact_import.h"
#include "contact_vcard.h"
#include "conversion_test_support.h"

namespace conversion_test {
namespace {

// One row of the tables below. A row drives each parameterised test of the fixture: the contact is
// saved and written as a card, and the card is then compared, measured or read back. A new case
// needs only a new row.
struct CardCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores, and must not repeat within one table.
    const char* name;
    // Texts by property name. SaveContact looks each key up in its property table and fails the
    // test on one it does not know. "Birthday" is the exception: its text is a decimal day number
    // such as "-11870", turned into a number before it is stored.
    ContactView contact;
    // A null card skips only the comparison. The row's lines are still measured and its card is
    // still read back by both readers.
    const char* card;  // null: not compared byte for byte
};

// Birthdays are OLE day numbers: -11870 is 1 July 1867, 73050 is 31 December
// 2099.
const CardCase kCards[] = {
    {"PlainAscii",
     {{"FirstName", u"John"}, {"LastName", u"Doe"}, {"MobileTelephoneNumber", u"+1 555 0100"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John\r\nFN:John Doe\r\nTEL;CELL;VOICE:+1 555 0100\r\nEND:VCARD\r\n"},
    {"AccentsInCodePage1252",
     {{"FirstName", u"G\u00E9rard"},
      {"LastName", u"D\u00E9pardieu"},
      {"CompanyName", u"Soci\u00E9t\u00E9 G\u00E9n\u00E9rale"},
      {"JobTitle", u"Directeur g\u00E9n\u00E9ral"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\n"
     "N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:D=C3=A9pardieu;G=C3=A9rard\r\n"
     "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:G=C3=A9rard D=C3=A9pardieu\r\n"
     "ORG;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Soci=C3=A9t=C3=A9 G=C3=A9n=\r\n"
     "=C3=A9rale\r\n"
     "TITLE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Directeur g=C3=A9n=C3=A9ral\r\n"
     "END:VCARD\r\n"},
    {"CodePage1252BytesBetween80And9F",
     {{"LastName", u"\u0152uvre"}, {"CompanyName", u"Euro \u20AC \u2030 \u201Cquoted\u201D"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\n"
     "N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=C5=92uvre\r\n"
     "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=C5=92uvre\r\n"
     "ORG;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Euro =E2=82=AC =E2=80=B0 =\r\n"
     "=E2=80=9Cquoted=E2=80=9D\r\n"
     "END:VCARD\r\n"},
    {"Cyrillic",
     {{"FirstName", u"\u0410\u043D\u043D\u0430"},
      {"LastName", u"\u041A\u0430\u0440\u0435\u043D\u0438\u043D\u0430"},
      {"HomeAddressCity", u"\u041C\u043E\u0441\u043A\u0432\u0430"},
      {"Body", u"\u041F\u0440\u0438\u0432\u0435\u0442"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\n"
     "N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=D0=9A=D0=B0=D1=80=D0=B5=D0=BD=\r\n"
     "=D0=B8=D0=BD=D0=B0;=D0=90=D0=BD=D0=BD=D0=B0\r\n"
     "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=D0=90=D0=BD=D0=BD=D0=B0 =D0=9A=\r\n"
     "=D0=B0=D1=80=D0=B5=D0=BD=D0=B8=D0=BD=D0=B0\r\n"
     "ADR;HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:;;;=D0=9C=D0=BE=D1=81=\r\n"
     "=D0=BA=D0=B2=D0=B0;;;\r\n"
     "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=D0=9F=D1=80=D0=B8=D0=B2=D0=B5=\r\n"
     "=D1=82\r\n"
     "END:VCARD\r\n"},
    {"ChineseAndCzech",
     {{"FirstName", u"\u5C0F\u660E"}, {"LastName", u"\u738B"}, {"OtherAddressCountry", u"\u010Cesko"}},
     nullptr},
    {"EmojiBeyondTheBasicPlane", {{"FirstName", u"Zo\u00EB"}, {"Body", u"Party \U0001F389 tonight"}}, nullptr},
    {"ThreeEmails",
     {{"LastName", u"Mail"},
      {"Email1Address", u"first@example.org"},
      {"Email2Address", u"second@example.org"},
      {"Email3Address", u"third@example.org"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Mail\r\nFN:Mail\r\n"
     "EMAIL;PREF;INTERNET:first@example.org\r\n"
     "EMAIL;INTERNET:second@example.org\r\n"
     "EMAIL;INTERNET:third@example.org\r\n"
     "END:VCARD\r\n"},
    {"EveryPhone",
     {{"LastName", u"Phones"},
      {"BusinessFaxNumber", u"1"},
      {"MobileTelephoneNumber", u"2"},
      {"PagerNumber", u"3"},
      {"BusinessTelephoneNumber", u"4"},
      {"HomeTelephoneNumber", u"5"},
      {"Home2TelephoneNumber", u"6"},
      {"HomeFaxNumber", u"7"},
      {"CarTelephoneNumber", u"8"},
      {"Business2TelephoneNumber", u"9"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Phones\r\nFN:Phones\r\nTEL;WORK;FAX:1\r\nTEL;CELL;VOICE:2\r\n"
     "TEL;PAGER;VOICE:3\r\nTEL;WORK;VOICE:4\r\nTEL;HOME;VOICE:5\r\nTEL;HOME:6\r\nTEL;HOME;FAX:7\r\n"
     "TEL;CAR;VOICE:8\r\nTEL;WORK;VOICE:9\r\nEND:VCARD\r\n"},
    {"EveryAddressField",
     {{"LastName", u"Places"},
      {"OfficeLocation", u"Room 5"},
      {"BusinessAddressStreet", u"1 Main St"},
      {"BusinessAddressCity", u"Springfield"},
      {"BusinessAddressState", u"IL"},
      {"BusinessAddressPostalCode", u"62701"},
      {"BusinessAddressCountry", u"USA"},
      {"HomeAddressStreet", u"2 Elm St"},
      {"HomeAddressCity", u"Shelbyville"},
      {"HomeAddressState", u"IL"},
      {"HomeAddressPostalCode", u"62565"},
      {"HomeAddressCountry", u"USA"},
      {"OtherAddressStreet", u"3 Oak Rd"},
      {"OtherAddressCity", u"Ogdenville"},
      {"OtherAddressState", u"OR"},
      {"OtherAddressPostalCode", u"97001"},
      {"OtherAddressCountry", u"USA"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Places\r\nFN:Places\r\n"
     "ADR;WORK:;Room 5;1 Main St;Springfield;IL;62701;USA\r\n"
     "ADR;HOME:;;2 Elm St;Shelbyville;IL;62565;USA\r\n"
     "ADR:;;3 Oak Rd;Ogdenville;OR;97001;USA\r\n"
     "END:VCARD\r\n"},
    {"PostalCodesOnly",
     {{"LastName", u"Codes"}, {"HomeAddressPostalCode", u"10115"}, {"OtherAddressPostalCode", u"SW1A 1AA"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Codes\r\nFN:Codes\r\nADR;HOME:;;;;;10115;\r\nADR:;;;;;SW1A 1AA;\r\n"
     "END:VCARD\r\n"},
    {"AccentedHomeAddressWithoutPostalCode",
     {{"LastName", u"Weg"},
      {"HomeAddressStreet", u"Stra\u00DFe des 17. Juni 135, Hinterhaus, dritter Stock links"},
      {"HomeAddressCity", u"Berlin"},
      {"HomeAddressCountry", u"Deutschland"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Weg\r\nFN:Weg\r\n"
     "ADR;HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:;;Stra=C3=9Fe des 17. Juni=\r\n"
     "=20135, Hinterhaus, dritter Stock links;Berlin;;;Deutschland\r\n"
     "END:VCARD\r\n"},
    {"MultiLineNote",
     {{"LastName", u"Notes"}, {"Body", u"Line one\r\nLine two\r\n\r\nLine four = the last"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Notes\r\nFN:Notes\r\n"
     "NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0A=\r\nLine two=0D=0A=\r\n=0D=0A=\r\n"
     "Line four =3D the last\r\n"
     "END:VCARD\r\n"},
    {"LongPlainTitleAndName",
     {{"FirstName", u"Wolfeschlegelsteinhausenbergerdorff"},
      {"LastName", u"Hubert Blaine"},
      {"JobTitle", u"Head of the department of very long titles that run past one line of text"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Hubert Blaine;Wolfeschlegelsteinhausenbergerdorff\r\n"
     "FN:Wolfeschlegelsteinhausenbergerdorff Hubert Blaine\r\n"
     "TITLE;ENCODING=QUOTED-PRINTABLE:Head of the department of very long titles =\r\n"
     "that run past one line of text\r\n"
     "END:VCARD\r\n"},
    {"PlainLineOf76BytesStaysPlain",
     {{"LastName", u"Edge"}, {"JobTitle", u"Senior engineer of the long titles and of the lines that hold them all"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Edge\r\nFN:Edge\r\n"
     "TITLE:Senior engineer of the long titles and of the lines that hold them all\r\n"
     "END:VCARD\r\n"},
    {"PlainLineOf77BytesIsQuotedPrintable",
     {{"LastName", u"Edge"}, {"JobTitle", u"Seniors engineer of the long titles and of the lines that hold them all"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Edge\r\nFN:Edge\r\n"
     "TITLE;ENCODING=QUOTED-PRINTABLE:Seniors engineer of the long titles and of =\r\n"
     "the lines that hold them all\r\n"
     "END:VCARD\r\n"},
    {"LongUrl",
     {{"LastName", u"Web"},
      {"WebPage", u"http://www.example.org/a/rather/long/path/to/a/page?with=query&and=more&more"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Web\r\nFN:Web\r\n"
     "URL;ENCODING=QUOTED-PRINTABLE:http://www.example.org/a/rather/long/path/to/=\r\n"
     "a/page?with=3Dquery&and=3Dmore&more\r\n"
     "END:VCARD\r\n"},
    {"BlanksAtTheEnds",
     {{"FirstName", u"Mary Ann"}, {"LastName", u"Smith"}, {"Body", u"  two blanks before, one after "}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Mary Ann\r\nFN:Mary Ann Smith\r\n"
     "NOTE;ENCODING=QUOTED-PRINTABLE:=20 two blanks before, one after=20\r\n"
     "END:VCARD\r\n"},
    {"Birthday1867",
     {{"LastName", u"Old"}, {"Birthday", u"-11870"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Old\r\nFN:Old\r\nBDAY:18670701\r\nEND:VCARD\r\n"},
    {"Birthday2099",
     {{"LastName", u"Young"}, {"Birthday", u"73050"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Young\r\nFN:Young\r\nBDAY:20991231\r\nEND:VCARD\r\n"},
    {"CompanyWithoutNames",
     {{"CompanyName", u"Acme, Inc."}, {"Department", u"R&D"}, {"JobTitle", u"Engineer, Senior"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nORG:Acme, Inc.;R&D\r\nTITLE:Engineer, Senior\r\nEND:VCARD\r\n"},
    {"EveryName",
     {{"Title", u"Dr."},
      {"FirstName", u"Jean"},
      {"MiddleName", u"Luc"},
      {"LastName", u"Picard"},
      {"Suffix", u"Jr."},
      {"Birthday", u"25583"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Picard;Jean;Luc;Dr.;Jr.\r\nFN:Jean Luc Picard\r\nBDAY:19700115\r\n"
     "END:VCARD\r\n"},
    {"SemicolonInTitleAndNote",
     {{"LastName", u"Lead"}, {"JobTitle", u"Lead; Engineer"}, {"Body", u"a; b"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lead\r\nFN:Lead\r\nTITLE;ENCODING=QUOTED-PRINTABLE:Lead;=20Engineer\r\n"
     "NOTE;ENCODING=QUOTED-PRINTABLE:a;=20b\r\nEND:VCARD\r\n"},
};

// Texts holding ";": a field of N, ORG or ADR is written with "\;", and a
// reader keeps a blank after a ";" in any value.
const CardCase kSemicolonCards[] = {
    {"SemicolonInNames", {{"FirstName", u"Anna"}, {"LastName", u"Smith; Jones"}}, nullptr},
    {"SemicolonInAddress",
     {{"LastName", u"Adr"}, {"BusinessAddressStreet", u"Main St; Apt 4"}, {"BusinessAddressCity", u"Town"}},
     nullptr},
    {"SemicolonInCompany", {{"CompanyName", u"Smith; Jones Ltd"}, {"Department", u"R;D"}}, nullptr},
    {"SemicolonsInEveryCompoundProperty",
     {{"LastName", u"A;B"}, {"CompanyName", u"X;Y"}, {"Department", u";R;D;"}, {"HomeAddressCity", u"C;D"}},
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A\\;B\r\nFN:A;B\r\nORG:X\\;Y;\\;R\\;D\\;\r\nADR;HOME:;;;C\\;D;;;\r\n"
     "END:VCARD\r\n"},
};

// Quoted-printable lines whose last escape ends close to the limit, followed
// by the ";" of empty fields: each separator leaves room for a soft break.
const CardCase kSeparatorAtTheLimitCards[] = {
    {"CompanyAtTheLimitThenDepartment",
     {{"CompanyName", u"\u00C9lan Vital Consulting Ltd."}, {"Department", u"R&D"}},
     nullptr},
    {"StreetAtTheLimitThenEmptyFields",
     {{"LastName", u"Adr"},
      {"HomeAddressStreet",
       u"Rue de l'\u00C9glise 14, B\u00E2timent B, Escalier 3, Appartement 12, Porte gauche, 3e, cour nord"},
      {"HomeAddressCountry", u"France"}},
     nullptr},
};

// gtest finds this overload through the namespace of CardCase and prints the row's name in failure
// messages. Without it gtest would dump the bytes of the struct.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

// The contact that the card gives back: the texts sent, and the card's FN
// (the given, middle and last names joined) as the listing.
ContactView ReadBack(const ContactView& sent) {
    // Starting from a copy keeps the fields that were sent, Title and Suffix included, so a field
    // lost on the way shows up as a difference.
    ContactView expected = sent;
    std::u16string full;
    // The order of this list is the order of the names in FN, not the order of the N property. For
    // EveryName it gives "Jean Luc Picard", without "Dr." and "Jr.".
    for (const char* part : {"FirstName", "MiddleName", "LastName"}) {
        auto found = sent.find(part);
        if (found == sent.end()) continue;
        // The blank goes in only between two names, so a contact with just a last name, such as
        // "Mail", gets no leading blank. Rows leave out a name they do not have, since an empty
        // text would still add a blank here.
        if (!full.empty()) full += u' ';
        full += found->second;
    }
    // A contact without names, as in CompanyWithoutNames, has no FN line in its card, so no FileAs
    // is expected from either reader.
    if (!full.empty()) expected["FileAs"] = full;
    return expected;
}

// The shell gives status 0 only when the interpreter starts and the import works, so a missing
// interpreter and a missing module both count as absent. The output is dropped to keep the test
// log readable.
bool HavePythonVobject() { return std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") == 0; }

// Each test starts by calling WriteCard, because the other steps work on the file it leaves
// behind. The helpers that return a string use EXPECT and not ASSERT, as gtest's fatal assertions
// need a function returning void; they go on after a failure and return what they have.
class CatchboxConvertCards : public ConversionTest, public ::testing::WithParamInterface<CardCase> {
protected:
    // Saves the contact and writes its card to "\card.vcf"; returns the bytes.
    std::string WriteCard() {
        // The caller owns the returned reference, hence the Release below. Nothing between here
        // and there leaves the function early once a contact exists.
        IContact* contact = SaveContact(app_.get(), GetParam().contact);
        // This text matches no card in the tables, so a row with a card also fails its comparison
        // when saving failed.
        if (contact == nullptr) return "(no contact)";
        EXPECT_EQ(WriteOwnerVCard(contact, TEXT("\\card.vcf")), 1);
        contact->Release();
        // The file is read in binary mode, so the CR and LF of each line ending reach the
        // comparison unchanged. If no card was written, this gives "(missing)".
        return ReadDeviceFile(TEXT("\\card.vcf"));
    }

    // The contact python3-vobject reads from "\card.vcf", on one line.
    std::string ReadWithPythonVobject() {
        // The Python reader runs on the host and cannot use device paths. The device's "\card.vcf"
        // is the host's "fs/card.vcf" under the test root, and the reader's output goes beside it
        // so that ReadDeviceFile can fetch it.
        const std::filesystem::path fs = root_.path() / "fs";  // the device's file system
        const std::string command = std::string("/usr/bin/python3 ") + CATCHBOX_CARD_READER + " " +
                                    (fs / "card.vcf").string() + " " + (fs / "read.txt").string();
        // A reader that stops with an error gives a non-zero status. The whole command is printed
        // with the failure, so it shows which files were used.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        // The reader must write exactly the form ContactLine gives, with the same order of keys
        // and the same escapes, because the test compares the two strings. A change to ContactLine
        // needs the same change in the reader.
        return ReadDeviceFile(TEXT("\\read.txt"));
    }

    // Counts bytes, including the "=" of a soft line break. In the Cyrillic row the first FN line
    // is 75 bytes with its "=", and one more escape of three bytes would have made it 78.
    void ExpectLinesWithin76Bytes(const std::string& card) {
        std::istringstream lines(card);
        // getline removes the LF but leaves the CR, so a full line of 76 bytes has size 77 here.
        // PlainLineOf76BytesStaysPlain reaches exactly that with its TITLE line.
        std::string line;
        while (std::getline(lines, line)) EXPECT_LE(line.size(), 77u) << line;  // with its CR
    }
};

// Checks the written form alone, without any reader. Where a row has its card text, this pins the
// choice between plain and quoted-printable, the place of each soft break and the order of the
// properties.
TEST_P(CatchboxConvertCards, GivesItsCardWithLinesWithin76Bytes) {
    const std::string card = WriteCard();
    // The left side is a std::string, so the comparison is by content and not by pointer. A
    // mismatch does not end the test, and the line lengths are still checked.
    if (GetParam().card != nullptr) {
        EXPECT_EQ(card, GetParam().card);
    }
    ExpectLinesWithin76Bytes(card);
}

// A round trip on one device: the contact is saved, written as a card and imported into the same
// store. The text of the card does not matter here, so the result of WriteCard is dropped.
TEST_P(CatchboxConvertCards, ReadsBackThroughTheImportWithEveryFieldEqual) {
    WriteCard();
    // Fatal, because without an imported contact there is nothing to compare.
    ASSERT_EQ(ConvertVcfFileToContact(TEXT("\\card.vcf")), 1);
    std::vector<ContactView> contacts = ContactsByPocketOutlook(app_.get());
    // The contact saved by WriteCard stays in the store, so the import must make it two. The check
    // is fatal because the next line indexes the second one.
    ASSERT_EQ(contacts.size(), 2u);
    // Index 1 relies on the collection listing the imported contact after the saved one.
    // ContactLine covers each text property and the birthday, so a field the import adds by
    // mistake fails as well as one it loses.
    EXPECT_EQ(ContactLine(contacts[1]), ContactLine(ReadBack(GetParam().contact)));
}

// Guards against a writer and an import that share the same mistake: they would agree with each
// other in the test above, but not with a reader written separately.
TEST_P(CatchboxConvertCards, ReadsBackInPythonVobjectWithEveryFieldEqual) {
    // The skip returns from the test before anything is saved, and the run reports it as skipped
    // rather than passed.
    if (!HavePythonVobject()) GTEST_SKIP() << "python3-vobject is not installed";
    WriteCard();
    // The expected line is the same one the import test uses, FileAs included, so both readers are
    // held to one result.
    EXPECT_EQ(ReadWithPythonVobject(), ContactLine(ReadBack(GetParam().contact)));
}

// Replaces gtest's default numbering, so a test is called
// "Table/CatchboxConvertCards.GivesItsCardWithLinesWithin76Bytes/PlainAscii" and keeps its name
// when rows are added before it.
std::string CaseName(const ::testing::TestParamInfo<CardCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, CatchboxConvertCards, ::testing::ValuesIn(kCards), CaseName);
// Four rows give twelve tests. Three of the rows have no card text, so for them the read-back
// tests are what proves that a ";" inside a field was not taken as a separator.
INSTANTIATE_TEST_SUITE_P(Semicolons, CatchboxConvertCards, ::testing::ValuesIn(kSemicolonCards), CaseName);
// Neither row has a card text; the line limit and the read-back decide. In the first, the ORG line
// up to "Ltd." is 75 bytes. Adding the ";" would make 76 and leave no room for the "=" of a soft
// break, so the break must come before the ";".
INSTANTIATE_TEST_SUITE_P(SeparatorAtTheLimit, CatchboxConvertCards, ::testing::ValuesIn(kSeparatorAtTheLimitCards),
                         CaseName);

}  // namespace
}  // namespace conversion_test
