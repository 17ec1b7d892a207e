// Whole received files: cards as phones and address books write them,
// several cards at once, and files that are damaged or hold other objects.
#include "contact_import.h"
#include "conversion_test_support.h"

namespace conversion_test {
namespace {

// Received files are written to the device, converted in one call, and judged by the return value,
// the store, the recorded log and the recorded alerts. Import() covers the first two steps and
// ExpectStore() compares what is stored through two separate readers. Cases looped inside one test
// share a store that keeps growing, so such tests count the contacts first and pass that count as
// `skip`. The recorded log and alerts also run on from case to case, and have to be cleared
// wherever a case looks for its own entries.
class CatchboxImportFile : public ConversionTest {
protected:
    // Each call writes to the same path, so the bytes of the last call can still be read from
    // \in.vcf afterwards. The result is the converter's own: 1 for success and 0 for failure, for
    // the file as a whole and not a number of contacts.
    int Import(const std::string& bytes) {
        WriteDeviceFile(TEXT("\\in.vcf"), bytes);
        return ConvertVcfFileToContact(TEXT("\\in.vcf"));
    }
    // The store's contacts from the `skip`th on, through both views.
    void ExpectStore(const std::vector<ContactView>& expected, size_t skip = 0) {
        std::vector<ContactView> contacts = ContactsByPocketOutlook(app_.get());
        std::vector<ContactView> records = ContactsByDatabase();
        // Both checks must come before the iterator arithmetic below, since begin() + skip past
        // the end is undefined. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_GE(contacts.size(), skip);
        ASSERT_GE(records.size(), skip);
        // Whole maps are compared, in store order, so a property the table does not list fails the
        // case just as a missing one does.
        EXPECT_EQ(std::vector<ContactView>(contacts.begin() + skip, contacts.end()), expected);
        // The database view carries only names and the listing text, so the expected contacts are
        // cut down with NamesOf() before the two are compared.
        std::vector<ContactView> names, listed;
        for (const ContactView& contact : expected) names.push_back(NamesOf(contact));
        for (size_t i = skip; i < records.size(); ++i) listed.push_back(NamesOf(records[i]));
        EXPECT_EQ(listed, names);
    }
};

struct FileCase {
    const char* file;
    // In the order of the cards in the file, which must also be the order in the store.
    std::vector<ContactView> contacts;
};

// Texts a card leaves unset are left out here too, as ContactView does. "Birthday" is a day number
// counted from 1899-12-30: 1970-01-01 is 25569, and 23844 lies 1725 days before it, on 1965-04-12.
const FileCase kFiles[] = {
    {"phone_utf8_qp.vcf",
     {{{"LastName", u"Müller"},
       {"FirstName", u"Jürgen"},
       {"FileAs", u"Jürgen Müller"},
       {"MobileTelephoneNumber", u"+491701234567"},
       {"BusinessTelephoneNumber", u"+49301234"},
       {"HomeTelephoneNumber", u"+49305678"},
       {"Email1Address", u"juergen@example.de"},
       {"HomeAddressStreet", u"Hauptstraße 1"},
       {"HomeAddressCity", u"Berlin"},
       {"HomeAddressPostalCode", u"10115"},
       {"HomeAddressCountry", u"Deutschland"},
       {"Body", u"Zeile 1\r\nZeile 2 mit einer langen Zeile, die weich umbrochen wird"},
       {"Birthday", u"23844"}}}},
    {"address_book_grouped_photo.vcf",
     {{{"LastName", u"Smith"},
       {"FirstName", u"Anna"},
       {"MiddleName", u"Marie"},
       {"Title", u"Dr."},
       {"Suffix", u"PhD"},
       {"FileAs", u"Anna Smith"},
       {"CompanyName", u"Acme Corp"},
       {"Department", u"Research"},
       {"JobTitle", u"Chief Scientist"},
       {"BusinessTelephoneNumber", u"555-0100"},
       {"Business2TelephoneNumber", u"555-0101"},
       {"BusinessFaxNumber", u"555-0199"},
       {"Email1Address", u"anna@acme.example"},
       {"Email2Address", u"anna.smith@home.example"},
       {"OfficeLocation", u"Building 7"},
       {"BusinessAddressStreet", u"1 Acme Way"},
       {"BusinessAddressCity", u"Springfield"},
       {"BusinessAddressState", u"IL"},
       {"BusinessAddressPostalCode", u"62701"},
       {"BusinessAddressCountry", u"USA"},
       {"WebPage", u"http://acme.example/~anna"}}}},
    {"three_cards.vcf",
     {{{"LastName", u"Doe"}, {"FirstName", u"John"}, {"HomeTelephoneNumber", u"1"}, {"Home2TelephoneNumber", u"2"}},
      {{"LastName", u"Roé"},
       {"FirstName", u"Jane"},
       {"MobileTelephoneNumber", u"+1 555 0200"},
       {"Email1Address", u"jane@example.org"},
       {"BusinessAddressStreet", u"2 Side St"},
       {"BusinessAddressCity", u"Town"}},
      {{"FileAs", u"Nameless Friend"}, {"CarTelephoneNumber", u"777"}}}},
};

TEST_F(CatchboxImportFile, CardsFromPhonesAndAddressBooks) {
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.file);
        // The store is not emptied between files: the count is 0, then 1, then 2, and the last
        // file's three contacts are looked for from index 2 on.
        const size_t before = ContactsByPocketOutlook(app_.get()).size();
        // Three cards in one file still give 1.
        EXPECT_EQ(Import(ReadTestFile(c.file)), 1);
        ExpectStore(c.contacts, before);
        EXPECT_TRUE(alerts().empty());
    }
}

// The three cards again, cut or spoiled at different places.
TEST_F(CatchboxImportFile, ADamagedFileImportsNothing) {
    const std::string whole = ReadTestFile("three_cards.vcf");
    // "Jane" stands in the second card, so the next BEGIN:VCARD after it opens the third.
    const size_t third = whole.find("BEGIN:VCARD", whole.find("Jane"));
    // Every variant still holds at least one complete card, before or after the damage. Nothing
    // may be stored even so, which means the whole file has to parse before the first contact is
    // saved. The first cut keeps the 11 characters of BEGIN:VCARD and 9 bytes more.
    const std::string damaged[] = {
        whole.substr(0, third + 20),                                              // cut inside the last card
        whole.substr(0, whole.find("TEL;PREF;CELL")),                             // cut inside the second card
        std::string(whole).insert(third, "END:VCARD\r\n"),                        // an object ended twice
        std::string(whole).insert(third, "BEGIN:VCARD\r\n"),                      // an object never ended
        std::string(whole).insert(0, "BEGIN:VNOTE\r\nBODY:hi\r\nEND:VNOTE\r\n"),  // an object no reader takes
    };
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        // Without this, the parse error logged by an earlier variant would satisfy the search
        // below.
        reports().clear();
        EXPECT_EQ(Import(bytes), 0);
        // No `skip` here: a contact left by any earlier variant would show up as well.
        ExpectStore({});
        EXPECT_NE(std::find(reports().begin(), reports().end(), u"Unable to Parse_MIME_FromFileName..."),
                  reports().end());
        // The file stays for the user.
        EXPECT_EQ(ReadDeviceFile(TEXT("\\in.vcf")), bytes);
    }
}

TEST_F(CatchboxImportFile, UnreadableOrEmptyFilesImportNothing) {
    EXPECT_EQ(ConvertVcfFileToContact(TEXT("\\missing.vcf")), 0);
    EXPECT_EQ(Import(""), 0);
    EXPECT_EQ(Import("hello\r\n"), 0);
    // One look at the store covers all three calls above: a missing file, an empty one, and text
    // that holds no object.
    ExpectStore({});
    EXPECT_TRUE(alerts().empty());
    // The closing log line is written on the failing paths too.
    EXPECT_EQ(reports().back(), u"Exiting ConvertVcfFileToContact()...");
}

// An object between two cards: a card without values adds no contact and is
// no failure (the file holds nothing more to keep); a calendar is not
// imported, and the file stays.
struct BetweenCase {
    const char* what;
    const char* object;
    // 0 does not mean that nothing was stored: the calendar case returns 0 although both cards
    // around it are added.
    int result;
    std::vector<Alert> alerts;
    const char16_t* log_line;
};

TEST_F(CatchboxImportFile, TheCardsAroundAnEmptyCardOrACalendarAreImported) {
    const BetweenCase cases[] = {
        {"a card without values",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;;;;\r\nTEL;HOME:\r\nEND:VCARD\r\n",
         1,
         {},
         u"Card holds no values: no contact added..."},
        {"a calendar",
         "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         0,
         {{IDS_CALENDAR_NOT_ADDED, u""}},
         u"do_VCalendar() returned failure..."},
    };
    for (const BetweenCase& c : cases) {
        SCOPED_TRACE(c.what);
        reports().clear();
        alerts().clear();
        const size_t before = ContactsByPocketOutlook(app_.get()).size();
        // The object under test sits in the middle, so the second card shows that reading goes on
        // after it.
        EXPECT_EQ(Import(std::string("BEGIN:VCARD\r\nN:Doe;John\r\nEND:VCARD\r\n") + c.object +
                         "BEGIN:VCARD\r\nN:Roe;Jane\r\nEND:VCARD\r\n"),
                  c.result);
        ExpectStore({{{"LastName", u"Doe"}, {"FirstName", u"John"}}, {{"LastName", u"Roe"}, {"FirstName", u"Jane"}}},
                    before);
        // The calendar gives exactly one alert, the empty card none.
        EXPECT_EQ(alerts(), c.alerts);
        EXPECT_EQ(std::count(reports().begin(), reports().end(), c.log_line), 1);
        // Two saves for two full cards: the empty card is dropped before Save() and not saved as a
        // blank contact.
        EXPECT_EQ(std::count(reports().begin(), reports().end(), u"Calling pContact->Save()"), 2);
    }
}

}  // namespace
}  // namespace conversion_test
