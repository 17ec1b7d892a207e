/*
 * Moves contacts between the device's store and plain maps of texts, so that tests can state and
 * compare them as data. SaveContact fills a contact from such a map, ContactsByPocketOutlook reads
 * contacts back through the object model, and ContactsByDatabase reads the names straight from the
 * database underneath. NamesOf and ContactLine bring the results into comparable forms. The
 * fixture at the end starts COM and logs on before a test and undoes both afterwards; it also
 * records the import's reports and alerts in static lists that are emptied before each test.
 */
#include "conversion_test_support.h"

#include <windbase.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <host_testing/text.h>

#include "contact_import.h"

namespace conversion_test {
namespace {

// Ties a key of ContactView to the getter and setter of the same property, so reading and saving
// share one table.
struct TextProperty {
    const char* name;
    HRESULT (IContact::*get)(BSTR*);
    HRESULT (IContact::*put)(BSTR);
};

// Builds the key and both accessors from one word, so they cannot drift apart.
#define TEXT_PROPERTY(Name) \
    { #Name, &IContact::get_##Name, &IContact::put_##Name }

constexpr TextProperty kTexts[] = {
    TEXT_PROPERTY(FirstName),
    TEXT_PROPERTY(MiddleName),
    TEXT_PROPERTY(LastName),
    TEXT_PROPERTY(Title),
    TEXT_PROPERTY(Suffix),
    TEXT_PROPERTY(FileAs),
    TEXT_PROPERTY(JobTitle),
    TEXT_PROPERTY(CompanyName),
    TEXT_PROPERTY(Department),
    TEXT_PROPERTY(OfficeLocation),
    TEXT_PROPERTY(WebPage),
    TEXT_PROPERTY(Body),
    TEXT_PROPERTY(Email1Address),
    TEXT_PROPERTY(Email2Address),
    TEXT_PROPERTY(Email3Address),
    TEXT_PROPERTY(HomeTelephoneNumber),
    TEXT_PROPERTY(Home2TelephoneNumber),
    TEXT_PROPERTY(HomeFaxNumber),
    TEXT_PROPERTY(BusinessTelephoneNumber),
    TEXT_PROPERTY(Business2TelephoneNumber),
    TEXT_PROPERTY(BusinessFaxNumber),
    TEXT_PROPERTY(MobileTelephoneNumber),
    TEXT_PROPERTY(CarTelephoneNumber),
    TEXT_PROPERTY(PagerNumber),
    TEXT_PROPERTY(HomeAddressStreet),
    TEXT_PROPERTY(HomeAddressCity),
    TEXT_PROPERTY(HomeAddressState),
    TEXT_PROPERTY(HomeAddressPostalCode),
    TEXT_PROPERTY(HomeAddressCountry),
    TEXT_PROPERTY(BusinessAddressStreet),
    TEXT_PROPERTY(BusinessAddressCity),
    TEXT_PROPERTY(BusinessAddressState),
    TEXT_PROPERTY(BusinessAddressPostalCode),
    TEXT_PROPERTY(BusinessAddressCountry),
    TEXT_PROPERTY(OtherAddressStreet),
    TEXT_PROPERTY(OtherAddressCity),
    TEXT_PROPERTY(OtherAddressState),
    TEXT_PROPERTY(OtherAddressPostalCode),
    TEXT_PROPERTY(OtherAddressCountry),
};
// Catches a row lost or added by accident; change the number together with the table.
static_assert(std::size(kTexts) == 39);

// A birthday equal to this value counts as none and gets no entry in the view.
constexpr DATE kNoBirthday = 949998.0;

// Empty texts are left out, so an unset property and an empty one look the same. A failing getter
// fails the test, but the other properties are still read.
ContactView ViewOf(IContact* contact) {
    ContactView view;
    for (const TextProperty& property : kTexts) {
        BSTR value = nullptr;
        EXPECT_EQ((contact->*property.get)(&value), S_OK) << property.name;
        if (value != nullptr && SysStringLen(value) != 0)
            view[property.name] = std::u16string(value, SysStringLen(value));
        // The getter hands over the string, so it is freed on each turn; freeing null does
        // nothing.
        SysFreeString(value);
    }
    DATE birthday = 0;
    EXPECT_EQ(contact->get_Birthday(&birthday), S_OK);
    if (birthday != kNoBirthday) {
        // The cast drops any time of day: -11870.0 becomes "-11870", the form the test tables use.
        std::string day = std::to_string(static_cast<long>(birthday));
        view["Birthday"] = std::u16string(day.begin(), day.end());
    }
    return view;
}

}  // namespace

std::vector<ContactView> ContactsByPocketOutlook(IPOutlookApp* app) {
    std::vector<ContactView> contacts;
    Ref<IFolder> folder;
    Ref<IPOutlookItemCollection> items;
    EXPECT_EQ(app->GetDefaultFolder(olFolderContacts, reinterpret_cast<IFolder**>(folder.void_out())), S_OK);
    if (!folder) return contacts;
    EXPECT_EQ(folder->get_Items(reinterpret_cast<IPOutlookItemCollection**>(items.void_out())), S_OK);
    if (!items) return contacts;
    int count = 0;
    EXPECT_EQ(items->get_Count(&count), S_OK);
    // The collection counts from 1, so item 1 ends up at index 0 of the result.
    for (int i = 1; i <= count; ++i) {
        Ref<IDispatch> item;
        Ref<IContact> contact;
        EXPECT_EQ(items->Item(i, item.dispatch_out()), S_OK);
        if (!item) continue;
        EXPECT_EQ(item->QueryInterface(IID_IContact, contact.void_out()), S_OK);
        if (contact) contacts.push_back(ViewOf(contact.get()));
    }
    return contacts;
}

// Bypasses the object model, so a test can see what was really stored.
std::vector<ContactView> ContactsByDatabase() {
    static const std::pair<CEPROPID, const char*> kNames[] = {
        {CONTACTS_PROP_FIRST_NAME, "FirstName"},
        {CONTACTS_PROP_MIDDLE_NAME, "MiddleName"},
        {CONTACTS_PROP_LAST_NAME, "LastName"},
        {CONTACTS_PROP_FILEAS, "FileAs"},
    };
    std::vector<ContactView> records;
    WCHAR name[] = u"Contacts Database";
    CEOID oid = 0;
    // With auto-increment each read moves on to the next record; the loop below depends on it to
    // end.
    HANDLE db = CeOpenDatabase(&oid, name, 0, CEDB_AUTOINCREMENT, nullptr);
    EXPECT_NE(db, INVALID_HANDLE_VALUE);
    if (db == INVALID_HANDLE_VALUE) return records;
    BYTE* buffer = nullptr;
    DWORD size = 0;
    for (;;) {
        WORD count = 0;
        // The null property list asks for all properties. The call may enlarge the buffer, which
        // is therefore kept across reads and freed once after the loop. A result of 0 ends the
        // list.
        if (CeReadRecordProps(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size) == 0) break;
        auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
        ContactView record;
        for (WORD i = 0; i < count; ++i) {
            if (values[i].wFlags & CEDB_PROPNOTFOUND) continue;
            for (const auto& [id, key] : kNames) {
                // The id is compared first because the value is a union, and only these text
                // properties are known to hold a string pointer. The text is copied before the
                // next read reuses the buffer.
                if (values[i].propid == id && values[i].val.lpwstr[0] != 0) record[key] = values[i].val.lpwstr;
            }
        }
        records.push_back(record);
    }
    if (buffer != nullptr) LocalFree(buffer);
    CloseHandle(db);
    return records;
}

ContactView NamesOf(const ContactView& contact) {
    ContactView names;
    for (const char* key : {"FirstName", "MiddleName", "LastName"}) {
        auto found = contact.find(key);
        if (found != contact.end()) names[key] = found->second;
    }
    // The database lists a contact by its FileAs, else "Last, First Middle".
    auto file_as = contact.find("FileAs");
    if (file_as != contact.end()) {
        names["FileAs"] = file_as->second;
    } else {
        // Looking a name up this way inserts an empty entry when it is missing; the erase at the
        // end removes those. Jean, Luc and Picard give "Picard, Jean Luc", and a first name alone
        // gives just itself, without a comma.
        std::u16string listing = names["LastName"];
        std::u16string given = names["FirstName"];
        if (!names["MiddleName"].empty()) given += (given.empty() ? u"" : u" ") + names["MiddleName"];
        if (!listing.empty() && !given.empty()) listing += u", ";
        listing += given;
        if (!listing.empty()) names["FileAs"] = listing;
    }
    std::erase_if(names, [](const auto& entry) { return entry.second.empty(); });
    return names;
}

// Gives "key=text" pairs joined by "|", so a failed comparison shows whole contacts on one line. A
// "|" or backslash in a text gets a backslash, and line ends become "\r" and "\n", so "a|b" cannot
// pass for two fields.
std::string ContactLine(const ContactView& contact) {
    std::string line;
    for (const auto& [key, text] : contact) {
        if (!line.empty()) line += '|';
        line += key + '=';
        for (char c : host_testing::Narrow(text)) {
            switch (c) {
                case '\\':
                case '|':
                    line += '\\';
                    line += c;
                    break;
                case '\r':
                    line += "\\r";
                    break;
                case '\n':
                    line += "\\n";
                    break;
                default:
                    line += c;
            }
        }
    }
    return line;
}

// The caller must release the returned contact. Null comes back only when no contact could be
// created; a failed setter or save fails the test but still returns it.
IContact* SaveContact(IPOutlookApp* app, const ContactView& texts) {
    IContact* contact = nullptr;
    Ref<IDispatch> item;
    EXPECT_EQ(app->CreateItem(olContactItem, item.dispatch_out()), S_OK);
    if (!item) return nullptr;
    EXPECT_EQ(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)), S_OK);
    if (contact == nullptr) return nullptr;
    for (const auto& [key, text] : texts) {
        if (key == "Birthday") {
            // The birthday is a DATE and not a string, so it is handled outside the property
            // table.
            EXPECT_EQ(contact->put_Birthday(std::stod(std::string(text.begin(), text.end()))), S_OK);
            continue;
        }
        bool known = false;
        for (const TextProperty& property : kTexts) {
            if (key != property.name) continue;
            BSTR value = SysAllocString(text.c_str());
            EXPECT_EQ((contact->*property.put)(value), S_OK);
            SysFreeString(value);
            known = true;
        }
        // A misspelt key fails here instead of silently leaving a field unset.
        EXPECT_TRUE(known) << key;
    }
    EXPECT_EQ(contact->Save(), S_OK);
    return contact;
}

// A missing file gives "(missing)", which sets it apart from an empty one.
std::string ReadDeviceFile(const WCHAR* path) {
    FILE* f = _wfopen(path, TEXT("rb"));
    if (!f) return "(missing)";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

void WriteDeviceFile(const WCHAR* path, const std::string& bytes) {
    FILE* f = _wfopen(path, TEXT("wb"));
    // Leaves only this function; the calling test goes on unless it checks for the failure.
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string ReadTestFile(const std::string& name) {
    std::ifstream in(std::string(CATCHBOX_TEST_FILES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The feedback callbacks capture nothing, so what they record needs static storage. It outlives
// each fixture, which is why SetUp clears it.
std::vector<std::u16string>& ConversionTest::reports() {
    static std::vector<std::u16string> recorded;
    return recorded;
}

std::vector<Alert>& ConversionTest::alerts() {
    static std::vector<Alert> recorded;
    return recorded;
}

void ConversionTest::SetUp() {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    reports().clear();
    alerts().clear();
    SetImportFeedback([](const WCHAR* text) { reports().push_back(text); },
                      [](UINT id, const WCHAR* argument) {
                          // A null argument is recorded as an empty text, since a string cannot be
                          // built from null.
                          alerts().push_back({id, argument ? argument : u""});
                      });
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app_.void_out()),
              S_OK);
    ASSERT_EQ(app_->Logon(nullptr), S_OK);
}

// Runs even when SetUp stopped early, hence the check of app_. The callbacks are removed first,
// and the application is released before COM shuts down, because its pointer must not be used
// after that.
void ConversionTest::TearDown() {
    SetImportFeedback(nullptr, nullptr);
    if (app_) app_->Logoff();
    app_.reset();
    CoUninitialize();
}

}  // namespace conversion_test
