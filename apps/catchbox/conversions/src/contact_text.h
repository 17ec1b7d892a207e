// A contact's text properties as the conversions reach them: a getter and
// setter pair per property, and a text read through one.
#pragma once

#include <pimstore.h>

using TextGetter = HRESULT (IContact::*)(BSTR*);
using TextPutter = HRESULT (IContact::*)(BSTR);

struct ContactField {
    TextGetter get;
    TextPutter put;
};

#define CONTACT_FIELD(Name) \
    ContactField { &IContact::get_##Name, &IContact::put_##Name }

// Writes `text` through a new BSTR; false when the contact refuses it.
bool PutContactText(IContact* contact, TextPutter put, const WCHAR* text);

// A text read from a contact, freed when it goes: through the application
// that handed it out when one is given, else with SysFreeString.
class ContactText {
public:
    ContactText(IContact* contact, TextGetter get, IPOutlookApp* owner = nullptr);
    ~ContactText();
    ContactText(const ContactText&) = delete;
    ContactText& operator=(const ContactText&) = delete;

    // The read succeeded.
    bool read() const { return read_; }
    // The text; empty (never null) when the read failed.
    const WCHAR* text() const { return value_ != nullptr ? value_ : TEXT(""); }
    WCHAR* writable() { return value_; }
    bool empty() const { return value_ == nullptr || value_[0] == 0; }

private:
    BSTR value_ = nullptr;
    IPOutlookApp* owner_;
    bool read_ = false;
};
