// Injected failures: creating the application, logging on, saving a
// contact and opening the contacts database each fail as asked, and a
// failed save writes nothing.
#include <gtest/gtest.h>
#include <pimstore.h>

#include "host_testing/contacts.h"
#include "pim_test_util.h"

namespace {

using host_testing::PimFaults;
using host_testing::ScopedContactFaults;
using pim_test::Ref;

// Each test names one operation and the result it must fail with in a ScopedContactFaults, makes
// the call, and checks both the result and the state left behind. The fault lasts as long as that
// object, so steps that must succeed stand before it or after its scope closes.
class HostContactsFaults : public pim_test::PimTest {};

TEST_F(HostContactsFaults, CreationFailsWithTheInjectedResult) {
    ScopedContactFaults faults({.create = E_OUTOFMEMORY});
    // Starts non-null, so the null check below shows that a failed creation clears the output.
    void* app = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, &app),
              E_OUTOFMEMORY);
    EXPECT_EQ(app, nullptr);
}

TEST_F(HostContactsFaults, LogonFailsAndLeavesTheApplicationLoggedOff) {
    Ref<IPOutlookApp> app;
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.void_out()),
              S_OK);
    {
        ScopedContactFaults faults({.logon = E_FAIL});
        EXPECT_EQ(app->Logon(NULL), E_FAIL);
        Ref<IDispatch> item;
        // Only the logon was told to fail; creating an item is refused because the application is
        // still logged off.
        EXPECT_EQ(app->CreateItem(olContactItem, item.out()), E_FAIL);
    }
    EXPECT_EQ(app->Logon(NULL), S_OK);  // the fault is gone with its scope
}

TEST_F(HostContactsFaults, AFailedSaveWritesNothing) {
    auto app = pim_test::LoggedOnApp();
    ASSERT_TRUE(app);
    Ref<IContact> contact;
    ASSERT_EQ(app->CreateItem(olContactItem, contact.dispatch_out()), S_OK);
    pim_test::Write(contact.get(), &IContact::put_LastName, u"Doe");
    {
        ScopedContactFaults faults({.save = E_ACCESSDENIED});
        EXPECT_EQ(contact->Save(), E_ACCESSDENIED);
    }
    // Starts at -1, so the 0 expected below must come from the getter: the contact has no
    // identifier yet.
    LONG oid = -1;
    contact->get_Oid(&oid);
    EXPECT_EQ(oid, 0);
    EXPECT_EQ(pim_test::ContactCount(app.get()), 0);
}

TEST_F(HostContactsFaults, OpeningTheDatabaseFailsWithTheInjectedError) {
    ScopedContactFaults faults({.open = ERROR_SHARING_VIOLATION});
    WCHAR name[] = u"Contacts Database";
    SetLastError(0);
    // Name and arguments are otherwise good, so the injected code is the only reason to fail.
    EXPECT_EQ(CeOpenDatabase(nullptr, name, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

}  // namespace
