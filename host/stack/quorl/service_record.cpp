/*
 * Answers two questions about a parsed SDP record without changing it or keeping anything between
 * calls. Both functions take the same path: fetch one attribute, take its sequence, then step
 * through the linked nodes, casting an element only after its type tag matches. A missing
 * attribute or sequence gives the same answer as a search that finds nothing.
 */
#include "service_record.h"

namespace quorl {
namespace {

constexpr WORD kRfcommUuid = 0x0003;
constexpr WORD kProtocolDescriptorList = 0x0004;

}  // namespace

BYTE RfcommChannelOf(const CSdpService& record) {
    CSdpServiceAttribute* attribute = record.FindAttribute(kProtocolDescriptorList);
    CSdpDataElementSequence* protocols = attribute != nullptr ? attribute->GetSequence() : nullptr;
    if (protocols == nullptr) return 0;
    // One node is one protocol layer, a UUID followed by its parameter. With {L2CAP}, {RFCOMM, 3}
    // the first layer has no second element and is passed over, and the second gives 3.
    for (auto* node = protocols->GetSequence().GetHead(); node != nullptr; node = node->next) {
        if (node->value->GetType() != SDP_TYPE_SEQUENCE) continue;
        auto* layer = static_cast<CSdpDataElementSequence*>(node->value);
        CSdpDataElement* uuid = layer->GetAt(0);
        CSdpDataElement* parameter = layer->GetAt(1);
        if (uuid == nullptr || parameter == nullptr || uuid->GetType() != SDP_TYPE_UUID ||
            parameter->GetType() != SDP_TYPE_UINT)
            continue;
        if (static_cast<CSdpDataElementUuid*>(uuid)->GetUuid() != CUuid::FromUuid16(kRfcommUuid)) continue;
        ULONGLONG channel = static_cast<CSdpDataElementUnsignedInteger*>(parameter)->GetValue();
        // The range is tested on the full 64-bit value, before the cast: 259 cut to a byte would
        // pass as channel 3.
        return channel >= 1 && channel <= 30 ? static_cast<BYTE>(channel) : 0;
    }
    return 0;
}

bool RecordHasClass(const CSdpService& record, WORD serviceClass) {
    CSdpServiceClassIDList* classes = record.GetServiceClassIDList();
    CSdpDataElementSequence* list = classes != nullptr ? classes->GetSequence() : nullptr;
    if (list == nullptr) return false;
    for (auto* node = list->GetSequence().GetHead(); node != nullptr; node = node->next)
        if (node->value->GetType() == SDP_TYPE_UUID &&
            static_cast<CSdpDataElementUuid*>(node->value)->GetUuid() == CUuid::FromUuid16(serviceClass))
            return true;
    return false;
}

}  // namespace quorl
