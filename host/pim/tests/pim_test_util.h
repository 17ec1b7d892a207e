// Shared by the contacts tests: an owning COM pointer, COM set up for one
// test on a fresh device, and a logged-on application.
#pragma once

#include <gtest/gtest.h>
#include <pimstore.h>

#include <string>

#include "host_testing/device.h"

namespace pim_test {

template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // The out-parameter slot, for calls that hand out a reference.
    T** out() {
        reset();
        return &p_;
    }
    void** void_out() { return reinterpret_cast<void**>(out()); }
    IDispatch** dispatch_out() { return reinterpret_cast<IDispatch**>(out()); }
    void reset() {
        if (p_ != nullptr) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// Reads a text through a getter and frees the BSTR.
template <typename Getter>
std::u16string Read(IContact* contact, Getter getter) {
    BSTR value = nullptr;
    EXPECT_EQ((contact->*getter)(&value), S_OK);
    std::u16string out = value != nullptr ? std::u16string(value, SysStringLen(value)) : u"(null)";
    SysFreeString(value);
    return out;
}

template <typename Putter>
void Write(IContact* contact, Putter putter, const char16_t* text) {
    BSTR value = SysAllocString(text);
    EXPECT_EQ((contact->*putter)(value), S_OK);
    SysFreeString(value);
}

// A logged-on application object, or an empty Ref (with a test failure).
inline Ref<IPOutlookApp> LoggedOnApp() {
    Ref<IPOutlookApp> app;
    EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.void_out()),
              S_OK);
    if (app && app->Logon(NULL) != S_OK) {
        ADD_FAILURE() << "Logon failed";
        app.reset();
    }
    return app;
}

// A new contact with the given names, saved; returns its identifier.
inline LONG AddContact(IPOutlookApp* app, const char16_t* first, const char16_t* middle, const char16_t* last) {
    Ref<IContact> contact;
    EXPECT_EQ(app->CreateItem(olContactItem, contact.dispatch_out()), S_OK);
    if (!contact) return 0;
    Write(contact.get(), &IContact::put_FirstName, first);
    Write(contact.get(), &IContact::put_MiddleName, middle);
    Write(contact.get(), &IContact::put_LastName, last);
    EXPECT_EQ(contact->Save(), S_OK);
    LONG oid = 0;
    EXPECT_EQ(contact->get_Oid(&oid), S_OK);
    return oid;
}

// The contacts folder's items as they stand now.
inline Ref<IPOutlookItemCollection> ContactItems(IPOutlookApp* app) {
    Ref<IFolder> folder;
    Ref<IPOutlookItemCollection> items;
    EXPECT_EQ(app->GetDefaultFolder(olFolderContacts, folder.out()), S_OK);
    if (folder) {
        EXPECT_EQ(folder->get_Items(items.out()), S_OK);
    }
    return items;
}

// How many contacts the store holds (-1 when it cannot tell).
inline int ContactCount(IPOutlookApp* app) {
    auto items = ContactItems(app);
    int count = -1;
    if (items) {
        EXPECT_EQ(items->get_Count(&count), S_OK);
    }
    return count;
}

// A fresh device with COM initialised on the test's thread.
class PimTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }

    host_testing::TempDeviceRoot root_;
};

}  // namespace pim_test
