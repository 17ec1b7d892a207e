/*
 * Turns one HCI command into the list of events it causes, keeping no state between calls.
 * AnswerCommand chooses by the command's class: inquiry, name request, connect and disconnect get
 * a command status first and their own events after it, while the remaining commands get a single
 * command complete. Facts about other devices come from the air, and facts about this device from
 * the local record passed in. The caller owns the returned events and must deliver them in the
 * order of the list.
 */
#include "fake_controller.h"

#include <algorithm>
#include <cstring>

namespace corvex {
namespace {

constexpr BYTE kSuccess = 0x00;
constexpr BYTE kPageTimeout = 0x04;
constexpr BYTE kRemoteUserTerminated = 0x13;
// One count byte plus 14 bytes for each response makes 253 bytes for 18 responses; 19 would need
// 267, more than the 255 that an HCI event's one-byte length can state.
constexpr DWORD kMaxResponsesPerEvent = 18;

using Events = std::vector<std::unique_ptr<CHciEvent>>;

// Says only that the command was accepted; the outcome follows in a later event. The packet count
// of 1 tells the host that it may send another command.
std::unique_ptr<CHciEvent> CommandStatus(WORD wOpCode, BYTE bStatus) {
    auto event = std::make_unique<CHciCommandStatusEvent>();
    event->SetStatus(bStatus);
    event->SetNumHciCommandPackets(1);
    event->SetCommandOpCode(wOpCode);
    return event;
}

std::unique_ptr<CHciEvent> CommandComplete(WORD wOpCode, const std::vector<BYTE>& returned) {
    auto event = std::make_unique<CHciCommandCompleteEvent>();
    event->SetNumHciCommandPackets(1);
    event->SetCommandOpCode(wOpCode);
    event->SetReturnParameters(returned.data(), static_cast<DWORD>(returned.size()));
    return event;
}

// Builds return parameters with the success status in front, so a 6-byte address becomes 7 bytes.
std::vector<BYTE> StatusAnd(const BYTE* pb, size_t cb) {
    // Sized once and filled (g++ 12 misreads an insert after a brace list as out of bounds).
    std::vector<BYTE> bytes(cb + 1);
    bytes[0] = kSuccess;
    std::copy(pb, pb + cb, bytes.begin() + 1);
    return bytes;
}

void Inquiry(const CHciInquiryCommand& command, Air& air, Events* events) {
    events->push_back(CommandStatus(command.GetOpCode().GetOpCode(), kSuccess));
    std::vector<AirDevice> found = air.Discover();
    // A limit of 0 means no limit. The cut comes before the split into events, so 40 devices with
    // a limit of 20 give events of 18 and 2.
    if (command.GetNumResponses() != 0 && found.size() > command.GetNumResponses())
        found.resize(command.GetNumResponses());
    // Without a limit, 40 devices give events of 18, 18 and 4. With none found the loop does not
    // run, and the inquiry complete follows the status directly.
    for (size_t first = 0; first < found.size(); first += kMaxResponsesPerEvent) {
        std::vector<HcmInquiryResult> results;
        for (size_t i = first; i < found.size() && i < first + kMaxResponsesPerEvent; ++i) {
            HcmInquiryResult r{};
            r.Address = found[i].address.GetAddress();
            r.PageScanRepetitionMode = found[i].pageScanRepetitionMode;
            r.PageScanPeriodMode = found[i].pageScanPeriodMode;
            r.PageScanMode = found[i].pageScanMode;
            r.ClassOfDevice.SetValue(found[i].classOfDevice);
            r.ClockOffset = found[i].clockOffset;
            results.push_back(r);
        }
        auto event = std::make_unique<CHciInquiryResultEvent>();
        event->SetResponses(results.data(), static_cast<DWORD>(results.size()));
        events->push_back(std::move(event));
    }
    auto complete = std::make_unique<CHciInquiryCompleteEvent>();
    complete->SetStatus(kSuccess);
    events->push_back(std::move(complete));
}

// The command status is a success even when the device does not answer. The failure shows only in
// the complete event, as a page timeout with an empty name.
void RemoteName(const CHciRemoteNameRequestCommand& command, Air& air, Events* events) {
    events->push_back(CommandStatus(command.GetOpCode().GetOpCode(), kSuccess));
    std::u16string name;
    bool fAnswered = air.RemoteName(command.GetAddress(), &name);
    auto complete = std::make_unique<CHciRemoteNameRequestCompleteEvent>();
    complete->SetStatus(fAnswered ? kSuccess : kPageTimeout);
    complete->SetAddress(command.GetAddress());
    complete->SetRemoteName(fAnswered ? name.c_str() : u"");
    events->push_back(std::move(complete));
}

void CreateConnection(const CHciCreateConnectionCommand& command, Air& air, Events* events) {
    events->push_back(CommandStatus(command.GetOpCode().GetOpCode(), kSuccess));
    auto complete = std::make_unique<CHciConnectionCompleteEvent>();
    bool fReached = air.Reachable(command.GetAddress());
    complete->SetStatus(fReached ? kSuccess : kPageTimeout);
    // No connection is recorded: each reached device gets this same handle, and an unreached one
    // gets 0 with the page timeout status.
    complete->SetConnectionHandle(fReached ? 0x0001 : 0);
    complete->SetAddress(command.GetAddress());
    complete->SetLinkType(1);  // ACL
    events->push_back(std::move(complete));
}

// With no record of connections to check against, the handle is echoed back and the disconnect
// succeeds whatever its value.
void Disconnect(const CHciDisconnectCommand& command, Events* events) {
    events->push_back(CommandStatus(command.GetOpCode().GetOpCode(), kSuccess));
    auto complete = std::make_unique<CHciDisconnectionCompleteEvent>();
    complete->SetStatus(kSuccess);
    complete->SetConnectionHandle(command.GetConnectionHandle());
    complete->SetReason(kRemoteUserTerminated);
    events->push_back(std::move(complete));
}

}  // namespace

std::vector<std::unique_ptr<CHciEvent>> AnswerCommand(const CHciCommand& command, Air& air, const AirDevice& local) {
    Events events;
    WORD wOpCode = command.GetOpCode().GetOpCode();
    if (auto* p = dynamic_cast<const CHciInquiryCommand*>(&command)) {
        Inquiry(*p, air, &events);
    } else if (auto* p = dynamic_cast<const CHciRemoteNameRequestCommand*>(&command)) {
        RemoteName(*p, air, &events);
    } else if (auto* p = dynamic_cast<const CHciCreateConnectionCommand*>(&command)) {
        CreateConnection(*p, air, &events);
    } else if (auto* p = dynamic_cast<const CHciDisconnectCommand*>(&command)) {
        Disconnect(*p, &events);
    } else if (dynamic_cast<const CHciReadBdAddrCommand*>(&command) != nullptr) {
        BYTE ab[BD_ADDR_BYTES];
        local.address.GetBytes(ab);
        events.push_back(CommandComplete(wOpCode, StatusAnd(ab, sizeof(ab))));
    } else if (dynamic_cast<const CHciReadLocalNameCommand*>(&command) != nullptr) {
        CHciWriteLocalNameCommand name;  // its parameters are the 248-byte name field
        name.SetLocalName(local.name.c_str());
        // The whole fixed-size name field is sent, so the answer is 249 bytes, status included,
        // however short the name is.
        events.push_back(CommandComplete(wOpCode, StatusAnd(name.GetParameters(), HCI_MAX_NAME)));
    } else if (dynamic_cast<const CHciReadLocalVersionInformationCommand*>(&command) != nullptr) {
        // HCI 1.1, LMP 1.1.
        const BYTE version[] = {0x01, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x00};
        events.push_back(CommandComplete(wOpCode, StatusAnd(version, sizeof(version))));
    } else {
        // A command without a branch above is answered with a bare success status, so the stack
        // never waits in vain for its completion.
        events.push_back(CommandComplete(wOpCode, {kSuccess}));
    }
    return events;
}

}  // namespace corvex
