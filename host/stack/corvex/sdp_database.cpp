/*
 * Keeps SDP records by handle and turns a search request into the answer an SDP server would give.
 * Answer picks the path by search type: Search finds matching handles by UUID, Attributes builds a
 * reply holding the requested attributes of one record, and the combined type feeds the first into
 * the second. Failures travel in the answer itself, with its services emptied. There is no locking
 * here, so callers must serialize access.
 */
#include "sdp_database.h"

#include <algorithm>

#include "corvex.h"

namespace corvex {
namespace {

// Walks nested sequences and alternatives depth first and appends each UUID found: a sequence of A
// and an inner sequence of B and a number yields A, B. Other types are skipped, a null element
// adds nothing, and duplicates are kept.
void CollectUuids(const CSdpDataElement* element, std::vector<CUuid>* uuids) {
    if (element == nullptr) return;
    if (element->GetType() == SDP_TYPE_UUID) {
        uuids->push_back(static_cast<const CSdpDataElementUuid*>(element)->GetUuid());
    } else if (element->GetType() == SDP_TYPE_SEQUENCE || element->GetType() == SDP_TYPE_ALTERNATIVE) {
        auto* sequence = static_cast<const CSdpDataElementSequence*>(element);
        for (auto* node = sequence->GetSequence().GetHead(); node != nullptr; node = node->next)
            CollectUuids(node->value, uuids);
    }
}

// A search may match a UUID anywhere in the record, so the class ID list, which has its own
// accessor, and the values of the attribute list are both gathered.
std::vector<CUuid> RecordUuids(const CSdpService& record) {
    std::vector<CUuid> uuids;
    if (record.GetServiceClassIDList() != nullptr) CollectUuids(record.GetServiceClassIDList()->GetValue(), &uuids);
    for (auto* node = record.GetAttributeList().GetHead(); node != nullptr; node = node->next)
        CollectUuids(node->value->GetValue(), &uuids);
    return uuids;
}

void Fail(SdpAnswer* answer, WORD errorCode) {
    answer->result = CORVEX_ERR_SDP_REMOTE;
    answer->errorCode = errorCode;
    answer->services.clear();
}

}  // namespace

// Handles only count up, so after 0x00010000 comes 0x00010001 even if the first record was removed
// or the database cleared. The record must not be null.
DWORD SdpDatabase::Add(std::unique_ptr<CSdpService> record) {
    DWORD handle = next_++;
    record->SetRecordHandle(handle);
    records_[handle] = std::move(record);
    return handle;
}

bool SdpDatabase::Remove(DWORD handle) { return records_.erase(handle) != 0; }

std::vector<std::shared_ptr<CSdpService>> SdpDatabase::Copies() const {
    std::vector<std::shared_ptr<CSdpService>> copies;
    for (auto& [handle, record] : records_) copies.emplace_back(record->Clone());
    return copies;
}

std::vector<DWORD> SdpDatabase::Search(const CSdpService& request, SdpAnswer* answer) const {
    std::vector<CUuid> pattern;
    if (request.GetServiceClassIDList() != nullptr) CollectUuids(request.GetServiceClassIDList()->GetValue(), &pattern);
    // An empty pattern would match all records, since all_of is true for no elements, so it is
    // refused as a syntax error.
    if (pattern.empty()) {
        Fail(answer, SDP_ERROR_INVALID_SYNTAX);
        return {};
    }
    std::vector<DWORD> handles;
    for (auto& [handle, record] : records_) {
        std::vector<CUuid> uuids = RecordUuids(*record);
        bool fAll = std::all_of(pattern.begin(), pattern.end(), [&](const CUuid& uuid) {
            return std::find(uuids.begin(), uuids.end(), uuid) != uuids.end();
        });
        if (!fAll) continue;
        handles.push_back(handle);
        // A maximum of 0 means no limit. With a maximum of 2 and five matches, the two lowest
        // handles are returned, as the map is walked in ascending order.
        if (request.GetMaxRecordCount() != 0 && handles.size() >= request.GetMaxRecordCount()) break;
    }
    return handles;
}

// The handle must exist, as at() throws otherwise; Answer makes sure of that. Returns null when an
// attribute cannot be added.
std::unique_ptr<CSdpService> SdpDatabase::Attributes(DWORD handle, const CSdpService& request) const {
    const CSdpService& record = *records_.at(handle);
    auto result = std::make_unique<CSdpService>();
    result->SetSearchType(request.GetSearchType());
    result->SetRecordHandle(handle);
    // An SDP server lists attributes in ascending ID order.
    std::vector<const CSdpServiceAttribute*> wanted;
    // Built from the handle rather than read from the record. It must live until the copying loop
    // ends, because wanted holds only a pointer to it.
    CSdpServiceRecordHandle handleAttribute(handle);
    if (request.WantsAttribute(0x0000)) wanted.push_back(&handleAttribute);
    if (record.GetServiceClassIDList() != nullptr && request.WantsAttribute(0x0001))
        wanted.push_back(record.GetServiceClassIDList());
    // IDs 0x0000 and 0x0001 were dealt with above, so they are skipped here and do not appear
    // twice.
    for (auto* node = record.GetAttributeList().GetHead(); node != nullptr; node = node->next)
        if (node->value->GetAttributeID() > 0x0001 && request.WantsAttribute(node->value->GetAttributeID()))
            wanted.push_back(node->value);
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](auto* a, auto* b) { return a->GetAttributeID() < b->GetAttributeID(); });
    for (const CSdpServiceAttribute* attribute : wanted)
        if (result->AddAttribute(*attribute) != 0) return nullptr;
    return result;
}

void SdpDatabase::Answer(const CSdpService& request, SdpAnswer* answer) const {
    answer->result = 0;
    answer->errorCode = 0;
    answer->services.clear();
    switch (request.GetSearchType()) {
        case SDP_SEARCH_SERVICE:
            for (DWORD handle : Search(request, answer)) {
                auto found = std::make_unique<CSdpService>();
                found->SetSearchType(SDP_SEARCH_SERVICE);
                found->SetRecordHandle(handle);
                answer->services.push_back(std::move(found));
            }
            return;
        case SDP_SEARCH_ATTRIBUTES:
            if (records_.count(request.GetRecordHandle()) == 0) return Fail(answer, SDP_ERROR_INVALID_RECORD_HANDLE);
            answer->services.push_back(Attributes(request.GetRecordHandle(), request));
            break;
        case SDP_SEARCH_SERVICE_ATTRIBUTES:
            // If Search refuses the pattern it returns no handles, so the loop does nothing and
            // the error it stored stands.
            for (DWORD handle : Search(request, answer)) answer->services.push_back(Attributes(handle, request));
            break;
        default:
            return Fail(answer, SDP_ERROR_INVALID_SYNTAX);
    }
    // One record that could not be built fails the whole answer, so callers do not meet null
    // services or a partial list.
    if (std::any_of(answer->services.begin(), answer->services.end(), [](auto& s) { return !s; }))
        Fail(answer, SDP_ERROR_INSUFFICIENT_RESOURCES);
}

}  // namespace corvex
