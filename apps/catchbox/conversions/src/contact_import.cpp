// Received vCard files into Pocket Outlook contacts, one new contact per
// VCARD, each saved whole or not at all.
#include "contact_import.h"

#include <pimstore.h>

#include "card_properties.h"
#include "object_census.h"

namespace {

ImportReportFn g_report = nullptr;
ImportAlertFn g_alert = nullptr;

void Report(const WCHAR* text) {
    if (g_report != nullptr) g_report(text);
}

void Alert(UINT stringId, const WCHAR* argument = nullptr) {
    if (g_alert != nullptr) g_alert(stringId, argument);
}

// Counts what the parser had to skip or could not finish while it reads
// one file, and passes its words on to the log.
class ParseWatch {
public:
    ParseWatch() {
        complaints_ = 0;
        registerMimeErrorHandler(OnComplaint);
    }
    ~ParseWatch() { registerMimeErrorHandler(nullptr); }
    ParseWatch(const ParseWatch&) = delete;
    ParseWatch& operator=(const ParseWatch&) = delete;
    bool clean() const { return complaints_ == 0; }

private:
    static void OnComplaint(const WCHAR* message) {
        ++complaints_;
        Report(message);
    }
    static inline int complaints_ = 0;
};

// A COM reference released when it goes.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_ != nullptr) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    void** out() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// A new contact of the logged-on application, or null.
bool CreateContact(IPOutlookApp* app, ComRef<IContact>& contact) {
    ComRef<IDispatch> item;
    if (FAILED(app->CreateItem(olContactItem, reinterpret_cast<IDispatch**>(item.out()))) || item.get() == nullptr)
        return false;
    return SUCCEEDED(item->QueryInterface(IID_IContact, contact.out())) && contact.get() != nullptr;
}

// True when the card gave the contact a value.
bool ApplyCard(IContact* contact, VObject* card) {
    const CardTarget target{contact, Report};
    bool gave = false;
    VObjectIterator it;
    initPropIterator(&it, card);
    while (moreIteration(&it)) {
        VObject* property = nextVObject(&it);
        const CardPropertyHandler* handler = FindCardPropertyHandler(vObjectName(property));
        if (handler == nullptr) continue;
        Report(handler->report);
        gave = handler->apply(target, property) || gave;
    }
    return gave;
}

// 1 when the card was saved as the contact, or held nothing for it (an
// empty contact would only clutter the list, and nothing of the card is
// lost); else 0.
int SaveCard(IContact* contact, VObject* card) {
    if (!ApplyCard(contact, card)) {
        Report(TEXT("Card holds no values: no contact added..."));
        return 1;
    }
    Report(TEXT("Calling pContact->Save()"));
    if (SUCCEEDED(contact->Save())) return 1;
    Report(TEXT("Save() failed."));
    return 0;
}

bool Named(VObject* object, const WCHAR* name) {
    const WCHAR* own = vObjectName(object);
    return own != nullptr && wcscmp(own, name) == 0;
}

// Imports one top-level object; false when it did not become a contact.
bool ImportObject(VObject* object) {
    if (Named(object, VCCardProp)) {
        Report(TEXT("Calling do_VCard()..."));
        if (do_VCard(object)) {
            Report(TEXT("do_VCard() returned success..."));
            return true;
        }
        Report(TEXT("do_VCard() returned failure..."));
        Alert(IDS_CONTACT_NOT_ADDED);
        return false;
    }
    if (Named(object, VCCalProp)) {
        Report(TEXT("Calling do_VCalendar()..."));
        if (do_VCalendar(object)) return true;
        Report(TEXT("do_VCalendar() returned failure..."));
        Alert(IDS_CALENDAR_NOT_ADDED);
        return false;
    }
    Report(TEXT("Unrecognized object type..."));
    const WCHAR* name = vObjectName(object);
    Alert(IDS_UNRECOGNIZED_OBJECT, name != nullptr ? name : TEXT(""));
    return false;
}

int CountObjects(VObject* list) {
    int count = 0;
    for (VObject* object = list; object != nullptr; object = nextVObjectInList(object)) ++count;
    return count;
}

}  // namespace

void SetImportFeedback(ImportReportFn report, ImportAlertFn alert) {
    g_report = report;
    g_alert = alert;
}

int ConvertVcfFileToContact(const WCHAR* path) {
    sndPlaySoundW(TEXT("\\windows\\alarm4.wav"), SND_ASYNC);
    VObject* objects = nullptr;
    bool whole = false;
    {
        ParseWatch watch;
        objects = Parse_MIME_FromFileName(path);
        whole = watch.clean();
    }
    Report(TEXT("Made it to ConvertVcfFileToContact()..."));
    // A file the parser could not read whole stays as it is: importing the
    // cards before the damage and deleting the file would lose the rest.
    ObjectCensus census;
    whole = whole && TakeObjectCensus(path, &census) && census.balanced && census.top_level == CountObjects(objects);
    if (objects == nullptr || !whole) {
        cleanVObjects(objects);
        Report(TEXT("Unable to Parse_MIME_FromFileName..."));
        Report(TEXT("Exiting ConvertVcfFileToContact()..."));
        return 0;
    }
    int result = 1;
    VObject* object = objects;
    while (object != nullptr) {
        if (!ImportObject(object)) result = 0;
        VObject* next = nextVObjectInList(object);
        cleanVObject(object);
        object = next;
    }
    Report(TEXT("Exiting ConvertVcfFileToContact()..."));
    return result;
}

int do_VCard(VObject* card) {
    ComRef<IPOutlookApp> app;
    if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.out())) ||
        app.get() == nullptr) {
        Report(TEXT("CoCreateInstance failed..."));
        return 0;
    }
    if (FAILED(app->Logon(nullptr))) {
        Report(TEXT("polApp->Logon() failed..."));
        return 0;
    }
    int result = 0;
    {
        ComRef<IContact> contact;
        if (CreateContact(app.get(), contact)) result = SaveCard(contact.get(), card);
    }
    app->Logoff();
    return result;
}

int do_VCalendar(VObject* calendar) {
    // Calendar items are recognised so the user is told they were not added.
    VObjectIterator it;
    initPropIterator(&it, calendar);
    while (moreIteration(&it)) nextVObject(&it);
    return 0;
}
