// SDP through the stack core, and the host-controller-manager link.
#include <gtest/gtest.h>

#include <future>

#include "corvex_helpers.h"
#include "sdp_records.h"

namespace {

using namespace stack_test;

// Builds a service search for one 16-bit class and hands its ownership to the caller. The limit of
// 64 records is far above the one or two the tests add, so it does not cut a result count short
// here.
std::unique_ptr<CSdpService> SearchFor(WORD serviceClass) {
    auto request = std::make_unique<CSdpService>();
    request->SetServiceClassIDList(CSdpServiceClassIDList(Sequence({Uuid16(serviceClass)})));
    request->SetSearchType(SDP_SEARCH_SERVICE);
    request->SetMaxRecordCount(64);
    return request;
}

// Turns an existing service object into an attribute request. No record handle is set here, so the
// object must already have one, either from an earlier search or through SetRecordHandle.
void AskFor(CSdpService* service, std::initializer_list<WORD> ids) {
    SListToPointer<CSdpDataElement> list;
    for (WORD id : ids) list.AddTail(UInt16(id));
    service->SetAttributeIDListForSearch(list);
    // The list holds raw pointers, so the elements made above are freed by hand, after the call
    // that reads them. The values are deleted but not the nodes, which keeps node->next valid for
    // the loop step.
    for (auto* node = list.GetHead(); node != nullptr; node = node->next) delete node->value;
    service->SetSearchType(SDP_SEARCH_ATTRIBUTES);
}

// Runs one request and hands over its results (freeing the array).
DWORD Query(ISdpClient* client, DWORD handle, CSdpService* request, std::vector<std::unique_ptr<CSdpService>>* out) {
    // The order is fixed: send, wait up to kWaitMs for the answer, then collect. A failure in the
    // first two steps returns its code at once and leaves out untouched.
    DWORD result = client->Request(handle, request);
    if (result != 0) return result;
    if ((result = client->Wait(handle, nullptr, kWaitMs)) != 0) return result;
    DWORD count = 0;
    CSdpService** array = nullptr;
    result = client->GetResults(handle, &count, &array);
    // Ownership is split: each service moves into a unique_ptr, while the array that carried them
    // goes to LocalFree. Results are appended, so a caller that reuses its vector must clear it
    // first.
    for (DWORD i = 0; i < count; ++i) out->emplace_back(array[i]);
    if (array != nullptr) LocalFree(array);
    return result;
}

BD_ADDR Local(host_testing::StackScript& stack) {
    DWORD lap = 0;
    BYTE uap = 0;
    WORD nap = 0;
    stack->GetLocalAddress(&lap, &uap, &nap);
    return CBdAddress(lap, uap, nap).GetAddress();
}

TEST(StackCorvexSdp, RecordsAddedToTheServerAreFoundBySearchAndAttributes) {
    // Locals are destroyed in reverse order, so the script declared first outlives the server and
    // client that talk to it.
    host_testing::StackScript stack;
    HeldSdpServer server;
    DWORD serverHandle = 0, push = 0, transfer = 0;
    ASSERT_EQ(server->Open(&serverHandle), 0u);
    // The record is a temporary that is gone when the statement ends. The searches below must
    // still find it, so the database cannot depend on the caller's object.
    ASSERT_EQ(server->AddRecord(serverHandle, ObexRecord(0x1105, 1, u"ObexObjectPush").get(), &push), 0u);
    ASSERT_EQ(server->AddRecord(serverHandle, ObexRecord(0x1106, 2, u"ObexFileTransfer").get(), &transfer), 0u);
    EXPECT_NE(push, transfer);
    EXPECT_EQ(stack->LocalRecords().size(), 2u);
    // The record as added is in the call record, attribute order and all.
    auto added = stack.CallsTo("ISdpServer::AddRecord");
    ASSERT_EQ(added.size(), 2u);
    auto* first = static_cast<CSdpService*>(added[0].object.get());
    EXPECT_EQ(first->GetAttributeList().GetHead()->value->GetAttributeID(), 0x0004);

    HeldSdpClient client;
    BD_ADDR local = Local(stack);
    DWORD handle = 0;
    ASSERT_EQ(client->Connect(&local, &handle), 0u);
    std::vector<std::unique_ptr<CSdpService>> found;
    ASSERT_EQ(Query(client.get(), handle, SearchFor(0x1106).get(), &found), 0u);
    ASSERT_EQ(found.size(), 1u);
    // Both records are in the database, but only the second was built with class 0x1106, so the
    // single hit must carry the second handle.
    EXPECT_EQ(found[0]->GetRecordHandle(), transfer);

    // The found record asks for its attributes; they come in ID order.
    AskFor(found[0].get(), {0x0100, 0x0004, 0x0000});
    // found[0] is itself the request now, so the answer goes to a vector of its own and its size
    // counts nothing but this reply.
    std::vector<std::unique_ptr<CSdpService>> attributes;
    ASSERT_EQ(Query(client.get(), handle, found[0].get(), &attributes), 0u);
    ASSERT_EQ(attributes.size(), 1u);
    std::vector<WORD> ids;
    for (auto* node = attributes[0]->GetAttributeList().GetHead(); node != nullptr; node = node->next)
        ids.push_back(node->value->GetAttributeID());
    EXPECT_EQ(ids, (std::vector<WORD>{0x0000, 0x0004, 0x0100}));
    // The attribute ID decides the cast: 0x0000 is read as the record handle element and 0x0100 as
    // the service name.
    EXPECT_EQ(static_cast<CSdpServiceRecordHandle*>(attributes[0]->FindAttribute(0x0000))->GetRecordHandle(), transfer);
    EXPECT_EQ(std::u16string(static_cast<CSdpServiceName*>(attributes[0]->FindAttribute(0x0100))->GetServiceName()),
              u"ObexFileTransfer");
    EXPECT_EQ(attributes[0]->GetServiceClassIDList(), nullptr);  // not asked for

    // Removing a record, or the server handle, takes it out of the database.
    ASSERT_EQ(server->RemoveRecord(serverHandle, transfer), 0u);
    // A removed handle is spent, so the same call that just succeeded is refused the second time.
    EXPECT_EQ(server->RemoveRecord(serverHandle, transfer), static_cast<DWORD>(CORVEX_ERR_INVALID_PARAMETER));
    // Query appends, so without this the hit from the first search would still be there and the
    // check for an empty result would fail.
    found.clear();
    // A search without a match is a success with no results, not an error.
    ASSERT_EQ(Query(client.get(), handle, SearchFor(0x1106).get(), &found), 0u);
    EXPECT_TRUE(found.empty());
    // The push record was never removed by hand, so one record is left at this point. Closing the
    // server handle has to take it out as well.
    ASSERT_EQ(server->Close(serverHandle), 0u);
    EXPECT_TRUE(stack->LocalRecords().empty());
    EXPECT_EQ(client->Disconnect(handle), 0u);
}

TEST(StackCorvexSdp, ARemoteErrorIsReportedAndExplained) {
    host_testing::StackScript stack;
    HeldSdpClient client;
    BD_ADDR local = Local(stack);
    DWORD handle = 0;
    ASSERT_EQ(client->Connect(&local, &handle), 0u);
    CSdpService request;
    // No record was added in this test, so the handle names nothing. The request itself is well
    // formed, which makes the refusal come from the answering side.
    request.SetRecordHandle(0x00012345);
    AskFor(&request, {0x0100});
    std::vector<std::unique_ptr<CSdpService>> none;
    EXPECT_EQ(Query(client.get(), handle, &request, &none), static_cast<DWORD>(CORVEX_ERR_SDP_REMOTE));
    // Query gives back a general code for a remote refusal. The reason has to be fetched
    // separately with GetError on the same connection handle.
    CSdpErrorFromRemoteDevice error;
    ASSERT_EQ(client->GetError(handle, &error), 0u);
    EXPECT_EQ(error.GetErrorCode(), SDP_ERROR_INVALID_RECORD_HANDLE);
    CSdpService bad;
    // An unknown search type is refused by Request itself, with a different code from the remote
    // error above, so there is nothing to wait for.
    bad.SetSearchType(9);
    EXPECT_EQ(client->Request(handle, &bad), static_cast<DWORD>(CORVEX_ERR_SDP_BAD_REQUEST));
}

TEST(StackCorvexSdp, ScriptedDevicesAnswerFromTheirRecordsAndStrangersCannotBeReached) {
    host_testing::StackScript stack;
    stack.AddDevice(0x000001, 0x02, 0x0003, u"Phone", 0x5A020C);
    // release() gives the record away, so the test must not delete it. AddRecord on the server, by
    // contrast, was lent a pointer that the test still owned.
    ASSERT_EQ(stack->AddRemoteRecord(0x000001, 0x02, 0x0003, ObexRecord(0x1105, 9, u"OPP").release()), 0u);
    HeldSdpClient client;
    BD_ADDR phone = CBdAddress(0x000001, 0x02, 0x0003).GetAddress();
    DWORD handle = 0;
    ASSERT_EQ(client->Connect(&phone, &handle), 0u);
    std::vector<std::unique_ptr<CSdpService>> found;
    std::unique_ptr<CSdpService> both = SearchFor(0x1105);
    // Overrides the type set by SearchFor, so one request both finds the record and brings its
    // attributes, with no second round through AskFor.
    both->SetSearchType(SDP_SEARCH_SERVICE_ATTRIBUTES);
    ASSERT_EQ(Query(client.get(), handle, both.get(), &found), 0u);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0]->FindAttribute(0x0004), nullptr);
    EXPECT_NE(found[0]->GetServiceClassIDList(), nullptr);

    BD_ADDR stranger = CBdAddress(7, 7, 7).GetAddress();
    DWORD other = 0;
    // No device was scripted at this address, so the connection itself fails and there is no
    // handle to query or disconnect.
    EXPECT_EQ(client->Connect(&stranger, &other), static_cast<DWORD>(CORVEX_ERR_SDP_CONNECT));
}

TEST(StackCorvexSdp, HeldAnswersLetWaitsEndByEventOrTimeOut) {
    host_testing::StackScript stack;
    // The hold comes before the request; otherwise the answer could arrive before the checks for a
    // pending request run.
    stack->HoldSdpAnswers(true);
    HeldSdpClient client;
    BD_ADDR local = Local(stack);
    DWORD handle = 0;
    ASSERT_EQ(client->Connect(&local, &handle), 0u);
    std::unique_ptr<CSdpService> request = SearchFor(0x1101);
    ASSERT_EQ(client->Request(handle, request.get()), 0u);
    // A connection carries one request at a time: the second is refused while the first is
    // unanswered.
    EXPECT_EQ(client->Request(handle, request.get()), static_cast<DWORD>(CORVEX_ERR_SDP_PENDING));
    // The timeout ends the wait but not the request, which is still pending below and is answered
    // after the release.
    EXPECT_EQ(client->Wait(handle, nullptr, 1), static_cast<DWORD>(CORVEX_ERR_SDP_TIMEOUT));
    // Manual reset and already signalled, so the wait returns at once in spite of INFINITE.
    HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(client->Wait(handle, stop, INFINITE), static_cast<DWORD>(CORVEX_ERR_CANCELLED));
    CloseHandle(stop);
    DWORD count = 0;
    CSdpService** array = nullptr;
    EXPECT_EQ(client->GetResults(handle, &count, &array), static_cast<DWORD>(CORVEX_ERR_SDP_PENDING));
    // Nothing makes sure that this thread is waiting before the release below. Either order has to
    // end with 0.
    auto waiting = std::async(std::launch::async, [&] { return client->Wait(handle, nullptr, INFINITE); });
    stack->HoldSdpAnswers(false);
    EXPECT_EQ(waiting.get(), 0u);
    EXPECT_EQ(client->GetResults(handle, &count, &array), 0u);
    // No record has class 0x1101, so the answer is a success with a count of 0 and a null array,
    // and there is nothing to free.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(array, nullptr);
}

// ---- The host-controller-manager link ----------------------------------------

class RecordingSink final : public HcmEventSink {
public:
    // Each callback notes its own number, so one comparison of the log checks which calls came and
    // in what order, and the log also tells on which thread.
    ThreadLog log;
    std::vector<std::pair<DWORD, DWORD>> found;  // LAP, class of device
    std::u16string name;
    // 0xFF is none of the statuses the tests expect, so a callback that never came cannot pass for
    // success.
    BYTE nameStatus = 0xFF;
    DWORD completeStatus = 0xFF;
    // Auto reset: a successful wait uses up the signal, so one test can wait on this event for
    // several operations in turn.
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~RecordingSink() override { CloseHandle(done); }

    // Leaves the event alone, because more results may follow. The test is woken by the
    // completion.
    DWORD OnInquiryResult(const HcmInquiryResult* result) override {
        log.Note(1);
        found.emplace_back(result->Address.LAP, result->ClassOfDevice.GetValue());
        return 0;
    }
    // The count must equal the results noted so far, so the completion has to come after the last
    // result. The fields are written before SetEvent, which lets the test read them once its wait
    // ends.
    DWORD OnInquiryComplete(DWORD status, DWORD count, const HcmInquiryResult*) override {
        log.Note(23);
        completeStatus = status;
        EXPECT_EQ(count, found.size());
        SetEvent(done);
        return 0;
    }
    DWORD OnRemoteName(BYTE status, LPCWSTR text) override {
        log.Note(5);
        nameStatus = status;
        // The text is copied into the sink's own string. It must be a terminated string even when
        // the status reports a failure, and the test then expects it empty.
        name = text;
        SetEvent(done);
        return 0;
    }
    DWORD OnInquiryCancelComplete(DWORD status) override {
        log.Note(22);
        completeStatus = status;
        SetEvent(done);
        return 0;
    }
    DWORD OnWriteScanEnableComplete(DWORD status) override {
        log.Note(15);
        // The inquiry, cancel and scan callbacks share completeStatus, so a test must read it
        // before it starts the next operation.
        completeStatus = status;
        SetEvent(done);
        return 0;
    }
};

TEST(StackCorvexHcm, AnInquiryReportsEachDeviceThenCompletesOnAStackThread) {
    host_testing::StackScript stack;
    stack.AddDevice(0x000001, 0x02, 0x0003, u"Phone", 0x5A020C);
    stack.AddDevice(0x000004, 0x05, 0x0006, u"Laptop", 0x10010C);
    RecordingSink sink;
    IHcmLink* link = nullptr;
    ASSERT_EQ(GetHcmInterface(&link, &sink, 0), 0u);
    CHciLap giac(0x9E8B33);
    // Having the interface is not enough: an inquiry is refused until RegisterClient has been
    // called.
    EXPECT_EQ(link->Inquiry(&giac, 8, 0, 0, 0, -1, -1), static_cast<DWORD>(HCM_ERR_NOT_REGISTERED));
    ASSERT_EQ(link->RegisterClient(3, 0, u"Peerview"), 0u);
    ASSERT_EQ(link->Inquiry(&giac, 8, 0, 0, 0, -1, -1), 0u);
    ASSERT_EQ(WaitForSingleObject(sink.done, kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(sink.log.Values(), (std::vector<DWORD>{1, 1, 23}));
    EXPECT_TRUE(sink.log.AllOffThread(GetCurrentThreadId()));
    // Pairs of LAP and class of device, in the order the devices were scripted: LAP 0x000001
    // appears as 1 and 0x000004 as 4.
    EXPECT_EQ(sink.found, (std::vector<std::pair<DWORD, DWORD>>{{1, 0x5A020C}, {4, 0x10010C}}));
    EXPECT_EQ(sink.completeStatus, 0u);
    // back() takes the latest record, so it does not matter whether the refused inquiry left one
    // too.
    EXPECT_EQ(stack.CallsTo("IHcmLink::Inquiry").back().args, (std::vector<ULONG_PTR>{0x9E8B33, 8, 0}));

    BD_ADDR laptop = CBdAddress(0x000004, 0x05, 0x0006).GetAddress();
    ASSERT_EQ(link->RemoteNameRequest(&laptop, nullptr, 1, 0, 0, -1, -1), 0u);
    ASSERT_EQ(WaitForSingleObject(sink.done, kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(sink.nameStatus, 0);
    EXPECT_EQ(sink.name, u"Laptop");
    BD_ADDR stranger = CBdAddress(9, 9, 9).GetAddress();
    // The request is accepted even for an address nobody answers. The failure arrives later, as
    // the status given to OnRemoteName.
    ASSERT_EQ(link->RemoteNameRequest(&stranger, nullptr, 1, 0, 0, -1, -1), 0u);
    ASSERT_EQ(WaitForSingleObject(sink.done, kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(sink.nameStatus, 0x04);  // page timeout
    EXPECT_EQ(sink.name, u"");

    // 15 selects OnWriteScanEnableComplete. The status 0x12 differs from the 0 left by the
    // inquiry, so the check below proves that this call arrived.
    ASSERT_EQ(stack->FireHcmCompletion(15, 0x12), 0u);
    ASSERT_EQ(WaitForSingleObject(sink.done, kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(sink.completeStatus, 0x12u);
    EXPECT_EQ(link->UnregisterClient(), 0u);
    EXPECT_EQ(ReleaseHcmInterface(link), 0u);
    // The first release ends the life of the link, and a second one with the same pointer is
    // refused.
    EXPECT_EQ(ReleaseHcmInterface(link), static_cast<DWORD>(CORVEX_ERR_INVALID_PARAMETER));
}

TEST(StackCorvexHcm, AHeldInquiryRunsUntilReleasedAndACancelEndsItWithoutResults) {
    host_testing::StackScript stack;
    stack.AddDevice(0x000001, 0x02, 0x0003, u"Phone", 0x5A020C);
    RecordingSink sink;
    IHcmLink* link = nullptr;
    ASSERT_EQ(GetHcmInterface(&link, &sink, 0), 0u);
    ASSERT_EQ(link->RegisterClient(3, 0, u"Peerview"), 0u);
    // Set before the inquiry starts, so it is sure to be still running when the second one is
    // tried and the cancel is sent.
    stack->HoldInquiries(true);
    CHciLap giac(0x9E8B33);
    ASSERT_EQ(link->Inquiry(&giac, 8, 0, 0, 0, -1, -1), 0u);
    EXPECT_EQ(link->Inquiry(&giac, 8, 0, 0, 0, -1, -1), static_cast<DWORD>(CORVEX_ERR_BUSY)) << "still running";
    ASSERT_EQ(link->InquiryCancel(), 0u);
    // This wait also uses up the cancel's signal, so the next wait can end only with the second
    // inquiry.
    ASSERT_EQ(WaitForSingleObject(sink.done, kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    // The cancelled inquiry is over: another starts, and the release answers only that one.
    ASSERT_EQ(link->Inquiry(&giac, 8, 0, 0, 0, -1, -1), 0u);
    stack->HoldInquiries(false);
    ASSERT_EQ(WaitForSingleObject(sink.done, kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    // 22 is the cancel, then 1 and 23 belong to the second inquiry. Had the cancelled one still
    // answered, another 1 and 23 would be in the log.
    EXPECT_EQ(sink.log.Values(), (std::vector<DWORD>{22, 1, 23}));
    EXPECT_EQ(sink.found.size(), 1u);
    EXPECT_EQ(link->UnregisterClient(), 0u);
    EXPECT_EQ(ReleaseHcmInterface(link), 0u);
}

TEST(StackCorvexHcm, AStopForgetsTheClientAndNothingReachesAReleasedSink) {
    host_testing::StackScript stack;
    RecordingSink sink;
    IHcmLink* link = nullptr;
    ASSERT_EQ(GetHcmInterface(&link, &sink, 0), 0u);
    ASSERT_EQ(link->RegisterClient(3, 0, u"Peerview"), 0u);
    stack->Stop();
    // The link pointer stays usable across the stop and start, but calls on it report that the
    // stack is down in between.
    EXPECT_EQ(link->RegisterClient(3, 0, u"Peerview"), static_cast<DWORD>(CORVEX_ERR_STACK_DOWN));
    stack->Start();
    CHciLap giac(0x9E8B33);
    // The registration made before the stop is gone, so a client has to register again after each
    // start.
    EXPECT_EQ(link->Inquiry(&giac, 1, 0, 0, 0, -1, -1), static_cast<DWORD>(HCM_ERR_NOT_REGISTERED));
    ASSERT_EQ(link->RegisterClient(3, 0, u"Peerview"), 0u);
    // Released while still registered, so the release alone must cut the sink off.
    ASSERT_EQ(ReleaseHcmInterface(link), 0u);
    // Firing succeeds although nobody listens. No inquiry ran in this test either, so the log must
    // be empty from start to end.
    ASSERT_EQ(stack->FireHcmCompletion(15, 0), 0u);
    EXPECT_TRUE(sink.log.Values().empty());
}

}  // namespace
