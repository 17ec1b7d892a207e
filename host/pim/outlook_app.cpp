/*
 * Implements the Pocket Outlook application object, through which a program reaches its contacts.
 * Logon opens the contact store and must come first: until then, and again after Logoff, the calls
 * that hand out folders or contacts return E_FAIL. Those calls take their own reference to the
 * store and pass it on to the object they create.
 */
#include "pim/outlook_app.h"

#include <mutex>
#include <new>

#include "pim/com_object.h"
#include "pim/hooks/pim_hooks.h"

namespace host::pim {
namespace {

class OutlookApp final : public ComObject<IPOutlookApp> {
public:
    HRESULT Logon(HWND) override {
        if (HRESULT fault = CurrentPimFaults().logon; FAILED(fault)) return fault;
        std::lock_guard lock(lock_);
        // Logging on again while logged on keeps the open store and succeeds; after a failed open,
        // a later Logon tries afresh.
        if (store_ == nullptr) store_ = ContactStore::Open();
        return store_ != nullptr ? S_OK : E_FAIL;
    }
    HRESULT Logoff() override {
        std::lock_guard lock(lock_);
        store_.reset();  // items made meanwhile keep their own reference
        return S_OK;
    }
    HRESULT get_Version(BSTR* pbstrVersion) override {
        if (pbstrVersion == nullptr) return E_POINTER;
        *pbstrVersion = SysAllocString(u"3.0");
        return *pbstrVersion != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetDefaultFolder(int olFolder, IFolder** ppIFolder) override {
        if (ppIFolder == nullptr) return E_POINTER;
        *ppIFolder = nullptr;
        // The local reference keeps the store open for the rest of the call, even if another
        // thread logs off meanwhile.
        auto store = Store();
        // Tested before the folder number, so a caller who is not logged on gets E_FAIL whatever
        // it asks for.
        if (store == nullptr) return E_FAIL;
        if (olFolder != olFolderContacts) return E_INVALIDARG;
        *ppIFolder = NewContactsFolder(std::move(store), this);
        return *ppIFolder != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT CreateItem(int olItem, IDispatch** ppPOutlookItem) override {
        if (ppPOutlookItem == nullptr) return E_POINTER;
        *ppPOutlookItem = nullptr;
        auto store = Store();
        if (store == nullptr) return E_FAIL;
        if (olItem != olContactItem) return E_INVALIDARG;
        *ppPOutlookItem = NewContact(std::move(store), this, ContactRecord{});
        return *ppPOutlookItem != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetItemFromOid(LONG oid, IDispatch** ppPOutlookItem) override {
        if (ppPOutlookItem == nullptr) return E_POINTER;
        *ppPOutlookItem = nullptr;
        auto store = Store();
        if (store == nullptr) return E_FAIL;
        // Zero marks a contact not yet saved, so it is never looked up; it ends in E_INVALIDARG
        // just like an identifier that does not load.
        auto record = oid != 0 ? store->Load(static_cast<CEOID>(oid)) : std::nullopt;
        if (!record) return E_INVALIDARG;
        *ppPOutlookItem = NewContact(std::move(store), this, std::move(*record));
        return *ppPOutlookItem != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    // Inside the class this name hides the global function, so the call needs the leading :: or it
    // would name this method again.
    HRESULT SysFreeString(BSTR bstr) override {
        ::SysFreeString(bstr);
        return S_OK;
    }

private:
    const IID& OwnIid() const override { return IID_IPOutlookApp; }
    // Copies the pointer under the lock, since Logon and Logoff may be changing it on another
    // thread. Null means not logged on.
    std::shared_ptr<ContactStore> Store() {
        std::lock_guard lock(lock_);
        return store_;
    }

    std::mutex lock_;
    std::shared_ptr<ContactStore> store_;  // set while logged on
};

}  // namespace

IPOutlookApp* NewOutlookApp() { return new (std::nothrow) OutlookApp(); }

}  // namespace host::pim
