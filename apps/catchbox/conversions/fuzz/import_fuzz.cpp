// Received bytes through the whole import: parse, census and contacts.
// A file reported as imported gave exactly one new contact per card the
// parser read from it, but for the cards it logged as holding no values.
#include <host_testing/device.h>
#include <pimstore.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "contact_import.h"

namespace {

IPOutlookApp* g_app = nullptr;
int g_empty_cards = 0;

// Matches the exact line SaveCard logs for a card without values; if the two texts drift apart,
// such a card looks like a lost contact and the run aborts.
void CountEmptyCards(const WCHAR* text) {
    if (wcscmp(text, u"Card holds no values: no contact added...") == 0) ++g_empty_cards;
}

// Stays at -1 when the folder or its items cannot be reached.
int ContactCount() {
    IFolder* folder = nullptr;
    IPOutlookItemCollection* items = nullptr;
    int count = -1;
    if (SUCCEEDED(g_app->GetDefaultFolder(olFolderContacts, &folder)) && SUCCEEDED(folder->get_Items(&items)))
        items->get_Count(&count);
    if (items != nullptr) items->Release();
    if (folder != nullptr) folder->Release();
    return count;
}

// Parses the same bytes a second time, apart from the import, and counts top-level VCARD objects
// only.
int CardsIn(const uint8_t* data, size_t size) {
    int cards = 0;
    VObject* list = Parse_MIME(reinterpret_cast<const char*>(data), static_cast<ULONG>(size));
    for (VObject* o = list; o != nullptr; o = nextVObjectInList(o)) {
        if (vObjectName(o) != nullptr && wcscmp(vObjectName(o), VCCardProp) == 0) ++cards;
    }
    cleanVObjects(list);
    return cards;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Static, so the device root lives until the process exits rather than ending with this call.
    static std::unique_ptr<host_testing::TempDeviceRoot> root = std::make_unique<host_testing::TempDeviceRoot>();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                reinterpret_cast<void**>(&g_app))) ||
        FAILED(g_app->Logon(nullptr)))
        std::abort();
    SetImportFeedback(CountEmptyCards, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = _wfopen(u"\\in.vcf", u"wb");
    if (file == nullptr) std::abort();
    if (size > 0) fwrite(data, 1, size, file);
    fclose(file);
    const int before = ContactCount();
    // The counter outlives one input, so it starts again before each import.
    g_empty_cards = 0;
    const int result = ConvertVcfFileToContact(u"\\in.vcf");
    const int added = ContactCount() - before;
    // Three cards, one of them empty, give 2 added + 1 empty = 3. A result of 0 is not counted, as
    // cards before or after a failed object may still have been saved.
    if (result == 1 && added + g_empty_cards != CardsIn(data, size)) std::abort();
    if (result != 0 && result != 1) std::abort();
    return 0;
}
