/*
 * Carries texts into and out of a contact as BSTRs, each freed here once used.
 */
#include "contact_text.h"

bool PutContactText(IContact* contact, TextPutter put, const WCHAR* text) {
    BSTR value = SysAllocString(text);
    if (value == nullptr) return false;
    const HRESULT result = (contact->*put)(value);
    SysFreeString(value);
    return SUCCEEDED(result);
}

ContactText::ContactText(IContact* contact, TextGetter get, IPOutlookApp* owner) : owner_(owner) {
    read_ = SUCCEEDED((contact->*get)(&value_));
    // Whatever a failed getter left behind is dropped, so the destructor never frees it.
    if (!read_) value_ = nullptr;
}

ContactText::~ContactText() {
    if (value_ == nullptr) return;
    if (owner_ != nullptr)
        owner_->SysFreeString(value_);
    else
        SysFreeString(value_);
}
