/*
 * Acts as a client of the Bluetooth transport driver, with one named event for each of four kinds
 * of data. OpenLink hands the driver the event names in one record; after that Send and Read pass
 * packets through control codes. Read alternates between asking the driver and waiting on the
 * event for its code, until data comes or the time is up.
 */
#include "host_testing/transport_caller.h"

#include <atomic>
#include <cstring>

#include "core/clock.h"
#include "core/threads.h"

namespace host_testing {
namespace {

constexpr DWORD kReadBuffer = 4096;
constexpr HANDLE kNone = nullptr;

BtdEvent EventOf(DWORD read_code) {
    switch (read_code) {
        case btd::kReadAcl:
        case btd::kReadAcls:
            return BtdEvent::kAcl;
        case btd::kReadSco:
            return BtdEvent::kSco;
        case btd::kReadSarSco:
            return BtdEvent::kScoBlock;
        default:
            return BtdEvent::kHciEvent;
    }
}

}  // namespace

TransportCaller::TransportCaller(const char16_t* device, DWORD access) {
    // Numbers the callers of this process, giving names such as "caller1 ACL". Creating an event
    // under a name in use opens the existing one, so equal names would let callers take each
    // other's signals.
    static std::atomic<int> counter{0};
    std::u16string id;
    for (char c : std::to_string(++counter)) id += static_cast<char16_t>(c);
    const char16_t* kinds[4] = {u"HCI", u"ACL", u"SCO", u"SAR"};
    for (int i = 0; i < 4; ++i) {
        names_[i] = u"caller" + id + u" " + kinds[i];
        // Auto-reset: a signal releases one wait and is then cleared.
        events_[i] = CreateEventW(nullptr, FALSE, FALSE, names_[i].c_str());
    }
    handle_ = CreateFileW(device, access, 0, nullptr, OPEN_EXISTING, 0, kNone);
}

TransportCaller::~TransportCaller() {
    Close();
    for (HANDLE e : events_)
        if (e) CloseHandle(e);
}

void TransportCaller::Close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    // Makes a second Close do nothing, as when the destructor follows an explicit one.
    handle_ = INVALID_HANDLE_VALUE;
}

std::vector<uint8_t> TransportCaller::OpenRecord() const {
    std::vector<uint8_t> record(btd::kOpenRecordSize, 0);
    for (int i = 0; i < 4; ++i) {
        // Each name has a fixed slot of kNameChars characters. Copying one fewer at most leaves a
        // zero from the fill as its end, even for a name that had to be cut.
        size_t chars = std::min<size_t>(names_[i].size(), btd::kNameChars - 1);
        std::memcpy(record.data() + i * btd::kNameChars * sizeof(WCHAR), names_[i].data(), chars * sizeof(WCHAR));
    }
    return record;
}

BOOL TransportCaller::OpenLink() {
    std::vector<uint8_t> record = OpenRecord();
    DWORD returned = 0;
    return Control(btd::kOpen, record.data(), static_cast<DWORD>(record.size()), nullptr, 0, &returned);
}

BOOL TransportCaller::Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) {
    return DeviceIoControl(handle_, code, const_cast<void*>(in), in_size, out, out_size, returned, nullptr);
}

BOOL TransportCaller::Send(DWORD code, const Bytes& packet) {
    DWORD returned = 0;
    return Control(code, packet.data(), static_cast<DWORD>(packet.size()), nullptr, 0, &returned);
}

std::optional<Bytes> TransportCaller::Read(DWORD code, DWORD timeout_ms) {
    uint64_t deadline = host::Clock::NowMs() + timeout_ms;
    Bytes buffer(kReadBuffer);
    for (;;) {
        DWORD returned = 0;
        // The driver is asked before any wait, so a packet already there is returned even with a
        // timeout of 0. A failed call and an empty one both count as nothing yet, so a caller sees
        // a lasting error as a timeout.
        if (Control(code, nullptr, 0, buffer.data(), kReadBuffer, &returned) && returned > 0) {
            buffer.resize(returned);
            return buffer;
        }
        uint64_t now = host::Clock::NowMs();
        if (now >= deadline) return std::nullopt;
        // The result does not matter: signalled or timed out, the loop asks once more before it
        // checks the deadline.
        WaitForSingleObject(event(EventOf(code)), static_cast<DWORD>(deadline - now));
    }
}

std::vector<Bytes> TransportCaller::ReadScoBlocks(DWORD timeout_ms) {
    std::vector<Bytes> blocks;
    auto data = Read(btd::kReadSarSco, timeout_ms);
    if (!data) return blocks;
    size_t at = 0;
    while (at + 4 <= data->size()) {
        // A block is a four-byte header and its data, with the data's length in bytes 2 and 3, low
        // byte first. Length bytes 0x3C 0x00 give 4 + 60 = 64, and the next block starts 64
        // further on.
        size_t length = 4 + ((*data)[at + 2] | ((*data)[at + 3] << 8));
        // A block cut off at the end is dropped, and the whole ones before it are kept.
        if (at + length > data->size()) break;
        blocks.emplace_back(data->begin() + static_cast<std::ptrdiff_t>(at),
                            data->begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return blocks;
}

void TransportCaller::RunInProcess(const char16_t* name, const std::function<void()>& body) {
    HANDLE thread = host::StartThread(
        host::CreateProcessObject(name),
        [&body] {
            body();
            return DWORD{0};
        },
        0, nullptr);
    // The thread holds body by reference, so the wait must last until it has ended.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

}  // namespace host_testing
