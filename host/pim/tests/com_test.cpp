// COM as the device's programs use it: apartments, creating Pocket
// Outlook's application object, interface identity and BSTRs.
#include <gtest/gtest.h>
#include <pimstore.h>

#include <cstring>
#include <thread>

#include "pim_test_util.h"

namespace {

using pim_test::Ref;

TEST(HostComBstr, HoldsItsLengthBeforeAndANulAfter) {
    BSTR s = SysAllocString(u"abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    // Three UTF-16 units of two bytes each; neither length includes the terminator.
    EXPECT_EQ(SysStringByteLen(s), 6u);
    DWORD prefix = 0;
    // The prefix sits in the four bytes just before the characters and counts bytes, so it is 6
    // rather than 3. Copying it out avoids reading a DWORD through a WCHAR pointer.
    std::memcpy(&prefix, reinterpret_cast<BYTE*>(s) - sizeof(DWORD), sizeof(DWORD));
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(std::u16string(s), u"abc");
    SysFreeString(s);
}

TEST(HostComBstr, KeepsEmbeddedNulsAndEmptyTexts) {
    // The explicit length carries the text past its inner null; SysAllocString would have stopped
    // after the first letter.
    BSTR s = SysAllocStringLen(u"a\0b", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::u16string(s, SysStringLen(s)), std::u16string(u"a\0b", 3));
    // The terminator comes after the three counted characters, not at the inner null.
    EXPECT_EQ(s[3], u'\0');
    // An empty text is a real allocation of length 0, distinct from a null BSTR, and has to be
    // freed too.
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(s);
    SysFreeString(empty);
}

TEST(HostComBstr, NullIsNoStringAndFreesQuietly) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    // Nothing to compare here: the test passes this step by not crashing.
    SysFreeString(nullptr);
    BSTR s = SysAllocString(u"old");
    // The call frees the old string and stores a new pointer in s, so only the final s is freed
    // below.
    EXPECT_TRUE(SysReAllocString(&s, u"newer"));
    EXPECT_EQ(std::u16string(s), u"newer");
    SysFreeString(s);
}

TEST(HostComCreate, NeedsComOnTheCallingThread) {
    // A junk pointer, so the null check below proves that the failed call cleared it.
    IPOutlookApp* app = reinterpret_cast<IPOutlookApp*>(0x1);
    EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                               reinterpret_cast<void**>(&app)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(app, nullptr);
}

TEST(HostComCreate, InitialisationIsCountedPerThread) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // S_FALSE means COM was already initialised on this thread, yet it still adds to the count and
    // needs its own CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // A refused change of mode adds nothing, so the count stays at two, matching the two
    // CoUninitialize calls below.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    HRESULT other = S_OK;
    // A fresh thread has no count of its own, whatever the calling thread did. Joining at once
    // makes it safe to read its result from here.
    std::thread([&] {
        void* p = nullptr;
        other = CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, &p);
    }).join();
    EXPECT_EQ(other, CO_E_NOTINITIALIZED);
    CoUninitialize();
    Ref<IPOutlookApp> app;
    EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.void_out()),
              S_OK);  // one count left
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.void_out()),
              CO_E_NOTINITIALIZED);
}

class HostComCreateTest : public pim_test::PimTest {};

TEST_F(HostComCreateTest, RefusesWhatTheDeviceDoesNotCarry) {
    // An arbitrary class identifier, differing from the application's.
    static const CLSID kOther = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    struct Case {
        const char* what;
        const CLSID* clsid;
        DWORD context;
        bool outer;
        const IID* iid;
        HRESULT expected;
    };
    // Each row differs from a valid call in one respect only, so the expected code can be traced
    // to that one cause.
    const Case cases[] = {
        {"another class", &kOther, CLSCTX_INPROC_SERVER, false, &IID_IPOutlookApp, REGDB_E_CLASSNOTREG},
        {"a local server", &CLSID_Application, CLSCTX_LOCAL_SERVER, false, &IID_IPOutlookApp, REGDB_E_CLASSNOTREG},
        {"aggregation", &CLSID_Application, CLSCTX_INPROC_SERVER, true, &IID_IPOutlookApp, CLASS_E_NOAGGREGATION},
        {"a contact's interface", &CLSID_Application, CLSCTX_INPROC_SERVER, false, &IID_IContact, E_NOINTERFACE},
    };
    // Aggregation needs a real outer object to pass in, and creating it also shows that the
    // unaltered call succeeds.
    Ref<IPOutlookApp> outer;
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, outer.void_out()),
              S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set to junk anew for each row, so that a null afterwards must come from the call.
        void* p = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(CoCreateInstance(*c.clsid, c.outer ? outer.get() : nullptr, c.context, *c.iid, &p), c.expected);
        EXPECT_EQ(p, nullptr);
    }
}

// COM identifies an object by its IUnknown pointer: asking for IUnknown must give the same address
// whichever interface is asked, while other interfaces may have other addresses.
TEST_F(HostComCreateTest, OneObjectBehindEveryInterfaceItHas) {
    Ref<IUnknown> unknown;
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, unknown.void_out()),
              S_OK);
    Ref<IPOutlookApp> app;
    Ref<IDispatch> dispatch;
    ASSERT_EQ(unknown->QueryInterface(IID_IPOutlookApp, app.void_out()), S_OK);
    ASSERT_EQ(app->QueryInterface(IID_IDispatch, dispatch.void_out()), S_OK);
    Ref<IUnknown> again;
    ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, again.void_out()), S_OK);
    EXPECT_EQ(again.get(), unknown.get());
    // The refusal must not add a reference either, or the counts that follow would be one too
    // high.
    EXPECT_EQ(app->QueryInterface(IID_IPOutlookApp, nullptr), E_POINTER);
    // Four references now: unknown, app, dispatch, again.
    EXPECT_EQ(app->AddRef(), 5u);
    // Undoes the AddRef above, so the four holders can each release once at the end.
    EXPECT_EQ(app->Release(), 4u);
    // Starts at 7 so that the zero must have been written by the call; zero says the object offers
    // no type information.
    UINT count = 7;
    EXPECT_EQ(app->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(HostComCreateTest, ContactsHaveTheirOwnInterface) {
    auto app = pim_test::LoggedOnApp();
    ASSERT_TRUE(app);
    Ref<IDispatch> item;
    ASSERT_EQ(app->CreateItem(olContactItem, item.out()), S_OK);
    Ref<IContact> contact;
    ASSERT_EQ(item->QueryInterface(IID_IContact, contact.void_out()), S_OK);
    // The contact and the item it was queried from are one object, reached here through the same
    // IDispatch base.
    EXPECT_EQ(static_cast<IDispatch*>(contact.get()), item.get());
    Ref<IPOutlookApp> owner;
    ASSERT_EQ(contact->get_Application(owner.out()), S_OK);
    // The contact hands back the very application that created it, not another instance.
    EXPECT_EQ(owner.get(), app.get());
    Ref<IFolder> not_a_folder;
    EXPECT_EQ(item->QueryInterface(IID_IFolder, not_a_folder.void_out()), E_NOINTERFACE);
}

}  // namespace
