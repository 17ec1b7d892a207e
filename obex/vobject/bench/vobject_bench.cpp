// Parse and write throughput on an address book of 10,000 cards in the
// shapes phones, address books and desktop programs send: plain Latin-1
// cards, UTF-8 quoted-printable cards, grouped Apple-style items, long
// folded notes, escaped semicolons in addresses, and every 100th card with a
// 4 KB BASE64 photo. One parse takes at most about 2,000 objects (the
// parser's stack), so the book is parsed as ten files of 1,000 cards, as a
// phone sends it in parts; each part's tree is freed before the next, so
// memory stays flat however large the book is.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vobject.h"

namespace {

constexpr int kCards = 10000;
constexpr int kCardsPerFile = 1000;
constexpr int kPhotoEvery = 100;
constexpr int kPhotoBytes = 4096;

std::string Num(int n) { return std::to_string(n); }

// A feature phone: UTF-8 names in quoted-printable, typed numbers.
std::string PhoneCard(int i) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n"
           "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller" +
           Num(i) +
           ";J=C3=B6rg\r\n"
           "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller" +
           Num(i) +
           "\r\n"
           "TEL;CELL;VOICE:+49170" +
           Num(2000000 + i) +
           "\r\n"
           "TEL;WORK;VOICE:+4930" +
           Num(1000000 + i) +
           "\r\n"
           "X-IRMC-LUID:" +
           Num(100000 + i) + "\r\nEND:VCARD\r\n";
}

// A desktop address book: every field, an address with an escaped
// semicolon, a note folded over several lines.
std::string DesktopCard(int i) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n"
           "N:Family" +
           Num(i) +
           ";Given;Middle;Dr.;Jr.\r\n"
           "FN:Dr. Given Middle Family" +
           Num(i) +
           " Jr.\r\n"
           "ORG:Acme Corporation;Research and Development\r\n"
           "TITLE:Lead; Engineer\r\n"
           "TEL;WORK;VOICE:(030) 1234-" +
           Num(i) +
           "\r\n"
           "TEL;HOME;FAX:(030) 9876-" +
           Num(i) +
           "\r\n"
           "ADR;WORK:;Building 7;Main St\\; Apt " +
           Num(i % 400) +
           ";Springfield;;12345;Germany\r\n"
           "EMAIL;PREF;INTERNET:given.family" +
           Num(i) +
           "@example.com\r\n"
           "URL:http://www.example.com/people/" +
           Num(i) +
           "\r\n"
           "NOTE:Met at the fair in spring; we talked about the new product line and\r\n"
           " agreed to call again after the summer holidays.\r\n"
           "BDAY:19700115\r\n"
           "REV:20240101T120000Z\r\nEND:VCARD\r\n";
}

// An exported smartphone card: grouped items with labels, a quoted-printable
// note with line breaks and soft breaks.
std::string SmartphoneCard(int i) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n"
           "N:Smith" +
           Num(i) +
           ";Anna;;;\r\n"
           "FN:Anna Smith" +
           Num(i) +
           "\r\n"
           "item1.EMAIL;INTERNET:anna" +
           Num(i) +
           "@example.org\r\n"
           "item1.X-ABLabel:_$!<Other>!$_\r\n"
           "item2.TEL:+1 555 01" +
           Num(i % 100) +
           "\r\n"
           "item2.X-ABLabel:Mobile\r\n"
           "NOTE;ENCODING=QUOTED-PRINTABLE:First line=0D=0ASecond line with caf=C3=A9 and more text so th=\r\n"
           "at the line needs a soft break=0D=0AThird line\r\n"
           "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Annie;1;;;;;;;;;;;;;\r\n"
           "END:VCARD\r\n";
}

std::string Base64(const std::vector<unsigned char>& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        if (i % 48 == 0) out += "    ";
        const size_t left = bytes.size() - i;
        const unsigned bits = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
        out += kAlphabet[(bits >> 18) & 63];
        out += kAlphabet[(bits >> 12) & 63];
        out += left > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[bits & 63] : '=';
        if ((i / 3) % 16 == 15 || left <= 3) out += "\r\n";
    }
    return out;
}

// A plain Latin-1 card with a photo.
std::string PhotoCard(int i) {
    std::vector<unsigned char> jpeg(kPhotoBytes);
    for (int k = 0; k < kPhotoBytes; ++k) jpeg[k] = static_cast<unsigned char>(k * 131 + i);
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n"
           "N:Fran\xE7ois" +
           Num(i) +
           ";Ren\xE9\r\n"
           "TEL;HOME:0" +
           Num(i) +
           "\r\n"
           "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n" +
           Base64(jpeg) + "\r\nEND:VCARD\r\n";
}

std::string MakeCard(int i) {
    if (i % kPhotoEvery == 0) return PhotoCard(i);
    switch (i % 3) {
        case 0:
            return PhoneCard(i);
        case 1:
            return DesktopCard(i);
        default:
            return SmartphoneCard(i);
    }
}

struct AddressBook {
    std::vector<std::string> files;  // 1,000 cards per file
    size_t bytes = 0;

    AddressBook() {
        for (int i = 0; i < kCards; ++i) {
            if (i % kCardsPerFile == 0) files.emplace_back();
            const std::string card = MakeCard(i);
            files.back() += card;
            bytes += card.size();
        }
    }
};

AddressBook& Book() {
    static AddressBook book;
    return book;
}

void Count(benchmark::State& state, size_t bytes) {
    state.counters["cards_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCards, benchmark::Counter::kIsRate);
    state.counters["bytes_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

VObject* Parse(const std::string& file) { return Parse_MIME(file.data(), static_cast<ULONG>(file.size())); }

void BM_ParseAddressBook(benchmark::State& state) {
    AddressBook& book = Book();
    for (auto _ : state) {
        for (const std::string& file : book.files) {
            VObject* list = Parse(file);
            benchmark::DoNotOptimize(list);
            cleanVObjects(list);
        }
    }
    Count(state, book.bytes);
}
BENCHMARK(BM_ParseAddressBook)->Unit(benchmark::kMillisecond);

// Writes the parsed book back, part by part.
void BM_WriteAddressBook(benchmark::State& state) {
    AddressBook& book = Book();
    std::vector<VObject*> parts;
    for (const std::string& file : book.files) parts.push_back(Parse(file));
    size_t written = 0;
    for (auto _ : state) {
        written = 0;
        for (VObject* part : parts) {
            int length = 0;
            char* text = writeMemVObjects(nullptr, &length, part);
            benchmark::DoNotOptimize(text);
            written += static_cast<size_t>(length);
            free(text);
        }
    }
    Count(state, written);
    for (VObject* part : parts) cleanVObjects(part);
}
BENCHMARK(BM_WriteAddressBook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
