/*
 * Browses a device's services class by class over a single SDP connection. BrowseServices sends
 * one SdpQuery through QueryServiceClass for each class: the call marked First connects, the one
 * marked Last disconnects, and an error at any point closes the connection early. Within a query,
 * SearchClass collects the matching records and FileRecords asks for the attributes of each and
 * hands them to FileServiceAttributes. Interface and Handle live in the query between calls, so
 * the calls must keep this order.
 */
#include "service_discovery.h"

#include <memory>
#include <vector>

#include "parlex.h"
#include "service_attributes.h"

namespace {

// The classes a browse asks for, in order.
constexpr WORD kFirstClass = 0x1101;
constexpr WORD kMiddleClasses[] = {0x1102, 0x1103, 0x1104, 0x1105, 0x1106, 0x1108};
constexpr WORD kLastClass = 0x1111;
constexpr WORD kAttributeIds[] = {0x0004, 0x000D, 0x0100};
constexpr WORD kMaxRecords = 64;
constexpr DWORD kReachErrorFirst = 3411;
constexpr DWORD kReachErrorLast = 3416;

struct ServiceDeleter {
    void operator()(CSdpService* service) const { delete service; }
};
using ServiceList = std::vector<std::unique_ptr<CSdpService, ServiceDeleter>>;

int HexDigit(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;  // not a digit: counts as 0
}

// "nn.nn.uu.ll.ll.ll" by position: NAP, UAP, then LAP.
BD_ADDR AddressFromText(LPCWSTR text) {
    // Zero-filled, so a text shorter than 17 characters reads as zeros in the groups it lacks.
    WCHAR padded[18] = {};
    wcsncpy(padded, text, 17);
    // Two digits at a position that is a multiple of 3; the separator between groups is not looked
    // at. "00.11.22.33.44.55" gives NAP 0x0011, UAP 0x22 and LAP 0x334455.
    auto group = [&](int at) { return HexDigit(padded[at]) * 16 + HexDigit(padded[at + 1]); };
    BD_ADDR address{};
    address.NAP = static_cast<WORD>(group(0) << 8 | group(3));
    address.UAP = static_cast<BYTE>(group(6));
    address.LAP = static_cast<DWORD>(group(9) << 16 | group(12) << 8 | group(15));
    return address;
}

// GetResults on the query's connection; every service handed over lands in `list`.
DWORD FetchSdpResults(const SdpQuery& query, ServiceList* list) {
    if (query.Interface == nullptr) return kCacheNoInterface;
    DWORD count = 0;
    CSdpService** array = nullptr;
    DWORD result = query.Interface->GetResults(query.Handle, &count, &array);
    // The services are taken over even when GetResults reports an error, so that they are deleted
    // with the list. The array that held the pointers is freed on its own.
    for (DWORD i = 0; array != nullptr && i < count; ++i) list->emplace_back(array[i]);
    if (array != nullptr) LocalFree(array);
    return result;
}

// Request, wait and fetch one search.
DWORD RunRequest(const SdpQuery& query, CSdpService* request, HANDLE stop_event, ServiceList* results) {
    DWORD error = query.Interface->Request(query.Handle, request);
    // Each step runs only if the one before succeeded, and the first error is the one returned.
    if (error == 0) error = query.Interface->Wait(query.Handle, stop_event, kSdpWaitMs);
    if (error == 0) error = FetchSdpResults(query, results);
    return error;
}

void AskForAttributes(CSdpService* record) {
    // Sized in advance: the list holds pointers to these elements, and a vector that grew would
    // move them.
    std::vector<CSdpDataElementUnsignedInteger> ids(std::size(kAttributeIds));
    SListToPointer<CSdpDataElement> list;
    for (size_t i = 0; i < ids.size(); ++i) {
        ids[i].SetByte2(kAttributeIds[i]);
        list.AddTail(&ids[i]);
    }
    record->SetAttributeIDListForSearch(list);  // copies
    record->SetSearchType(SDP_SEARCH_ATTRIBUTES);
}

DWORD SearchClass(const SdpQuery& query, HANDLE stop_event, ServiceList* found) {
    CSdpDataElementUuid uuid(CUuid::FromUuid16(query.ServiceClass));
    CSdpDataElementSequence pattern;
    pattern.AppendElement(&uuid);
    CSdpService search;
    search.SetServiceClassIDList(CSdpServiceClassIDList(pattern));
    search.SetSearchType(SDP_SEARCH_SERVICE);
    search.SetMaxRecordCount(kMaxRecords);
    return RunRequest(query, &search, stop_event, found);
}

// The attributes of each record found, filed in the cache. An error of one
// record stays the query's error; the next record is still asked.
DWORD FileRecords(const SdpQuery& query, ServiceList found, const BrowseSetting& setting) {
    // One filing serves all records of the class, so the numbers of unnamed services run on from
    // record to record.
    AttributeFiling filing{query.Address, query.ServiceClass, {}, 1};
    ServiceClassKeyText(query.ServiceClass, setting.text(kTextUnknownClass), filing.class_key);
    DWORD error = 0;
    for (auto& record : found) {
        AskForAttributes(record.get());
        DWORD step = query.Interface->Request(query.Handle, record.get());
        // The record is needed only for the request and is deleted before the wait; the answer
        // arrives as new objects in `answer`.
        record.reset();
        if (step == 0) step = query.Interface->Wait(query.Handle, setting.stop_event, kSdpWaitMs);
        ServiceList answer;
        if (step == 0) step = FetchSdpResults(query, &answer);
        // An empty answer is shown to the user but does not count as an error, so the browse goes
        // on.
        if (step == 0 && answer.empty()) {
            MessageBoxW(nullptr, u"No attributes available for requested service.", u"SDP", MB_OK | MB_TOPMOST);
        } else if (step == 0) {
            step = FileServiceAttributes(*answer.front(), &filing, setting);
        }
        // A later success does not clear an earlier error; of several errors the last one stays.
        if (step != 0) error = step;
    }
    return error;
}

void Release(SdpQuery* query) {
    if (query->Interface != nullptr) ReleaseSdpClientInterface(query->Interface);
    // Cleared so that a released interface is not mistaken for an open connection.
    query->Interface = nullptr;
    query->Handle = 0;
}

void ShowBrowseError(DWORD result, const BrowseSetting& setting) {
    bool reach = result >= kReachErrorFirst && result <= kReachErrorLast;
    WCHAR text[512];
    wsprintfW(text, setting.text(reach ? kTextReachFailed : kTextBrowseFailed), static_cast<int>(result));
    MessageBoxW(setting.owner, text, setting.title, MB_OK | MB_TOPMOST | MB_ICONEXCLAMATION);
}

}  // namespace

DWORD QueryServiceClass(SdpQuery* query, const BrowseSetting& setting) {
    DWORD error = 0;
    if (query->First) {
        query->Interface = nullptr;
        query->Handle = 0;
        error = GetSdpClientInterface(&query->Interface, 0);
        // Success without an interface is treated as a failure, since everything after this calls
        // through the pointer.
        if (error == 0 && query->Interface == nullptr) error = kCacheNoInterface;
        if (error == 0) {
            BD_ADDR address = AddressFromText(query->Address);
            error = query->Interface->Connect(&address, &query->Handle);
        }
    }
    // Tells whether there is a connection to close. If Connect fails on the first query the
    // interface exists but was never connected, so it is released without a Disconnect. On later
    // queries an interface means the connection from the first is still open.
    bool connected = query->Interface != nullptr && (error == 0 || !query->First);
    if (error == 0 && query->Interface == nullptr) error = kCacheNoInterface;
    if (error == 0) {
        ServiceList found;
        error = SearchClass(*query, setting.stop_event, &found);
        if (error == 0) error = FileRecords(*query, std::move(found), setting);
    }
    if (query->Last || error != 0) {
        if (connected) {
            DWORD closed = query->Interface->Disconnect(query->Handle);
            // A failed Disconnect is reported only when the query itself went well, so it never
            // hides the earlier cause.
            if (error == 0) error = closed;
        }
        Release(query);
    }
    query->Result = error;
    return error;
}

int BrowseServices(LPCWSTR address, const BrowseSetting& setting) {
    SdpQuery query{};
    // The query is zeroed and the copy stops one short of the buffer, so the address is always
    // terminated.
    wcsncpy(query.Address, address, std::size(query.Address) - 1);
    query.First = 1;
    query.ServiceClass = kFirstClass;
    QueryServiceClass(&query, setting);
    query.First = 0;
    for (WORD service_class : kMiddleClasses) {
        // A failed query has already closed the connection, so neither the remaining classes nor
        // the last one may be asked.
        if (query.Result != 0) break;
        query.ServiceClass = service_class;
        QueryServiceClass(&query, setting);
    }
    if (query.Result == 0) {
        query.Last = 1;
        query.ServiceClass = kLastClass;
        QueryServiceClass(&query, setting);
    }
    if (query.Result == 0) return 1;
    // While the stack is down the failure is still returned, just without a box. A null `stack_up`
    // means the box is shown in any case.
    if (setting.stack_up != nullptr && setting.stack_up->load() == 0) return 0;
    ShowBrowseError(query.Result, setting);
    return 0;
}
