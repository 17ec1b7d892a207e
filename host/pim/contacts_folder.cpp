// The contacts folder and its items: a snapshot of the store's identifiers
// taken when the collection is made; each item is read when asked for.
#include <new>
#include <vector>

#include "pim/app_child.h"
#include "pim/outlook_app.h"

namespace host::pim {
namespace {

// Count and numbering stay fixed for the life of the collection, so a loop from 1 to Count is not
// upset by changes in the store; the contents of an item are as fresh as the moment it is asked
// for.
class ContactItems final : public AppChild<IPOutlookItemCollection> {
public:
    ContactItems(std::shared_ptr<ContactStore> store, IPOutlookApp* app, std::vector<CEOID> oids)
        : AppChild(app), store_(std::move(store)), oids_(std::move(oids)) {}

    HRESULT get_Count(int* pnCount) override {
        // Counts identifiers in the snapshot, including those of contacts deleted since.
        if (pnCount == nullptr) return E_POINTER;
        *pnCount = static_cast<int>(oids_.size());
        return S_OK;
    }
    HRESULT Item(int iIndex, IDispatch** ppolItem) override {
        if (ppolItem == nullptr) return E_POINTER;
        *ppolItem = nullptr;
        // Indexes start at 1: with three contacts, 1 to 3 are accepted. Testing for less than 1
        // first keeps a negative index from becoming a huge size_t.
        if (iIndex < 1 || static_cast<size_t>(iIndex) > oids_.size()) return E_INVALIDARG;
        auto record = store_->Load(oids_[static_cast<size_t>(iIndex) - 1]);
        if (!record) return E_FAIL;  // deleted since the snapshot
        *ppolItem = NewContact(store_, app(), std::move(*record));
        return *ppolItem != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT Add(IDispatch** ppolItem) override {
        // The new contact has oid 0 and is not in the store until it is saved. The snapshot does
        // not grow even then; a fresh get_Items is needed to see it.
        if (ppolItem == nullptr) return E_POINTER;
        *ppolItem = NewContact(store_, app(), ContactRecord{});
        return *ppolItem != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    const IID& OwnIid() const override { return IID_IPOutlookItemCollection; }

    // An own reference, so the collection goes on working after the application logs off.
    std::shared_ptr<ContactStore> store_;
    std::vector<CEOID> oids_;
};

class ContactsFolder final : public AppChild<IFolder> {
public:
    ContactsFolder(std::shared_ptr<ContactStore> store, IPOutlookApp* app) : AppChild(app), store_(std::move(store)) {}

    HRESULT get_Items(IPOutlookItemCollection** ppolItems) override {
        if (ppolItems == nullptr) return E_POINTER;
        *ppolItems = nullptr;
        // Read anew on each call, so every collection starts from the store's current contents. An
        // unreadable store gives E_FAIL, whereas an empty one gives a collection with Count 0.
        auto oids = store_->Oids();
        if (!oids) return E_FAIL;
        *ppolItems = new (std::nothrow) ContactItems(store_, app(), std::move(*oids));
        return *ppolItems != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_DefaultItemType(int* polItem) override {
        if (polItem == nullptr) return E_POINTER;
        *polItem = olContactItem;
        return S_OK;
    }

private:
    const IID& OwnIid() const override { return IID_IFolder; }

    std::shared_ptr<ContactStore> store_;
};

}  // namespace

// The folder comes back with one reference, which belongs to the caller, or as null when memory
// runs out.
IFolder* NewContactsFolder(std::shared_ptr<ContactStore> store, IPOutlookApp* app) {
    return new (std::nothrow) ContactsFolder(std::move(store), app);
}

}  // namespace host::pim
