// Pocket Outlook over the contact store: every property written through
// IContact comes back whole, from another application object too; items,
// folders and the logon rules.
#include <gtest/gtest.h>
#include <pimstore.h>

#include <string>
#include <thread>
#include <vector>

#include "pim_test_util.h"

namespace {

using pim_test::Read;
using pim_test::Ref;
using pim_test::Write;

// Texts are driven through a table that pairs each getter with its setter, so one loop can write
// them and another can read them back through a second application. The remaining tests follow a
// contact through its life: created with identifier 0, given a real one by its first save,
// replaced by later saves, and refused everywhere once deleted. Tests that compare states fetch
// the contact again by identifier, so they see what was stored and not what an object still holds
// in memory. A logged-on application comes first in each of them, except where the logon itself is
// tested.
struct TextProperty {
    const char* name;
    HRESULT (IContact::*get)(BSTR*);
    HRESULT (IContact::*put)(BSTR);
};

// A row's position decides its test value: row 0 ends in 'A' and the last, row 38, in 'g' (65 + 38
// = 103). A property stored in another's place therefore reads back the wrong ending. The name
// serves only to label a failure.
const TextProperty kTexts[] = {
    {"FirstName", &IContact::get_FirstName, &IContact::put_FirstName},
    {"MiddleName", &IContact::get_MiddleName, &IContact::put_MiddleName},
    {"LastName", &IContact::get_LastName, &IContact::put_LastName},
    {"Title", &IContact::get_Title, &IContact::put_Title},
    {"Suffix", &IContact::get_Suffix, &IContact::put_Suffix},
    {"FileAs", &IContact::get_FileAs, &IContact::put_FileAs},
    {"JobTitle", &IContact::get_JobTitle, &IContact::put_JobTitle},
    {"CompanyName", &IContact::get_CompanyName, &IContact::put_CompanyName},
    {"Department", &IContact::get_Department, &IContact::put_Department},
    {"OfficeLocation", &IContact::get_OfficeLocation, &IContact::put_OfficeLocation},
    {"WebPage", &IContact::get_WebPage, &IContact::put_WebPage},
    {"Body", &IContact::get_Body, &IContact::put_Body},
    {"Email1Address", &IContact::get_Email1Address, &IContact::put_Email1Address},
    {"Email2Address", &IContact::get_Email2Address, &IContact::put_Email2Address},
    {"Email3Address", &IContact::get_Email3Address, &IContact::put_Email3Address},
    {"HomeTelephoneNumber", &IContact::get_HomeTelephoneNumber, &IContact::put_HomeTelephoneNumber},
    {"Home2TelephoneNumber", &IContact::get_Home2TelephoneNumber, &IContact::put_Home2TelephoneNumber},
    {"HomeFaxNumber", &IContact::get_HomeFaxNumber, &IContact::put_HomeFaxNumber},
    {"BusinessTelephoneNumber", &IContact::get_BusinessTelephoneNumber, &IContact::put_BusinessTelephoneNumber},
    {"Business2TelephoneNumber", &IContact::get_Business2TelephoneNumber, &IContact::put_Business2TelephoneNumber},
    {"BusinessFaxNumber", &IContact::get_BusinessFaxNumber, &IContact::put_BusinessFaxNumber},
    {"MobileTelephoneNumber", &IContact::get_MobileTelephoneNumber, &IContact::put_MobileTelephoneNumber},
    {"CarTelephoneNumber", &IContact::get_CarTelephoneNumber, &IContact::put_CarTelephoneNumber},
    {"PagerNumber", &IContact::get_PagerNumber, &IContact::put_PagerNumber},
    {"HomeAddressStreet", &IContact::get_HomeAddressStreet, &IContact::put_HomeAddressStreet},
    {"HomeAddressCity", &IContact::get_HomeAddressCity, &IContact::put_HomeAddressCity},
    {"HomeAddressState", &IContact::get_HomeAddressState, &IContact::put_HomeAddressState},
    {"HomeAddressPostalCode", &IContact::get_HomeAddressPostalCode, &IContact::put_HomeAddressPostalCode},
    {"HomeAddressCountry", &IContact::get_HomeAddressCountry, &IContact::put_HomeAddressCountry},
    {"BusinessAddressStreet", &IContact::get_BusinessAddressStreet, &IContact::put_BusinessAddressStreet},
    {"BusinessAddressCity", &IContact::get_BusinessAddressCity, &IContact::put_BusinessAddressCity},
    {"BusinessAddressState", &IContact::get_BusinessAddressState, &IContact::put_BusinessAddressState},
    {"BusinessAddressPostalCode", &IContact::get_BusinessAddressPostalCode, &IContact::put_BusinessAddressPostalCode},
    {"BusinessAddressCountry", &IContact::get_BusinessAddressCountry, &IContact::put_BusinessAddressCountry},
    {"OtherAddressStreet", &IContact::get_OtherAddressStreet, &IContact::put_OtherAddressStreet},
    {"OtherAddressCity", &IContact::get_OtherAddressCity, &IContact::put_OtherAddressCity},
    {"OtherAddressState", &IContact::get_OtherAddressState, &IContact::put_OtherAddressState},
    {"OtherAddressPostalCode", &IContact::get_OtherAddressPostalCode, &IContact::put_OtherAddressPostalCode},
    {"OtherAddressCountry", &IContact::get_OtherAddressCountry, &IContact::put_OtherAddressCountry},
};

// A distinct value per property; non-ASCII and a character beyond the BMP
// show the texts are kept unit for unit.
std::u16string ValueFor(size_t i) { return u"v\u00E9\U0001F600-" + std::u16string(1, static_cast<char16_t>(u'A' + i)); }

class HostContactsPoom : public pim_test::PimTest {};

TEST_F(HostContactsPoom, EveryPropertyWrittenComesBackFromAnotherApplication) {
    // Declared outside the block because the identifier is all that passes from the first
    // application to the second.
    LONG oid = 0;
    {
        auto app = pim_test::LoggedOnApp();
        ASSERT_TRUE(app);
        Ref<IContact> contact;
        ASSERT_EQ(app->CreateItem(olContactItem, contact.dispatch_out()), S_OK);
        ASSERT_EQ(contact->get_Oid(&oid), S_OK);
        EXPECT_EQ(oid, 0);  // not stored yet
        // The row for FileAs comes after the names, and its own value must come back, not one
        // built from them.
        for (size_t i = 0; i < std::size(kTexts); ++i) Write(contact.get(), kTexts[i].put, ValueFor(i).c_str());
        EXPECT_EQ(contact->put_Birthday(25948.0), S_OK);
        ASSERT_EQ(contact->Save(), S_OK);
        ASSERT_EQ(contact->get_Oid(&oid), S_OK);
        EXPECT_NE(oid, 0);
        // Leaving the block then releases the contact and its application, so the reads below
        // cannot lean on either.
        EXPECT_EQ(app->Logoff(), S_OK);
    }
    auto other = pim_test::LoggedOnApp();
    ASSERT_TRUE(other);
    Ref<IContact> read;
    ASSERT_EQ(other->GetItemFromOid(oid, read.dispatch_out()), S_OK);
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        SCOPED_TRACE(kTexts[i].name);
        EXPECT_EQ(Read(read.get(), kTexts[i].get), ValueFor(i));
    }
    DATE birthday = 0;
    ASSERT_EQ(read->get_Birthday(&birthday), S_OK);
    // Whole days are held exactly in a double, so plain equality is enough.
    EXPECT_EQ(birthday, 25948.0);
}

TEST_F(HostContactsPoom, UnsetTextsReadEmptyAndAMissingBirthdayReadsTheNoDateValue) {
    auto app = pim_test::LoggedOnApp();
    ASSERT_TRUE(app);
    LONG oid = pim_test::AddContact(app.get(), u"John", u"", u"Doe");
    Ref<IContact> contact;
    ASSERT_EQ(app->GetItemFromOid(oid, contact.dispatch_out()), S_OK);
    // The middle name was written as an empty text and the body was never written, yet both must
    // read the same. Read would return "(null)" for a null string, so the getter has to hand out a
    // real, empty one.
    EXPECT_EQ(Read(contact.get(), &IContact::get_MiddleName), u"");
    EXPECT_EQ(Read(contact.get(), &IContact::get_Body), u"");
    // Zero is itself a valid date, 1899-12-30, so the getter must overwrite it with 949998, which
    // is 4501-01-01.
    DATE birthday = 0;
    ASSERT_EQ(contact->get_Birthday(&birthday), S_OK);
    EXPECT_EQ(birthday, 949998.0);
}

TEST_F(HostContactsPoom, ASecondSaveReplacesTheWholeContact) {
    auto app = pim_test::LoggedOnApp();
    ASSERT_TRUE(app);
    LONG oid = pim_test::AddContact(app.get(), u"John", u"Q", u"Doe");
    {
        Ref<IContact> contact;
        ASSERT_EQ(app->GetItemFromOid(oid, contact.dispatch_out()), S_OK);
        Write(contact.get(), &IContact::put_FirstName, u"Jane");
        // A null string clears the text, just as an empty one would: it reads back empty below.
        EXPECT_EQ(contact->put_MiddleName(nullptr), S_OK);
        EXPECT_EQ(contact->put_Birthday(36526.0), S_OK);
        ASSERT_EQ(contact->Save(), S_OK);
        LONG same = 0;
        contact->get_Oid(&same);
        // Saving a contact that is already stored writes over it and keeps its identifier, so no
        // second contact appears under a new one.
        EXPECT_EQ(same, oid);
    }
    Ref<IContact> again;
    ASSERT_EQ(app->GetItemFromOid(oid, again.dispatch_out()), S_OK);
    EXPECT_EQ(Read(again.get(), &IContact::get_FirstName), u"Jane");
    EXPECT_EQ(Read(again.get(), &IContact::get_MiddleName), u"");
    // Never touched on the fetched object, so it shows that a save carries along the values loaded
    // with the contact.
    EXPECT_EQ(Read(again.get(), &IContact::get_LastName), u"Doe");
    // Writing the no-date value clears the birthday again.
    EXPECT_EQ(again->put_Birthday(949998.0), S_OK);
    // This save has no new text to write; only the cleared birthday distinguishes it from the one
    // before.
    ASSERT_EQ(again->Save(), S_OK);
    Ref<IContact> third;
    ASSERT_EQ(app->GetItemFromOid(oid, third.dispatch_out()), S_OK);
    DATE birthday = 0;
    third->get_Birthday(&birthday);
    EXPECT_EQ(birthday, 949998.0);
}

TEST_F(HostContactsPoom, DeletedContactsAreGoneForEveryone) {
    auto app = pim_test::LoggedOnApp();
    auto other = pim_test::LoggedOnApp();
    ASSERT_TRUE(app && other);
    LONG oid = pim_test::AddContact(app.get(), u"John", u"", u"Doe");
    Ref<IContact> held;  // another process still has it open
    // Fetched before the deletion, so this object keeps a full copy of a contact that is about to
    // vanish.
    ASSERT_EQ(other->GetItemFromOid(oid, held.dispatch_out()), S_OK);
    Ref<IContact> contact;
    ASSERT_EQ(app->GetItemFromOid(oid, contact.dispatch_out()), S_OK);
    ASSERT_EQ(contact->Delete(), S_OK);
    EXPECT_EQ(contact->Delete(), E_FAIL);  // no longer stored
    Ref<IContact> gone;
    // The application is logged on, so the refusal is about the identifier; a logged-off
    // application answers E_FAIL instead.
    EXPECT_EQ(app->GetItemFromOid(oid, gone.dispatch_out()), E_INVALIDARG);
    EXPECT_EQ(gone.get(), nullptr);
    // Saving the stale copy does not bring it back under its old identifier.
    EXPECT_EQ(held->Save(), E_FAIL);
    EXPECT_EQ(other->GetItemFromOid(oid, gone.dispatch_out()), E_INVALIDARG);
}

TEST_F(HostContactsPoom, ThreadsWithTheirOwnApplicationsShareTheStore) {
    // Four threads adding ten contacts each must leave 40; a lost or overwritten save would make
    // the final count smaller.
    constexpr int kThreads = 4, kEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            // COM is initialised per thread, so the fixture's call does not cover these. A failed
            // ASSERT returns from the lambda only, not from the test.
            ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
            {
                // The inner block releases the application before CoUninitialize runs on this
                // thread.
                auto app = pim_test::LoggedOnApp();
                ASSERT_TRUE(app);
                for (int i = 0; i < kEach; ++i) EXPECT_NE(pim_test::AddContact(app.get(), u"A", u"B", u"C"), 0);
            }
            CoUninitialize();
        });
    }
    // Every thread has to finish before the count, which is taken through an application created
    // afterwards.
    for (auto& thread : threads) thread.join();
    auto app = pim_test::LoggedOnApp();
    ASSERT_TRUE(app);
    EXPECT_EQ(pim_test::ContactCount(app.get()), kThreads * kEach);
}

TEST_F(HostContactsPoom, TheContactsFolderListsEveryStoredContact) {
    auto app = pim_test::LoggedOnApp();
    ASSERT_TRUE(app);
    LONG first = pim_test::AddContact(app.get(), u"Ada", u"", u"Lovelace");
    LONG second = pim_test::AddContact(app.get(), u"Alan", u"", u"Turing");
    Ref<IFolder> folder;
    ASSERT_EQ(app->GetDefaultFolder(olFolderContacts, folder.out()), S_OK);
    int type = 0;
    EXPECT_EQ(folder->get_DefaultItemType(&type), S_OK);
    EXPECT_EQ(type, olContactItem);
    Ref<IPOutlookItemCollection> items;
    ASSERT_EQ(folder->get_Items(items.out()), S_OK);
    int count = 0;
    ASSERT_EQ(items->get_Count(&count), S_OK);
    // Fatal on a mismatch, because the loop below uses the count to index an array of two.
    ASSERT_EQ(count, 2);
    const LONG expected[] = {first, second};
    // Items are numbered from 1 and the array from 0, so item 1 is compared with expected[0].
    for (int i = 1; i <= count; ++i) {
        Ref<IContact> contact;
        ASSERT_EQ(items->Item(i, contact.dispatch_out()), S_OK);
        LONG oid = 0;
        contact->get_Oid(&oid);
        EXPECT_EQ(oid, expected[i - 1]);
    }
    Ref<IDispatch> none;
    // With two contacts the valid numbers are 1 and 2, so 0 and 3 are the nearest ones outside.
    EXPECT_EQ(items->Item(0, none.out()), E_INVALIDARG);
    EXPECT_EQ(items->Item(3, none.out()), E_INVALIDARG);
    // Add makes a new contact that is stored by its Save.
    Ref<IContact> added;
    ASSERT_EQ(items->Add(added.dispatch_out()), S_OK);
    Write(added.get(), &IContact::put_LastName, u"Hopper");
    ASSERT_EQ(added->Save(), S_OK);
    // ContactCount fetches the folder's items afresh, so the two contacts from the start and the
    // added one make 3.
    EXPECT_EQ(pim_test::ContactCount(app.get()), 3);
}

TEST_F(HostContactsPoom, OnlyContactsAreCarriedAndOnlyWhileLoggedOn) {
    Ref<IPOutlookApp> app;
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.void_out()),
              S_OK);
    Ref<IFolder> folder;
    Ref<IDispatch> item;
    // Logged off, requests that would otherwise be valid get E_FAIL. Once logged on, a wrong kind
    // of folder or item gets E_INVALIDARG, so the code tells a missing logon from a bad argument.
    EXPECT_EQ(app->GetDefaultFolder(olFolderContacts, folder.out()), E_FAIL);
    EXPECT_EQ(app->CreateItem(olContactItem, item.out()), E_FAIL);
    EXPECT_EQ(app->GetItemFromOid(1, item.out()), E_FAIL);
    ASSERT_EQ(app->Logon(NULL), S_OK);
    EXPECT_EQ(app->Logon(NULL), S_OK);  // again: still logged on
    EXPECT_EQ(app->GetDefaultFolder(olFolderCalendar, folder.out()), E_INVALIDARG);
    EXPECT_EQ(app->CreateItem(olAppointmentItem, item.out()), E_INVALIDARG);
    // Zero is what an unsaved contact reports, so it never names a stored one.
    EXPECT_EQ(app->GetItemFromOid(0, item.out()), E_INVALIDARG);
    ASSERT_EQ(app->CreateItem(olContactItem, item.out()), S_OK);
    ASSERT_EQ(app->Logoff(), S_OK);
    // A separate pointer, because out() releases what it holds: passing item again would drop the
    // contact that is saved below.
    Ref<IDispatch> refused;
    EXPECT_EQ(app->CreateItem(olContactItem, refused.out()), E_FAIL);
    // An item made while logged on can still be saved.
    Ref<IContact> contact;
    // QueryInterface adds a reference of its own, so item and contact each release one.
    ASSERT_EQ(item->QueryInterface(IID_IContact, contact.void_out()), S_OK);
    EXPECT_EQ(contact->Save(), S_OK);
    BSTR version = nullptr;
    // Unlike the item and folder calls, the version can be read after logging off, and its string
    // is handed back through the application's own SysFreeString.
    ASSERT_EQ(app->get_Version(&version), S_OK);
    EXPECT_EQ(app->SysFreeString(version), S_OK);
}

}  // namespace
