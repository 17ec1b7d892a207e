// "Contacts Database" over the contact store: what Pocket Outlook writes
// the database calls read, record by record, and its identifiers lead back.
#include <gtest/gtest.h>
#include <pimstore.h>
#include <windbase.h>

#include <map>
#include <string>
#include <vector>

#include "pim_test_util.h"

namespace {

using pim_test::Read;
using pim_test::Ref;

// Contacts are saved through a logged-on Pocket Outlook application, then walked through a
// database handle whose cursor the read and seek calls share. The fixture logs on before each test
// and keeps one read buffer, which ReadRecord lets the read call grow and TearDown frees.
// ReadRecord copies the properties out of that buffer, so a Record stays usable after the next
// read overwrites it. Records are expected in the order the contacts were added, each under the
// identifier its contact reports.
WCHAR kName[] = u"Contacts Database";

// One record's properties as read.
struct Record {
    CEOID oid = 0;
    // Keyed by property, so comparing two maps ignores the order in which the store returned the
    // values.
    std::map<CEPROPID, std::u16string> texts;
    // Kept in the order returned, which lets a test check that order for the properties not found.
    std::vector<CEPROPID> missing;
};

// Reads the current record with a reallocated buffer; oid 0 at the end.
Record ReadRecord(HANDLE db, BYTE** buffer, DWORD* size, std::vector<CEPROPID> wanted = {}) {
    // Goes in as the number of properties asked for and comes back as the number of values in the
    // buffer. Zero with a null list asks for whatever the record has.
    WORD count = static_cast<WORD>(wanted.size());
    Record record;
    record.oid =
        CeReadRecordProps(db, CEDB_ALLOWREALLOC, &count, wanted.empty() ? nullptr : wanted.data(), buffer, size);
    // At the end or on an error the buffer may still hold the previous record, so nothing is
    // decoded from it.
    if (record.oid == 0) return record;
    // The buffer begins with the array of values; the texts they point to are copied into strings
    // below, because the next read reuses the memory.
    auto* values = reinterpret_cast<CEPROPVAL*>(*buffer);
    for (WORD i = 0; i < count; ++i) {
        // Checked before the value is touched: an entry flagged as not found carries no text to
        // follow.
        if (values[i].wFlags & CEDB_PROPNOTFOUND) {
            record.missing.push_back(values[i].propid);
            continue;
        }
        EXPECT_EQ(TypeFromPropID(values[i].propid), CEVT_LPWSTR);
        record.texts[values[i].propid] = values[i].val.lpwstr;
    }
    return record;
}

class HostContactsDatabase : public pim_test::PimTest {
protected:
    // The base class initialises COM first, since creating the application needs it. A fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        PimTest::SetUp();
        app_ = pim_test::LoggedOnApp();
        ASSERT_TRUE(app_);
    }
    // The application is released before the base class uninitialises COM. The buffer is still
    // null in a test that never read into it.
    void TearDown() override {
        if (buffer_ != nullptr) LocalFree(buffer_);
        app_.reset();
        PimTest::TearDown();
    }
    // By default each read moves the cursor on to the next record; Open(0) leaves it where it is.
    HANDLE Open(DWORD flags = CEDB_AUTOINCREMENT) {
        CEOID oid = 0;
        return CeOpenDatabase(&oid, kName, 0, flags, nullptr);
    }

    Ref<IPOutlookApp> app_;
    // Starts null with size 0, so the first read has to allocate it; later reads pass the same
    // pair again and may enlarge it.
    BYTE* buffer_ = nullptr;
    DWORD size_ = 0;
};

TEST_F(HostContactsDatabase, ReadsEveryContactWrittenThroughPocketOutlook) {
    LONG john = pim_test::AddContact(app_.get(), u"John", u"", u"Doe");
    LONG ada = pim_test::AddContact(app_.get(), u"Ada", u"King", u"Lovelace");
    // With all three names empty the record holds no property, not even a file-as text, yet it
    // still has an identifier and is still listed.
    LONG nameless = pim_test::AddContact(app_.get(), u"", u"", u"");
    Ref<IContact> filed;
    ASSERT_EQ(app_->GetItemFromOid(ada, filed.dispatch_out()), S_OK);
    // A file-as text set by hand must win over the one built from the names, so Ada reads
    // "Countess" and not "Lovelace, King" or the like.
    pim_test::Write(filed.get(), &IContact::put_FileAs, u"Countess");
    ASSERT_EQ(filed->Save(), S_OK);

    HANDLE db = Open();
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    Record first = ReadRecord(db, &buffer_, &size_);
    EXPECT_EQ(first.oid, static_cast<CEOID>(john));
    // The empty middle name is absent, not present as an empty text. The file-as text was never
    // written: it is made of the last name, a comma and the first name.
    EXPECT_EQ(first.texts, (std::map<CEPROPID, std::u16string>{{CONTACTS_PROP_FIRST_NAME, u"John"},
                                                               {CONTACTS_PROP_LAST_NAME, u"Doe"},
                                                               {CONTACTS_PROP_FILEAS, u"Doe, John"}}));
    Record second = ReadRecord(db, &buffer_, &size_);
    EXPECT_EQ(second.oid, static_cast<CEOID>(ada));
    EXPECT_EQ(second.texts, (std::map<CEPROPID, std::u16string>{{CONTACTS_PROP_FIRST_NAME, u"Ada"},
                                                                {CONTACTS_PROP_MIDDLE_NAME, u"King"},
                                                                {CONTACTS_PROP_LAST_NAME, u"Lovelace"},
                                                                {CONTACTS_PROP_FILEAS, u"Countess"}}));
    Record third = ReadRecord(db, &buffer_, &size_);
    EXPECT_EQ(third.oid, static_cast<CEOID>(nameless));
    EXPECT_TRUE(third.texts.empty());
    // Cleared so that the code checked below can only come from the read that runs off the end.
    SetLastError(0);
    EXPECT_EQ(ReadRecord(db, &buffer_, &size_).oid, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(LocalSize(buffer_), size_);  // the caller's to LocalFree
    EXPECT_TRUE(CloseHandle(db));

    // And back: the record's identifier names the contact in Pocket Outlook.
    Ref<IContact> back;
    ASSERT_EQ(app_->GetItemFromOid(static_cast<LONG>(second.oid), back.dispatch_out()), S_OK);
    EXPECT_EQ(Read(back.get(), &IContact::get_MiddleName), u"King");
}

TEST_F(HostContactsDatabase, AnUnknownDatabaseIsNotFound) {
    WCHAR other[] = u"Appointments Database";
    SetLastError(0);
    EXPECT_EQ(CeOpenDatabase(nullptr, other, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // With a null name the identifier alone selects the database, and this one belongs to none.
    CEOID wrong = 0x1234;
    EXPECT_EQ(CeOpenDatabase(&wrong, nullptr, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    // Opened by name, it gives its identifier, which opens it again.
    CEOID oid = 0;
    HANDLE db = CeOpenDatabase(&oid, kName, 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    EXPECT_NE(oid, 0u);
    HANDLE again = CeOpenDatabase(&oid, nullptr, 0, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
    CloseHandle(db);
}

TEST_F(HostContactsDatabase, WithoutAutoIncrementTheReadStaysOnItsRecord) {
    LONG john = pim_test::AddContact(app_.get(), u"John", u"", u"Doe");
    // A second record is needed: had the cursor moved, the second read would return Jane.
    pim_test::AddContact(app_.get(), u"Jane", u"", u"Roe");
    HANDLE db = Open(0);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadRecord(db, &buffer_, &size_).oid, static_cast<CEOID>(john));
    EXPECT_EQ(ReadRecord(db, &buffer_, &size_).oid, static_cast<CEOID>(john));
    CloseHandle(db);
}

TEST_F(HostContactsDatabase, NamedPropertiesComeInTheOrderAskedAndFlagWhatIsMissing) {
    pim_test::AddContact(app_.get(), u"John", u"", u"Doe");
    HANDLE db = Open();
    // One property that is set, one that is empty on this contact, and one the store does not
    // know. The low word 0x001F marks the last as text, so it is its identifier and not its type
    // that finds no match.
    Record record = ReadRecord(db, &buffer_, &size_, {CONTACTS_PROP_LAST_NAME, CONTACTS_PROP_MIDDLE_NAME, 0x7777001F});
    EXPECT_EQ(record.texts, (std::map<CEPROPID, std::u16string>{{CONTACTS_PROP_LAST_NAME, u"Doe"}}));
    EXPECT_EQ(record.missing, (std::vector<CEPROPID>{CONTACTS_PROP_MIDDLE_NAME, 0x7777001F}));
    auto* values = reinterpret_cast<CEPROPVAL*>(buffer_);
    // The map in Record loses the order, so the first slot is checked in the raw buffer, which
    // stays as it was until the next read.
    EXPECT_EQ(values[0].propid, static_cast<CEPROPID>(CONTACTS_PROP_LAST_NAME));
    CloseHandle(db);
}

TEST_F(HostContactsDatabase, ASmallBufferWithoutReallocationReportsTheSizeNeeded) {
    pim_test::AddContact(app_.get(), u"John", u"", u"Doe");
    HANDLE db = Open();
    BYTE small[8] = {};
    // The call takes the address of the pointer, so a separate variable is passed and compared
    // with the array afterwards.
    BYTE* buffer = small;
    DWORD size = sizeof(small);
    WORD count = 0;
    SetLastError(0);
    EXPECT_EQ(CeReadRecordProps(db, 0, &count, nullptr, &buffer, &size), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Without the reallocation flag the caller's pointer must stay as it was; only the size is
    // changed.
    EXPECT_EQ(buffer, small);
    // Three properties and their texts: "John", "Doe", "Doe, John".
    EXPECT_EQ(size, 3 * sizeof(CEPROPVAL) + (5 + 4 + 10) * sizeof(WCHAR));
    std::vector<BYTE> enough(size);
    buffer = enough.data();
    // The handle advances on a read and there is only one contact, so success here also shows that
    // the failed read did not move the cursor.
    EXPECT_NE(CeReadRecordProps(db, 0, &count, nullptr, &buffer, &size), 0u);
    EXPECT_EQ(count, 3);
    CloseHandle(db);
}

TEST_F(HostContactsDatabase, SeeksByIdentifierIndexAndOffset) {
    std::vector<CEOID> oids;
    for (const char16_t* name : {u"A", u"B", u"C", u"D"}) {
        oids.push_back(static_cast<CEOID>(pim_test::AddContact(app_.get(), name, u"", u"")));
    }
    HANDLE db = Open();
    struct Case {
        DWORD type;
        // Unsigned, so a backward step is passed as its two's complement; the trace message casts
        // it back to show the sign.
        DWORD value;
        int expected;  // index, or -1 for no record
    };
    // The cases run in order on one handle, and the relative ones build on the seek before. From C
    // at 2, a step of -1 gives 1; the end less 3 gives 0, and 2 more gives 2 again. The last four
    // miss: 4 is past the final index 3, 2 - 3 and 3 - 4 are both -1, and no contact has the
    // raised identifier. Reordering the rows changes what is expected.
    const Case cases[] = {
        {CEDB_SEEK_CEOID, oids[2], 2},
        {CEDB_SEEK_CURRENT, static_cast<DWORD>(-1), 1},
        {CEDB_SEEK_BEGINNING, 3, 3},
        {CEDB_SEEK_END, 0, 3},
        {CEDB_SEEK_END, 3, 0},
        {CEDB_SEEK_CURRENT, 2, 2},
        {CEDB_SEEK_BEGINNING, 4, -1},
        {CEDB_SEEK_CURRENT, static_cast<DWORD>(-3), -1},
        {CEDB_SEEK_CEOID, oids[3] + 100, -1},
        {CEDB_SEEK_END, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << static_cast<LONG>(c.value));
        // No index among four records can be 99, so finding it unchanged shows that a failed seek
        // writes nothing there.
        DWORD index = 99;
        SetLastError(0);
        CEOID oid = CeSeekDatabase(db, c.type, c.value, &index);
        if (c.expected < 0) {
            EXPECT_EQ(oid, 0u);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
            EXPECT_EQ(index, 99u);
        } else {
            EXPECT_EQ(oid, oids[static_cast<size_t>(c.expected)]);
            EXPECT_EQ(index, static_cast<DWORD>(c.expected));
        }
    }
    // The read starts where the last good seek left it (C).
    EXPECT_EQ(ReadRecord(db, &buffer_, &size_).oid, oids[2]);
    CloseHandle(db);
}

TEST_F(HostContactsDatabase, ARecordRemovedUnderTheCursorIsSkipped) {
    LONG john = pim_test::AddContact(app_.get(), u"John", u"", u"Doe");
    LONG jane = pim_test::AddContact(app_.get(), u"Jane", u"", u"Roe");
    HANDLE db = Open();
    // Puts the cursor on John explicitly, so the deletion below removes the very record the next
    // read would return.
    ASSERT_EQ(CeSeekDatabase(db, CEDB_SEEK_CEOID, static_cast<CEOID>(john), nullptr), static_cast<CEOID>(john));
    Ref<IContact> contact;
    ASSERT_EQ(app_->GetItemFromOid(john, contact.dispatch_out()), S_OK);
    ASSERT_EQ(contact->Delete(), S_OK);
    EXPECT_EQ(ReadRecord(db, &buffer_, &size_).oid, static_cast<CEOID>(jane));
    CloseHandle(db);
}

TEST_F(HostContactsDatabase, RefusesBadHandlesAndArguments) {
    WORD count = 0;
    SetLastError(0);
    EXPECT_EQ(CeReadRecordProps(INVALID_HANDLE_VALUE, CEDB_ALLOWREALLOC, &count, nullptr, &buffer_, &size_), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE db = Open();
    // The count is required even when no list of properties is given. The code expected here
    // differs from the handle error above, so that earlier one cannot satisfy the check.
    EXPECT_EQ(CeReadRecordProps(db, CEDB_ALLOWREALLOC, nullptr, nullptr, &buffer_, &size_), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CeSeekDatabase(db, 0x40, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(db);
}

}  // namespace
