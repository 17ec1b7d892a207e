// A stand-in for the Bluetooth stack's use of a transport driver (the
// driver's caller): it opens "BTD1:", names its four events in the open
// record, sends commands, ACL, SCO and SCO blocks, and reads by the driver's
// rules (wait on the kind's event, read; a read that finds nothing goes back
// to waiting). The control codes and records are the stack's own view of the
// transport interface.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host_testing {

namespace btd {
constexpr DWORD kOpen = 0xA7100007;
constexpr DWORD kSendCommand = 0xA710000B;
constexpr DWORD kSendAcl = 0xA710000F;
constexpr DWORD kSendSco = 0xA7100013;
constexpr DWORD kReadEvent = 0xA7100017;
constexpr DWORD kReadAcl = 0xA710001B;
constexpr DWORD kReadSco = 0xA710001F;
constexpr DWORD kFreeBuffer = 0xA7100023;
constexpr DWORD kGetStatistics = 0xA7100027;
constexpr DWORD kReadEvents = 0xA710002B;
constexpr DWORD kReadAcls = 0xA710002F;
constexpr DWORD kSendSarSco = 0xA7100033;
constexpr DWORD kReadSarSco = 0xA7100037;
constexpr DWORD kOpenRecordSize = 200;
constexpr DWORD kNameChars = 25;  // per event name, terminator included
}  // namespace btd

using Bytes = std::vector<uint8_t>;

// The open record's four events, by their field.
enum class BtdEvent { kHciEvent = 0, kAcl = 1, kSco = 2, kScoBlock = 3 };

class TransportCaller {
public:
    // Opens `device` with read and write access; the events get names
    // unique to this caller.
    explicit TransportCaller(const char16_t* device = u"BTD1:", DWORD access = GENERIC_READ | GENERIC_WRITE);
    ~TransportCaller();
    TransportCaller(const TransportCaller&) = delete;
    TransportCaller& operator=(const TransportCaller&) = delete;

    bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }
    HANDLE event(BtdEvent e) const { return events_[static_cast<int>(e)]; }
    const std::u16string& event_name(BtdEvent e) const { return names_[static_cast<int>(e)]; }

    // The open record naming the four events (200 bytes).
    std::vector<uint8_t> OpenRecord() const;
    // IOCTL_BTD_OPEN with that record.
    BOOL OpenLink();
    BOOL Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned);

    BOOL SendCommand(const Bytes& packet) { return Send(btd::kSendCommand, packet); }
    BOOL SendAcl(const Bytes& packet) { return Send(btd::kSendAcl, packet); }
    BOOL SendSco(const Bytes& packet) { return Send(btd::kSendSco, packet); }
    BOOL SendScoBlock(const Bytes& block) { return Send(btd::kSendSarSco, block); }
    BOOL Send(DWORD code, const Bytes& packet);

    // Waits up to `timeout_ms` (device time) for one packet read with the
    // single-read code `code` (kReadEvent, kReadAcl, kReadSco).
    std::optional<Bytes> Read(DWORD code, DWORD timeout_ms);
    std::optional<Bytes> ReadEvent(DWORD timeout_ms) { return Read(btd::kReadEvent, timeout_ms); }
    std::optional<Bytes> ReadAcl(DWORD timeout_ms) { return Read(btd::kReadAcl, timeout_ms); }
    // Waits for SCO blocks and reads as many as fit 4096 bytes, split into
    // blocks by their length fields.
    std::vector<Bytes> ReadScoBlocks(DWORD timeout_ms);

    // Closes the handle (the driver's close runs).
    void Close();

    // Runs `body` on a thread of a new simulated process and waits for it.
    static void RunInProcess(const char16_t* name, const std::function<void()>& body);

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::u16string names_[4];
    HANDLE events_[4] = {};
};

}  // namespace host_testing
