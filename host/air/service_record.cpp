/*
 * Builds an SDP record by nesting data element sequences: one for L2CAP and one for RFCOMM with
 * its channel are joined into the protocol list of a new service.
 */
#include "air/service_record.h"

#include <initializer_list>

namespace host::air {
namespace {

CSdpDataElementSequence Sequence(std::initializer_list<CSdpDataElement*> elements) {
    SListToPointer<CSdpDataElement> list;
    for (CSdpDataElement* element : elements) list.AddTail(element);
    CSdpDataElementSequence sequence;
    sequence.SetSequence(list);
    // Sequence takes ownership of the elements passed to it and deletes them here, so callers must
    // pass objects made with new and not use them afterwards.
    for (auto* node = list.GetHead(); node != nullptr; node = node->next) delete node->value;
    return sequence;
}

}  // namespace

std::unique_ptr<CSdpService> RfcommServiceRecord(WORD serviceClass, BYTE channel) {
    auto uuid = [](WORD value) { return new CSdpDataElementUuid(CUuid::FromUuid16(value)); };
    auto* number = new CSdpDataElementUnsignedInteger;
    number->SetByte(channel);
    auto service = std::make_unique<CSdpService>();
    service->SetServiceClassIDList(CSdpServiceClassIDList(Sequence({uuid(serviceClass)})));
    CSdpDataElementSequence protocols;
    // Lowest layer first: L2CAP (0x0100), then RFCOMM (0x0003) with the channel as its parameter.
    CSdpDataElementSequence l2cap = Sequence({uuid(0x0100)});
    CSdpDataElementSequence rfcomm = Sequence({uuid(0x0003), number});
    protocols.AppendSequence(&l2cap);
    protocols.AppendSequence(&rfcomm);
    CSdpProtocolDescriptorList protocolList(protocols);
    SListToPointer<CSdpServiceAttribute> attributes;
    attributes.AddTail(&protocolList);
    service->SetAttributeList(attributes);
    return service;
}

}  // namespace host::air
