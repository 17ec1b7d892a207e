/*
 * Turns an HCI command packet into its Command Complete event. OnCommand takes the opcode and
 * parameters from the packet, finds the opcode in a table that pairs it with a required length and
 * a member function, and wraps what that function returns, status byte first, in the event. The
 * answers come from the identity given at construction, or from the name and scan-enable value
 * that the write commands change. Vendor requests bypass the table and are echoed with a new type
 * and status. Nothing here locks, so callers on several threads must serialise their calls.
 */
#include "radio/hci_controller.h"

#include <algorithm>
#include <cstring>

namespace radio {
namespace {

void Put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

// A command's handler and the parameter length it needs (-1: any).
struct HciController::Handler {
    uint16_t opcode;
    int parameter_length;
    Bytes (HciController::*answer)(const Bytes& parameters);
};

const HciController::Handler HciController::kHandlers[] = {
    {kOpSetEventMask, 8, &HciController::Accept},
    {kOpReset, 0, &HciController::Reset},
    {kOpSetEventFilter, -1, &HciController::Accept},
    {kOpWriteLocalName, 248, &HciController::WriteLocalName},
    {kOpReadLocalName, 0, &HciController::ReadLocalName},
    {kOpReadScanEnable, 0, &HciController::ReadScanEnable},
    {kOpWriteScanEnable, 1, &HciController::WriteScanEnable},
    {kOpReadLocalVersion, 0, &HciController::ReadLocalVersion},
    {kOpReadLocalFeatures, 0, &HciController::ReadLocalFeatures},
    {kOpReadBufferSize, 0, &HciController::ReadBufferSize},
    {kOpReadBdAddr, 0, &HciController::ReadBdAddr},
};

HciController::HciController(ControllerIdentity identity) : identity_(identity) {
    const char kName[] = "Handheld radio";
    // The copy includes the terminating zero, and name_ starts out zeroed, so ReadLocalName sends
    // the text padded with zeros to the full 248 bytes.
    std::memcpy(name_.data(), kName, sizeof kName);
}

Bytes CommandComplete(uint16_t opcode, const Bytes& parameters) {
    // The length byte counts the 1 after it, the two opcode bytes and the return parameters: 4 for
    // a lone status, 252 for the local name (1 + 248), which still fits one byte.
    Bytes event = {kEventCommandComplete, static_cast<uint8_t>(3 + parameters.size()), 1};
    Put16(event, opcode);
    event.insert(event.end(), parameters.begin(), parameters.end());
    return event;
}

std::vector<Bytes> HciController::OnCommand(const Bytes& command) {
    if (command.size() < 3) return {};
    uint16_t opcode = static_cast<uint16_t>(command[0] | (command[1] << 8));
    Bytes parameters(command.begin() + 3, command.end());
    for (const Handler& h : kHandlers) {
        if (h.opcode != opcode) continue;
        // The packet's own length byte and the table must both agree with the bytes received. The
        // handlers rely on this: WriteLocalName copies all its input into a 248-byte array, and
        // WriteScanEnable reads p[0] without looking at the size.
        bool length_ok = command[2] == parameters.size() &&
                         (h.parameter_length < 0 || parameters.size() == static_cast<size_t>(h.parameter_length));
        if (!length_ok) return {CommandComplete(opcode, {kStatusInvalidParameters})};
        return {CommandComplete(opcode, (this->*h.answer)(parameters))};
    }
    return {CommandComplete(opcode, {kStatusUnknownCommand})};
}

Bytes HciController::OnVendor(const Bytes& request) const {
    // Starting from a copy keeps the sequence number, variable id and value as they were sent, so
    // the requester can match the reply to its request. A request too short for a field goes back
    // without that field changed.
    Bytes reply = request;
    if (reply.size() >= 2) {
        reply[0] = static_cast<uint8_t>(kBccmdGetResp & 0xFF);
        reply[1] = static_cast<uint8_t>(kBccmdGetResp >> 8);
    }
    if (reply.size() >= kBccmdHeader) {
        reply[8] = 0;  // status: OK
        reply[9] = 0;
    }
    return reply;
}

Bytes HciController::Reset(const Bytes&) {
    scan_enable_ = 0;
    return {kStatusSuccess};
}

Bytes HciController::Accept(const Bytes&) { return {kStatusSuccess}; }

Bytes HciController::ReadLocalName(const Bytes&) {
    Bytes out = {kStatusSuccess};
    out.insert(out.end(), name_.begin(), name_.end());
    return out;
}

Bytes HciController::WriteLocalName(const Bytes& p) {
    std::copy(p.begin(), p.end(), name_.begin());
    return {kStatusSuccess};
}

Bytes HciController::ReadScanEnable(const Bytes&) { return {kStatusSuccess, scan_enable_}; }

Bytes HciController::WriteScanEnable(const Bytes& p) {
    // Bit 0 is inquiry scan and bit 1 page scan, so 3 is the highest value. The check comes before
    // the store, so a refused value leaves the old setting in place.
    if (p[0] > 3) return {kStatusInvalidParameters};
    scan_enable_ = p[0];
    return {kStatusSuccess};
}

Bytes HciController::ReadLocalVersion(const Bytes&) {
    Bytes out = {kStatusSuccess, identity_.hci_version};
    Put16(out, identity_.hci_revision);
    out.push_back(identity_.lmp_version);
    Put16(out, identity_.manufacturer);
    Put16(out, identity_.lmp_subversion);
    return out;
}

Bytes HciController::ReadLocalFeatures(const Bytes&) {
    Bytes out = {kStatusSuccess};
    out.insert(out.end(), identity_.features.begin(), identity_.features.end());
    return out;
}

Bytes HciController::ReadBufferSize(const Bytes&) {
    Bytes out = {kStatusSuccess};
    Put16(out, identity_.acl_mtu);
    out.push_back(identity_.sco_mtu);
    Put16(out, identity_.acl_packets);
    Put16(out, identity_.sco_packets);
    return out;
}

Bytes HciController::ReadBdAddr(const Bytes&) {
    Bytes out = {kStatusSuccess};
    out.insert(out.end(), identity_.address.begin(), identity_.address.end());
    return out;
}

}  // namespace radio
