// A Pocket Outlook contact: a record held in memory until Save writes it.
#include <mutex>
#include <new>

#include "pim/app_child.h"
#include "pim/outlook_app.h"
#include "pim/hooks/pim_hooks.h"

namespace host::pim {
namespace {

// Property calls read and change only the record in memory, and the store sees it when Save or
// Delete is called. The record's oid links the two: 0 means not stored, and Save fills it in. One
// mutex per contact guards the record, and it stays held during store calls, so the contact's lock
// is taken before the store's.
class Contact final : public AppChild<IContact> {
public:
    Contact(std::shared_ptr<ContactStore> store, IPOutlookApp* app, ContactRecord record)
        : AppChild(app), store_(std::move(store)), record_(std::move(record)) {}

// Makes a getter and setter for each name in the list that also defines ContactText, so the
// properties and the enum stay in step.
#define X(name)                                                                            \
    HRESULT get_##name(BSTR* value) override { return GetText(ContactText::name, value); } \
    HRESULT put_##name(BSTR value) override { return PutText(ContactText::name, value); }
#include "pim/contact_texts.inc"
#undef X

    HRESULT get_Birthday(DATE* pdate) override {
        if (pdate == nullptr) return E_POINTER;
        std::lock_guard lock(lock_);
        *pdate = record_.birthday.value_or(kNoBirthday);
        return S_OK;
    }
    HRESULT put_Birthday(DATE date) override {
        std::lock_guard lock(lock_);
        // Writing the no-date value clears the birthday, as reading it shows.
        if (date == kNoBirthday)
            record_.birthday.reset();
        else
            record_.birthday = date;
        return S_OK;
    }
    HRESULT get_Oid(LONG* poid) override {
        if (poid == nullptr) return E_POINTER;
        std::lock_guard lock(lock_);
        *poid = static_cast<LONG>(record_.oid);
        return S_OK;
    }
    HRESULT Save() override {
        // A set fault is returned before the store is touched, leaving the record as it was.
        if (HRESULT fault = CurrentPimFaults().save; FAILED(fault)) return fault;
        std::lock_guard lock(lock_);
        // The store writes the new oid into record_ on a first save, so a second Save updates the
        // same contact instead of adding another.
        return store_->Save(record_) == StoreResult::kOk ? S_OK : E_FAIL;
    }
    HRESULT Delete() override {
        std::lock_guard lock(lock_);
        // A contact that was never saved, or is already deleted, fails here without a store call.
        if (record_.oid == 0 || store_->Delete(record_.oid) != StoreResult::kOk) return E_FAIL;
        // The texts and birthday survive in memory, so a later Save adds the contact again under a
        // new oid.
        record_.oid = 0;
        return S_OK;
    }

private:
    const IID& OwnIid() const override { return IID_IContact; }

    HRESULT GetText(ContactText text, BSTR* value) {
        if (value == nullptr) return E_POINTER;
        std::lock_guard lock(lock_);
        // The caller owns the returned string. An empty text still yields an allocated empty BSTR,
        // so null means only that memory ran out.
        const std::u16string& units = record_[text];
        *value = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
        return *value != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT PutText(ContactText text, BSTR value) {
        std::lock_guard lock(lock_);
        // The text runs to its NUL, as a plain string passed for a BSTR does.
        record_[text] = value != nullptr ? std::u16string(value) : std::u16string();
        return S_OK;
    }

    std::mutex lock_;
    std::shared_ptr<ContactStore> store_;
    ContactRecord record_;
};

}  // namespace

IContact* NewContact(std::shared_ptr<ContactStore> store, IPOutlookApp* app, ContactRecord record) {
    // Returns null if the object's memory cannot be had; otherwise the caller holds the first
    // reference.
    return new (std::nothrow) Contact(std::move(store), app, std::move(record));
}

}  // namespace host::pim
