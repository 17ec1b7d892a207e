// The test control of the stand-in stack: what host_testing's StackScript
// drives. Corvex exports HostStackControl, which hands out the one control
// of the handheld's stack. This header needs only the platform headers, so
// the testing library compiles without the stack's own headers; message
// objects pass as pointers to classes declared here only by name.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

class SObject;
class CRfcCommand;
class CHciBase;
class CSdpService;

namespace stack_control {

// Modem lines in the order of a Btv message: DTR, DSR, RTS, CTS, RI, DCD.
using ModemLines = std::array<BYTE, 6>;

// One recorded call into the stack.
struct CallRecord {
    std::string op;                   // "GetRfcInterface", "IRfc::Send", "Tandrel:GetRfcInterface", ...
    std::vector<ULONG_PTR> args;      // scalar arguments in order; out values as they were returned
    std::shared_ptr<SObject> object;  // a copy of the message object passed in, when there was one
    std::vector<BYTE> bytes;          // data carried (Btv payload, L2CAP data)
    DWORD result = 0;
    // A Btv message's modem lines and settings (IBtv::Send, IBtv::Receive).
    ModemLines lines{};
    DCB settings{};
};

// Port settings as RFCOMM carries them between this handheld and a
// scripted device (remote port negotiation): the rate, data bits, parity
// and stop bits, in the DCB's own values.
struct RemotePortSettings {
    DWORD baudRate = 0;
    BYTE byteSize = 0;
    BYTE parity = 0;
    BYTE stopBits = 0;
    bool operator==(const RemotePortSettings&) const = default;
};

// A device the loopback air can reach besides this handheld. It answers
// inquiries, name requests and SDP queries from its records, and accepts
// RFCOMM channels on the listed server channels (answering every request
// with an accepting response and collecting the data it is sent).
struct RemoteDevice {
    DWORD lap = 0;
    BYTE uap = 0;
    WORD nap = 0;
    std::u16string name;
    DWORD classOfDevice = 0;
    BYTE pageScanRepetitionMode = 1;
    BYTE pageScanPeriodMode = 0;
    BYTE pageScanMode = 0;
    WORD clockOffset = 0;
    bool answersNameRequests = true;
    std::vector<BYTE> rfcommChannels;
    WORD maxFrameSize = 1024;
};

// An L2CAP indication for FireL2c.
struct L2cIndication {
    WORD kind = 0;  // L2C_IND_*
    WORD cid = 0;
    WORD psm = 0;         // connect
    BYTE identifier = 0;  // connect
    DWORD lap = 0;        // connect, QoS violation
    BYTE uap = 0;
    WORD nap = 0;
    WORD mtu = 0;           // configure
    WORD flushTimeout = 0;  // configure
    bool hasFlow = false;   // configure
    BYTE flow[28] = {};
};

class IStackControl {
public:
    // Back to a fresh, running stack: no registrations, queues, scripts,
    // remote devices or records; the default local device; an empty log.
    // Interface objects handed out before stay valid but hold nothing.
    virtual void Reset() = 0;

    // ---- Life cycle: running -> stopped -> running, or -> gone (the named
    // events closed, as when the stack's process ends).
    virtual void Stop() = 0;
    virtual void Start() = 0;
    virtual void Vanish() = 0;
    virtual bool IsRunning() = 0;

    // ---- Failures: the next `times` calls of `op` (0: every call until
    // cleared) answer `result` and do nothing else. `op` names as recorded.
    virtual void FailCall(const std::string& op, DWORD result, DWORD times) = 0;
    virtual void ClearFailures() = 0;
    // Reads (IBtv::Receive, IRfc::Receive, IHci::Read*) wait for something
    // to arrive instead of answering at once.
    virtual void SetReadsBlock(bool block) = 0;
    // SDP requests stay unanswered until released (Wait runs into its
    // time-out or the caller's event).
    virtual void HoldSdpAnswers(bool hold) = 0;
    // Inquiries stay running, without results or their end, until released
    // (then they end as usual) or cancelled (IHcmLink::InquiryCancel ends
    // one without an inquiry-complete event, as the radio's cancel does).
    virtual void HoldInquiries(bool hold) = 0;

    // ---- The call log. Calls are recorded only while asked (a fresh stack
    // records none, so a handheld that runs for long keeps nothing per
    // call); a reset empties the log and keeps this choice.
    virtual void RecordCalls(bool record) = 0;
    virtual std::vector<CallRecord> Calls() = 0;
    virtual void ClearCalls() = 0;
    // Waits (real time) until `op` has been recorded `count` times.
    virtual bool WaitForCalls(const std::string& op, size_t count, DWORD timeoutMs) = 0;

    // ---- Registrations: handles by interface type (CORVEX_INTERFACE_*).
    virtual std::vector<DWORD> Handles(DWORD interfaceType) = 0;
    virtual DWORD RfcHandleForChannel(BYTE channel) = 0;  // 0 when none listens

    // ---- Queueing (the stack takes ownership of the objects; 0 or an error).
    virtual DWORD QueueRfc(DWORD handle, CRfcCommand* message) = 0;
    // Events and data for an HCI user (handle 0: every user).
    virtual DWORD QueueHci(DWORD handle, CHciBase* packet) = 0;
    virtual DWORD QueueBtv(DWORD handle, DWORD type, const std::vector<BYTE>& payload, const BYTE lines[6]) = 0;
    virtual DWORD QueueL2cData(DWORD handle, WORD cid, const std::vector<BYTE>& data) = 0;
    // Calls the installed callback of the indication's kind on a stack thread.
    virtual DWORD FireL2c(DWORD handle, const L2cIndication& indication) = 0;
    // Calls Op2 (operation 2) or Op3 (operation 3) of every open SCO PCM sink.
    virtual DWORD FireScoPcm(DWORD operation) = 0;
    // Calls sink slot 15, 19, 22 or 24 (the completions that take a status)
    // of every registered host-controller-manager link.
    virtual DWORD FireHcmCompletion(DWORD slot, DWORD status) = 0;

    // ---- Devices.
    virtual void SetLocalDevice(DWORD lap, BYTE uap, WORD nap, const std::u16string& name, DWORD classOfDevice) = 0;
    virtual void GetLocalAddress(DWORD* lap, BYTE* uap, WORD* nap) = 0;
    virtual void AddRemoteDevice(const RemoteDevice& device) = 0;
    // The device's SDP record (ownership passes); 0 or an error.
    virtual DWORD AddRemoteRecord(DWORD lap, BYTE uap, WORD nap, CSdpService* record) = 0;
    virtual void RemoveRemoteDevice(DWORD lap, BYTE uap, WORD nap) = 0;
    // Data this handheld sent to a remote device's channel, taken out.
    virtual std::vector<BYTE> TakeRemoteReceived(DWORD lap, BYTE uap, WORD nap, BYTE channel) = 0;
    // Whether a channel to the remote device is open.
    virtual bool RemoteChannelOpen(DWORD lap, BYTE uap, WORD nap, BYTE channel) = 0;
    // The remote device sends data on an open channel; 0 or an error.
    virtual DWORD RemoteSend(DWORD lap, BYTE uap, WORD nap, BYTE channel, const std::vector<BYTE>& data) = 0;
    // The remote device drops its link to this handheld.
    virtual DWORD RemoteDisconnect(DWORD lap, BYTE uap, WORD nap) = 0;
    // The remote device opens a channel to this handheld's server channel.
    virtual DWORD RemoteConnect(DWORD lap, BYTE uap, WORD nap, BYTE channel) = 0;
    // Copies of the records this handheld's SDP server holds.
    virtual std::vector<std::shared_ptr<CSdpService>> LocalRecords() = 0;

    // ---- The remote end of a serial link (a scripted device's open channel).
    // The device sets its modem lines (as it drives them); they travel as
    // RFCOMM modem status, so a Btv user sees the device's DTR or DSR as DSR
    // and its RTS or CTS as CTS. 0 or an error.
    virtual DWORD RemoteSetLines(DWORD lap, BYTE uap, WORD nap, BYTE channel, const ModemLines& lines) = 0;
    // The device sends its port settings; a Btv user gets them in a DCB.
    virtual DWORD RemoteSendSettings(DWORD lap, BYTE uap, WORD nap, BYTE channel,
                                     const RemotePortSettings& settings) = 0;
    // The modem lines and the port settings this handheld sent to the
    // device's channel, oldest first, taken out.
    virtual std::vector<ModemLines> TakeRemoteLines(DWORD lap, BYTE uap, WORD nap, BYTE channel) = 0;
    virtual std::vector<RemotePortSettings> TakeRemoteSettings(DWORD lap, BYTE uap, WORD nap, BYTE channel) = 0;
    // Queues port settings for a Btv user (a BTV_PORT_SETTINGS message with
    // the whole DCB, as the stack hands on a remote's settings).
    virtual DWORD QueueBtvSettings(DWORD handle, const DCB& settings) = 0;

protected:
    ~IStackControl() = default;
};

}  // namespace stack_control

extern "C" {
typedef stack_control::IStackControl* (*PFN_HOST_STACK_CONTROL)();
}
