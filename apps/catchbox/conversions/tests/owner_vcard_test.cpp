// A contact as a vCard, byte for byte against golden files, read back by
// the import and by an independent reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "contact_import.h"
#include "contact_vcard.h"
#include "conversion_test_support.h"

namespace conversion_test {
namespace {

// Each test saves a contact through Pocket Outlook, has WriteOwnerVCard write it to "\owner.vcf",
// and judges that one file. The golden and birthday tests look at its bytes, the round-trip tests
// import it as a second contact, and the Python tests run a script over it. The card therefore has
// to be written before ConvertVcfFileToContact or Read is called, and each new card takes the
// place of the last. The helper functions for single texts are tested without a device.
class CatchboxVcard : public ConversionTest {
protected:
    // Saves the contact, writes its card and returns the file's bytes.
    std::string CardOf(const ContactView& texts) {
        IContact* contact = SaveContact(app_.get(), texts);
        // A failed save must not reach the writer as a null pointer; the caller gets this text in
        // place of a card.
        if (contact == nullptr) return "(no contact)";
        EXPECT_EQ(WriteOwnerVCard(contact, TEXT("\\owner.vcf")), 1);
        contact->Release();
        return ReadDeviceFile(TEXT("\\owner.vcf"));
    }
};

// Every property the card carries, with texts that need each treatment.
const ContactView kEveryProperty = {
    {"FirstName", u"Anna"},
    {"MiddleName", u"Marie"},
    {"LastName", u"Smith"},
    {"Suffix", u"PhD"},
    {"Title", u"Dr.\tmed."},
    {"Birthday", u"25583"},
    {"BusinessFaxNumber", u"555-0199"},
    {"CompanyName", u"Acme\tCorp"},
    {"Department", u"R&D"},
    {"Email1Address", u"anna@acme.example"},
    {"Email2Address", u"anna@home.example"},
    {"Email3Address", u"a.smith@example.org"},
    {"MobileTelephoneNumber", u"555-0300"},
    {"OfficeLocation", u"Building 7"},
    {"BusinessAddressStreet", u"1 Acme Way\r\nFloor 3"},
    {"BusinessAddressCity", u"Springfield"},
    {"BusinessAddressState", u"IL"},
    {"BusinessAddressPostalCode", u"62701"},
    {"BusinessAddressCountry", u"USA"},
    {"PagerNumber", u"555-0400"},
    {"BusinessTelephoneNumber", u"555-0100"},
    {"JobTitle", u"Chief Scientist"},
    {"HomeTelephoneNumber", u"555-0500"},
    {"Home2TelephoneNumber", u"555-0501"},
    {"HomeFaxNumber", u"555-0599"},
    {"CarTelephoneNumber", u"555-0600"},
    {"WebPage", u"http://acme.example/~anna"},
    {"Business2TelephoneNumber", u"555-0101"},
    {"HomeAddressStreet", u"2 Elm St"},
    {"HomeAddressCity", u"Shelbyville"},
    {"HomeAddressState", u"IL"},
    {"HomeAddressPostalCode", u"62565"},
    {"HomeAddressCountry", u"USA"},
    {"OtherAddressCity", u"Capital City"},
    {"Body", u"Met at the fair.\r\nLikes tea."},
    {"FileAs", u"Smith, Anna"},
};

struct GoldenCase {
    // Names the file in the test data folder and also labels the case in a failure message.
    const char* file;
    ContactView contact;
};

// kEveryProperty is copied in here during static initialisation, which runs in order of definition
// within one source file, so it has to stay defined above this table.
const GoldenCase kGolden[] = {
    {"john_doe.vcf", {{"FirstName", u"John"}, {"LastName", u"Doe"}}},
    {"accented.vcf", {{"FirstName", u"Jos\u00E9"}, {"LastName", u"N\u00FA\u00F1ez"}}},
    {"office_only.vcf", {{"OfficeLocation", u"Room 5"}}},
    {"note_crlf.vcf", {{"FirstName", u"John"}, {"Body", u"Line one\r\nLine two"}}},
    {"no_birthday_marker.vcf", {{"LastName", u"Doe"}, {"Birthday", u"949998"}}},
    {"empty.vcf", {}},
    {"every_property.vcf", kEveryProperty},
    {"beyond_code_page.vcf", {{"FirstName", u"\u03A9mega"}, {"CompanyName", u"Euro \u20AC Co"}}},
};

TEST_F(CatchboxVcard, CardsMatchTheGoldenFilesByteForByte) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.file);
        const std::string written = CardOf(c.contact);
        // Only the variable's presence counts, so even an empty value makes the run replace the
        // golden files with the current output. Set it just for a deliberate update, then read the
        // differences.
        if (std::getenv("CATCHBOX_WRITE_GOLDEN") != nullptr) {
            // Binary mode keeps the card's CR LF pairs as they are on hosts that translate line
            // ends.
            std::FILE* out = std::fopen((std::string(CATCHBOX_TEST_FILES) + "/" + c.file).c_str(), "wb");
            std::fwrite(written.data(), 1, written.size(), out);
            std::fclose(out);
        }
        EXPECT_EQ(written, ReadTestFile(c.file));
    }
}

TEST_F(CatchboxVcard, BirthdaysAreWrittenAsYearMonthDay) {
    // A birthday is a count of days from 30 December 1899, so 25583 is 15 January 1970. The two
    // long numbers are the ends of the date range, years 100 and 9999. The .75 is a time of day,
    // 18:00, and must not change the date. A null line means that no birthday may be written, as
    // for 0 and the marker 949998.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"25583", "BDAY:19700115\r\n"},
        {u"-657434", "BDAY:01000101\r\n"},
        {u"2958465", "BDAY:99991231\r\n"},
        {u"25583.75", "BDAY:19700115\r\n"},
        {u"0", nullptr},
        {u"949998", nullptr},
    };
    for (const auto& [date, line] : cases) {
        SCOPED_TRACE(std::string(line ? line : "none"));
        const std::string card = CardOf({{"LastName", u"Doe"}, {"Birthday", date}});
        if (line != nullptr)
            EXPECT_NE(card.find(line), std::string::npos) << card;
        else
            EXPECT_EQ(card.find("BDAY"), std::string::npos) << card;
    }
}

TEST(CatchboxVcardText, BlankControlCharsAndNeedsQuotedPrintable) {
    // An array and not a literal, because the blanks are written into the text itself.
    WCHAR text[] = u"a\tb\nc\rd\x0B";
    // Compares addresses: the function hands back the pointer it was given.
    EXPECT_EQ(BlankControlChars(text), text);
    // Tab, LF and CR each become one blank, while other control characters such as 0x0B stay.
    EXPECT_EQ(std::u16string(text), u"a b c d\x0B");
    EXPECT_EQ(BlankControlChars(nullptr), nullptr);
    EXPECT_EQ(NeedsQuotedPrintable(u""), 0);
    EXPECT_EQ(NeedsQuotedPrintable(nullptr), 0);
    // Blank (0x20) and tilde (0x7E) are the two ends of the range that needs no encoding; 0x7F
    // below is the first character past it.
    EXPECT_EQ(NeedsQuotedPrintable(u" ~plain ASCII~ "), 0);
    EXPECT_EQ(NeedsQuotedPrintable(u"tab\there"), 1);
    EXPECT_EQ(NeedsQuotedPrintable(u"\x7F"), 1);
    EXPECT_EQ(NeedsQuotedPrintable(u"caf\u00E9"), 1);
}

// What the card carries comes back through the import: names, numbers,
// e-mail addresses, addresses, FN as the listing.
TEST_F(CatchboxVcard, ACardWrittenHereImportsAsTheSameContact) {
    IContact* contact = SaveContact(app_.get(), kEveryProperty);
    ASSERT_NE(contact, nullptr);
    WriteOwnerVCard(contact, TEXT("\\owner.vcf"));
    contact->Release();
    ASSERT_EQ(ConvertVcfFileToContact(TEXT("\\owner.vcf")), 1);
    std::vector<ContactView> contacts = ContactsByPocketOutlook(app_.get());
    // The saved original is still in the store, so the import makes two and its contact is at
    // index 1.
    ASSERT_EQ(contacts.size(), 2u);
    ContactView expected = kEveryProperty;
    // The saved "Smith, Anna" does not survive: the listing is rebuilt from the first, middle and
    // last names, without the suffix.
    expected["FileAs"] = u"Anna Marie Smith";
    expected["Title"] = u"Dr. med.";
    expected["CompanyName"] = u"Acme Corp";
    // CR and LF are blanked one by one, which leaves two blanks here. Body is not adjusted, so its
    // line break must come back intact.
    expected["BusinessAddressStreet"] = u"1 Acme Way  Floor 3";
    EXPECT_EQ(contacts[1], expected);
    // Reads the contact by a second route, the database itself, and compares only what NamesOf
    // keeps.
    EXPECT_EQ(NamesOf(ContactsByDatabase()[1]), NamesOf(expected));
}

// Characters beyond code page 1252 travel as UTF-8 and come back whole.
TEST_F(CatchboxVcard, TextsBeyondTheCodePageComeBackWhole) {
    // The emoji is a surrogate pair in UTF-16, so it also shows that both halves are joined into
    // one UTF-8 character.
    const ContactView texts = {{"FirstName", u"\u03A9mega"},
                               {"LastName", u"\u738B"},
                               {"CompanyName", u"Euro \u20AC Co"},
                               {"HomeAddressCity", u"\u041C\u043E\u0441\u043A\u0432\u0430"},
                               {"Body", u"\U0001F600 smile"}};
    CardOf(texts);
    ASSERT_EQ(ConvertVcfFileToContact(TEXT("\\owner.vcf")), 1);
    std::vector<ContactView> contacts = ContactsByPocketOutlook(app_.get());
    ASSERT_EQ(contacts.size(), 2u);
    ContactView expected = texts;
    // The saved contact had no FileAs; the import adds it from the first and last names.
    expected["FileAs"] = u"\u03A9mega \u738B";
    EXPECT_EQ(contacts[1], expected);
}

// What an independent reader makes of a written card: python3-vobject for
// the structure, Python's quopri with the character set each line names.
class CatchboxVcardPython : public CatchboxVcard {
protected:
    void SetUp() override {
        // Tested before the base SetUp, so a host without the module skips before any device is
        // prepared.
        if (std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3-vobject is not installed";
        CatchboxVcard::SetUp();
    }
    // Runs the reader on the device's "\owner.vcf" and returns its lines.
    std::string Read(const char* how) {
        // The same folder seen from the host: Python writes "fs/read.txt" and the device reads it
        // as "\read.txt".
        const std::filesystem::path fs = root_.path() / "fs";  // the device's file system
        const std::filesystem::path script = fs / "read.py", out = fs / "read.txt";
        std::FILE* f = std::fopen(script.c_str(), "w");
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return "";
        std::fputs(kScript, f);
        // Closing flushes the script, so Python finds it whole.
        std::fclose(f);
        const std::string command =
            "/usr/bin/python3 " + script.string() + " " + (fs / "owner.vcf").string() + " " + out.string() + " " + how;
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadDeviceFile(TEXT("\\read.txt"));
    }

    // Joining the soft breaks first leaves each property on one line, so the split at CR LF is
    // right; breaks inside a text are encoded and survive. Any argument but "vobject" takes the
    // second branch, which lists only quoted-printable lines. There a line without CHARSET=UTF-8
    // is decoded as ASCII, so an accented letter in it ends the script with an error and Read's
    // exit check fails.
    static constexpr const char* kScript =
        "import sys, quopri, vobject\n"
        "data = open(sys.argv[1], 'rb').read().replace(b'=\\r\\n', b'')  # it reads no soft line breaks\n"
        "out = open(sys.argv[2], 'w', encoding='utf-8', newline='')\n"
        "if sys.argv[3] == 'vobject':\n"
        "    c = vobject.readOne(data.decode('utf-8'))\n"
        "    out.write('N=%s|%s\\n' % (c.n.value.family, c.n.value.given))\n"
        "    out.write('FN=%s\\n' % c.fn.value)\n"
        "    out.write('NOTE=%r\\n' % c.note.value)\n"
        "    out.write('STREET=%s\\n' % c.adr.value.street)\n"
        "    out.write('TEL=%s\\n' % c.tel.value)\n"
        "else:\n"
        "    for line in data.split(b'\\r\\n'):\n"
        "        name, _, value = line.partition(b':')\n"
        "        if b'QUOTED-PRINTABLE' in name:\n"
        "            charset = 'utf-8' if b'CHARSET=UTF-8' in name else 'ascii'\n"
        "            text = quopri.decodestring(value).decode(charset)\n"
        "            out.write('%s=%r\\n' % (name.split(b';')[0].decode(), text))\n";
};

TEST_F(CatchboxVcardPython, ReadsTheStructureAndTheUtf8Texts) {
    CardOf({{"FirstName", u"\u03A9mega"},
            {"LastName", u"N\u00FA\u00F1ez"},
            {"Body", u"Line one\r\nLine two is long enough to need a soft line break somewhere in the middle"},
            {"BusinessAddressStreet", u"1 Main St"},
            {"HomeTelephoneNumber", u"555-0500"}});
    // NOTE is printed with %r, so its line break appears as the visible escapes \r\n.
    EXPECT_EQ(Read("vobject"),
              "N=N\u00FA\u00F1ez|\u03A9mega\nFN=\u03A9mega N\u00FA\u00F1ez\n"
              "NOTE='Line one\\r\\nLine two is long enough to need a soft line break somewhere in the middle'\n"
              "STREET=1 Main St\nTEL=555-0500\n");
}

TEST_F(CatchboxVcardPython, DecodesTheTextsInTheirNamedCharacterSet) {
    // The "=" starts an escape in quoted-printable, so it comes back only if the writer encoded it
    // too.
    CardOf({{"FirstName", u"Jos\u00E9"}, {"LastName", u"D\u00F6e"}, {"Body", u"caf\u00E9\r\n= 1 \u20AC"}});
    EXPECT_EQ(Read("quopri"), "N='D\u00F6e;Jos\u00E9'\nFN='Jos\u00E9 D\u00F6e'\nNOTE='caf\u00E9\\r\\n= 1 \u20AC'\n");
}

}  // namespace
}  // namespace conversion_test
