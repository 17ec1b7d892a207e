// Fuzz target: outside bytes read as the message classes that carry them
// (HCI packets, RFCOMM primitives, SDP elements, attributes, services and
// errors). Whatever reads must write again, and what it writes must read
// back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "parlex.h"
#include "sarchive.h"

namespace {

// Turns one fuzz input into a load, store, load, store sequence on a single message class. The
// first byte picks the class, the next two matter only to the RFCOMM case, and the rest is the
// archive. Each case hands RoundTrip a reader that runs twice, so it must build a fresh object on
// each call. Bytes that do not parse end the run quietly, while a broken round trip aborts, which
// the fuzzer reports as a crash.
void Require(bool condition) {
    if (!condition) abort();
}

// Reads one object from the bytes with `read`; when it reads, writes it,
// reads the writing into a second object and checks both write alike.
template <typename T>
void RoundTrip(const std::function<std::unique_ptr<T>(SArchive&)>& read, std::vector<BYTE> bytes) {
    SArchive in(bytes.data(), ARC_MODE_LOAD, static_cast<DWORD>(bytes.size()));
    std::unique_ptr<T> first = read(in);
    if (!first) return;
    // Three times the 0x10000 input cap, since the written form may be longer than the bytes read.
    std::vector<BYTE> written(0x30000);
    SArchive out(written.data(), ARC_MODE_STORE, static_cast<DWORD>(written.size()));
    Require(first->Serialize(out) == 0);
    // Cut to the bytes used, or the second load would also see the unused zero tail.
    written.resize(out.GetLength());
    SArchive again(written.data(), ARC_MODE_LOAD, static_cast<DWORD>(written.size()));
    std::unique_ptr<T> second = read(again);
    // The second read must consume the whole writing, so leftover bytes fail too.
    Require(second != nullptr && again.GetLength() == written.size());
    std::vector<BYTE> rewritten(written.size());
    SArchive out2(rewritten.data(), ARC_MODE_STORE, static_cast<DWORD>(rewritten.size()));
    Require(second->Serialize(out2) == 0 && out2.GetLength() == written.size());
    // Compares the two writings, not the input, which may encode the same object differently.
    Require(rewritten == written);
}

// Owns the object throughout: a null one or a failed load gives null, and the failed object is
// freed.
template <typename T>
std::unique_ptr<T> ReadInto(std::unique_ptr<T> object, SArchive& ar) {
    return object && object->Serialize(ar) == 0 ? std::move(object) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 0x10000) return 0;
    // For example, a first byte of 11 gives 11 % 9 = 2, the ACL case.
    BYTE kind = data[0] % 9;
    BYTE service = data[1], primitive = data[2];
    std::vector<BYTE> bytes(data + 3, data + size);
    switch (kind) {
        case 0:
            RoundTrip<CHciCommand>(
                [](SArchive& ar) {
                    // Starts null because the factory's result is ignored: only a pointer it sets
                    // counts as a read.
                    CHciCommand* p = nullptr;
                    CHciCommand::CreateCommandFromArchive(ar, &p);
                    return std::unique_ptr<CHciCommand>(p);
                },
                bytes);
            break;
        case 1:
            RoundTrip<CHciEvent>(
                [](SArchive& ar) {
                    CHciEvent* p = nullptr;
                    CHciEvent::CreateEventFromArchive(ar, &p);
                    return std::unique_ptr<CHciEvent>(p);
                },
                bytes);
            break;
        case 2:
            RoundTrip<CHciAcl>([](SArchive& ar) { return ReadInto(std::make_unique<CHciAcl>(), ar); }, bytes);
            break;
        case 3:
            RoundTrip<CHciSco>([](SArchive& ar) { return ReadInto(std::make_unique<CHciSco>(), ar); }, bytes);
            break;
        case 4:
            RoundTrip<CRfcCommand>(
                [service, primitive](SArchive& ar) {
                    // Gives services 0-19 and primitives 0-5, more values than IRfc names, so
                    // unnamed combinations reach Create as well.
                    return ReadInto(std::unique_ptr<CRfcCommand>(CRfcCommand::Create(service % 20, primitive % 6)), ar);
                },
                bytes);
            break;
        case 5:
            RoundTrip<CSdpDataElement>(
                [](SArchive& ar) {
                    CSdpDataElement* p = nullptr;
                    CSdpDataElement::CreateFromArchive(ar, &p);
                    return std::unique_ptr<CSdpDataElement>(p);
                },
                bytes);
            break;
        case 6:
            RoundTrip<CSdpService>([](SArchive& ar) { return ReadInto(std::make_unique<CSdpService>(), ar); }, bytes);
            break;
        case 7:
            RoundTrip<CSdpServiceAttribute>(
                [](SArchive& ar) {
                    CSdpServiceAttribute* p = nullptr;
                    CSdpServiceAttribute::CreateFromArchive(ar, &p);
                    return std::unique_ptr<CSdpServiceAttribute>(p);
                },
                bytes);
            break;
        case 8:
            RoundTrip<CSdpErrorFromRemoteDevice>(
                [](SArchive& ar) { return ReadInto(std::make_unique<CSdpErrorFromRemoteDevice>(), ar); }, bytes);
            break;
    }
    return 0;
}
