// Shared by the conversions' tests: a fresh device with COM, the contact
// store read back through Pocket Outlook and through the contacts database,
// device files, and the import's log and message boxes recorded.
#pragma once

#include <gtest/gtest.h>
#include <pimstore.h>

#include <map>
#include <string>
#include <vector>

#include <host_testing/device.h>

namespace conversion_test {

template <typename T>
class Ref {
public:
    Ref() = default;
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void** void_out() {
        reset();
        return reinterpret_cast<void**>(&p_);
    }
    IDispatch** dispatch_out() { return reinterpret_cast<IDispatch**>(void_out()); }
    void reset() {
        if (p_ != nullptr) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// A contact as the texts it holds (property name to text; unset texts left
// out) and "Birthday" as the DATE's day number when one is set.
using ContactView = std::map<std::string, std::u16string>;

// Every stored contact through Pocket Outlook, in store order.
std::vector<ContactView> ContactsByPocketOutlook(IPOutlookApp* app);
// First, middle and last name and the listing text of every record of
// "Contacts Database", keyed as in ContactView ("FileAs" is the listing).
std::vector<ContactView> ContactsByDatabase();
// The names part of a ContactView, as the database shows it.
ContactView NamesOf(const ContactView& contact);
// A ContactView on one line of UTF-8 ("key=text" joined by "|"; "\", "|",
// CR and LF escaped), as a program on another handheld prints it.
std::string ContactLine(const ContactView& contact);

// Sets the named texts (keys as in ContactView; "Birthday" as a day
// number) on a new contact and saves it; returns it (unreleased).
IContact* SaveContact(IPOutlookApp* app, const ContactView& texts);

std::string ReadDeviceFile(const WCHAR* path);
void WriteDeviceFile(const WCHAR* path, const std::string& bytes);
// A file of the tests' folder of cards and golden outputs.
std::string ReadTestFile(const std::string& name);

// What the import told the program.
struct Alert {
    UINT id;
    std::u16string argument;
    bool operator==(const Alert&) const = default;
};

// A fresh device, COM on the test's thread, a logged-on application and
// the import's feedback recorded.
class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::vector<std::u16string>& reports();
    static std::vector<Alert>& alerts();

    host_testing::TempDeviceRoot root_;
    Ref<IPOutlookApp> app_;
};

}  // namespace conversion_test
