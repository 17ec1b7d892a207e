// Parse and write throughput on a generated address book: 10,000 cards with
// the usual fields, every 100th with a 4 KB photo. One parse takes at most
// about 2,000 objects (the parser's stack), so the book is parsed as ten
// files of 1,000 cards, as a phone would send it in parts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vobject.h"

namespace {

constexpr int kCards = 10000;
constexpr int kCardsPerFile = 1000;
constexpr int kPhotoEvery = 100;
constexpr UINT kPhotoBytes = 4096;

std::u16string Text(const char* prefix, int n) {
    std::u16string s;
    for (const char* p = prefix; *p; ++p) s += static_cast<char16_t>(*p);
    for (char c : std::to_string(n)) s += static_cast<char16_t>(c);
    return s;
}

VObject* MakeCard(int i) {
    VObject* card = newVObject(VCCardProp);
    addPropValue(card, VCVersionProp, TEXT("2.1"));
    VObject* n = addProp(card, VCNameProp);
    addPropValue(n, VCFamilyNameProp, Text("Family", i).c_str());
    addPropValue(n, VCGivenNameProp, Text("Given", i).c_str());
    addPropValue(card, VCFullNameProp, Text("Given Family ", i).c_str());
    VObject* work = addPropValue(card, VCTelephoneProp, Text("+49 30 ", 1000000 + i).c_str());
    addProp(work, VCWorkProp);
    addProp(work, TEXT("VOICE"));
    addProp(addPropValue(card, VCTelephoneProp, Text("+49 170 ", 2000000 + i).c_str()), TEXT("CELL"));
    VObject* email = addPropValue(card, VCEmailAddressProp, Text("person@example.com.", i).c_str());
    addProp(email, TEXT("INTERNET"));
    VObject* adr = addProp(card, VCAdrProp);
    addProp(adr, VCHomeProp);
    addPropValue(adr, VCStreetAddressProp, Text("Main Street ", i).c_str());
    addPropValue(adr, VCCityProp, TEXT("Springfield"));
    addPropValue(adr, VCPostalCodeProp, Text("", 10000 + i % 90000).c_str());
    addPropValue(adr, VCCountryNameProp, TEXT("Germany"));
    VObject* org = addProp(card, VCOrgProp);
    addPropValue(org, VCOrgNameProp, TEXT("Acme"));
    VObject* note = addPropValue(card, VCNoteProp, TEXT("Met at the fair.\nCall in M\u00E4rz."));
    addPropValue(note, VCEncodingProp, VCQuotedPrintableProp);
    if (i % kPhotoEvery == 0) {
        std::vector<BYTE> jpeg(kPhotoBytes);
        for (UINT k = 0; k < kPhotoBytes; ++k) jpeg[k] = static_cast<BYTE>(k * 131 + i);
        VObject* photo = addProp(card, VCPhotoProp);
        addPropValue(photo, VCEncodingProp, VCBase64Prop);
        addProp(photo, TEXT("JPEG"));
        setValueWithSize(photo, jpeg.data(), kPhotoBytes);
    }
    return card;
}

struct AddressBook {
    VObject* cards = nullptr;        // all cards, one list
    std::vector<std::string> files;  // the same cards as text, 1,000 per file
    size_t bytes = 0;

    AddressBook() {
        VObject* tail = nullptr;
        for (int i = 0; i < kCards; ++i) {
            VObject* card = MakeCard(i);
            addList(cards ? &tail : &cards, card);  // appends after the tail
            tail = card;
            if (i % kCardsPerFile == 0) files.emplace_back();
            int length = 0;
            char* text = writeMemVObject(nullptr, &length, card);
            files.back().append(text, static_cast<size_t>(length));
            bytes += static_cast<size_t>(length);
            free(text);
        }
    }
    ~AddressBook() { cleanVObjects(cards); }
};

AddressBook& Book() {
    static AddressBook book;
    return book;
}

void BM_ParseAddressBook(benchmark::State& state) {
    AddressBook& book = Book();
    for (auto _ : state) {
        for (const std::string& file : book.files) {
            VObject* list = Parse_MIME(file.data(), static_cast<ULONG>(file.size()));
            benchmark::DoNotOptimize(list);
            cleanVObjects(list);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book.bytes));
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_ParseAddressBook)->Unit(benchmark::kMillisecond);

void BM_WriteAddressBook(benchmark::State& state) {
    AddressBook& book = Book();
    for (auto _ : state) {
        int length = 0;
        char* text = writeMemVObjects(nullptr, &length, book.cards);
        benchmark::DoNotOptimize(text);
        free(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book.bytes));
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_WriteAddressBook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
