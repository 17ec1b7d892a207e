#include "contact_cards.h"

#include <contact_import.h>
#include <contact_vcard.h>
#include <pimstore.h>
#include <vobject.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace handheld {
namespace {

// Where the text waits on the device while the import reads it.
constexpr WCHAR kImportPath[] = u"\\handheld contacts import.vcf";

// COM on this thread for as long as it lives.
class ComThread {
public:
    ComThread() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComThread() {
        if (ok_) CoUninitialize();
    }
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// A logged-on Pocket Outlook, logged off and released when it goes.
class PocketOutlook {
public:
    PocketOutlook() {
        if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                    reinterpret_cast<void**>(&app_))) ||
            app_ == nullptr)
            app_ = nullptr;
        else if (FAILED(app_->Logon(nullptr)))
            Release();
    }
    ~PocketOutlook() {
        if (app_ != nullptr) app_->Logoff();
        Release();
    }
    PocketOutlook(const PocketOutlook&) = delete;
    PocketOutlook& operator=(const PocketOutlook&) = delete;
    IPOutlookApp* get() const { return app_; }

private:
    void Release() {
        if (app_ != nullptr) app_->Release();
        app_ = nullptr;
    }
    IPOutlookApp* app_ = nullptr;
};

// The import's message boxes, counted: a calendar or another object is
// skipped, a card that did not become a contact is refused.
CardImport* g_counting = nullptr;

void CountAlert(UINT stringId, const WCHAR*) {
    if (g_counting == nullptr) return;
    if (stringId == IDS_CONTACT_NOT_ADDED)
        ++g_counting->refused;
    else
        ++g_counting->skipped;
}

bool WriteDeviceFile(const WCHAR* path, const std::string& bytes) {
    FILE* file = _wfopen(path, u"wb");
    if (file == nullptr) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

// The card of one stored contact, appended to `text`.
bool AppendCard(IPOutlookApp* app, CEOID oid, std::string* text) {
    IDispatch* item = nullptr;
    IContact* contact = nullptr;
    if (FAILED(app->GetItemFromOid(static_cast<LONG>(oid), &item)) || item == nullptr) return false;
    const bool found = SUCCEEDED(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)));
    item->Release();
    if (!found || contact == nullptr) return false;
    VObject* card = BuildContactVCard(contact);
    contact->Release();
    if (card == nullptr) return false;
    int length = 0;
    char* bytes = writeMemVObject(nullptr, &length, card);
    cleanVObject(card);
    if (bytes == nullptr) return false;
    text->append(bytes, static_cast<size_t>(length));
    std::free(bytes);
    return true;
}

}  // namespace

bool ImportVCards(host::pim::ContactStore& store, const std::string& text, CardImport* result) {
    *result = CardImport{};
    ComThread com;
    auto before = store.Oids();
    if (!com.ok() || !before || !WriteDeviceFile(kImportPath, text)) return false;
    g_counting = result;
    SetImportFeedback(nullptr, CountAlert);
    const int imported = ConvertVcfFileToContact(kImportPath);
    SetImportFeedback(nullptr, nullptr);
    g_counting = nullptr;
    DeleteFileW(kImportPath);
    auto after = store.Oids();
    if (!after) return false;
    // Identifiers are never reused, so the new ones follow the old.
    for (CEOID oid : *after) {
        if (!std::binary_search(before->begin(), before->end(), oid)) result->added.push_back(oid);
    }
    result->whole = imported == 1 || result->skipped + result->refused != 0;
    return true;
}

bool ExportVCards(const std::vector<CEOID>& oids, std::string* text) {
    ComThread com;
    if (!com.ok()) return false;
    PocketOutlook app;
    if (app.get() == nullptr) return false;
    for (CEOID oid : oids) {
        if (!AppendCard(app.get(), oid, text)) return false;
    }
    return true;
}

}  // namespace handheld
