// SDP records as the OBEX library builds them, for tests.
#pragma once

#include <memory>

#include "parlex.h"

namespace stack_test {

// Builds SDP service records from small element helpers. The integer and UUID helpers return
// objects from new, and Sequence takes them over: it copies them into a sequence and deletes them.
// ObexRecord nests such sequences into the attributes of one service and returns it to the caller,
// who owns it.
inline CSdpDataElementUuid* Uuid16(WORD value) { return new CSdpDataElementUuid(CUuid::FromUuid16(value)); }

inline CSdpDataElementUnsignedInteger* UInt8(BYTE value) {
    auto* element = new CSdpDataElementUnsignedInteger;
    element->SetByte(value);
    return element;
}

inline CSdpDataElementUnsignedInteger* UInt16(WORD value) {
    auto* element = new CSdpDataElementUnsignedInteger;
    element->SetByte2(value);
    return element;
}

// A sequence of the given elements (which it copies; the originals are freed).
inline CSdpDataElementSequence Sequence(std::initializer_list<CSdpDataElement*> elements) {
    // Holds plain pointers, so the elements must come from new and must not be used by the caller
    // afterwards.
    SListToPointer<CSdpDataElement> list;
    for (CSdpDataElement* element : elements) list.AddTail(element);
    CSdpDataElementSequence sequence;
    sequence.SetSequence(list);
    // Must follow SetSequence, which copies from these elements.
    for (auto* node = list.GetHead(); node != nullptr; node = node->next) delete node->value;
    return sequence;
}

// An OBEX service record: class 0x1105 (Object Push) or 0x1106 (File
// Transfer) on an RFCOMM channel.
inline std::unique_ptr<CSdpService> ObexRecord(WORD serviceClass, BYTE channel, LPCWSTR name) {
    auto service = std::make_unique<CSdpService>();
    service->SetServiceClassIDList(CSdpServiceClassIDList(Sequence({Uuid16(serviceClass)})));
    CSdpDataElementSequence protocols;
    CSdpDataElementSequence l2cap = Sequence({Uuid16(0x0100)});
    CSdpDataElementSequence rfcomm = Sequence({Uuid16(0x0003), UInt8(channel)});
    CSdpDataElementSequence obex = Sequence({Uuid16(0x0008)});
    // Lowest layer first: L2CAP, then RFCOMM with the channel as its parameter, then OBEX.
    protocols.AppendSequence(&l2cap);
    protocols.AppendSequence(&rfcomm);
    protocols.AppendSequence(&obex);
    CSdpDataElementSequence profile;
    CSdpDataElementSequence version = Sequence({Uuid16(serviceClass), UInt16(0x0064)});
    profile.AppendSequence(&version);
    CSdpProtocolDescriptorList protocolList(protocols);
    CSdpServiceName serviceName(name);
    CSdpBrowseGroupList browse(Sequence({Uuid16(0x1002)}));
    CSdpBTProfileDescriptorList profileList(profile);
    // Points at locals, so SetAttributeList has to run before they go out of scope, and the values
    // must not be deleted as in Sequence.
    SListToPointer<CSdpServiceAttribute> attributes;
    attributes.AddTail(&protocolList);
    attributes.AddTail(&serviceName);
    attributes.AddTail(&browse);
    attributes.AddTail(&profileList);
    service->SetAttributeList(attributes);
    return service;
}

}  // namespace stack_test
