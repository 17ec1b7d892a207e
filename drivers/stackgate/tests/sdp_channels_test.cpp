// The SDP client and SDP server channels.
#include <corvex.h>
#include <sarchive.h>

#include <memory>

#include "stackgate_harness.h"

namespace sgtest {
namespace {

constexpr DWORD kPeerLap = 0x00A1B2, kPeerNap = 0x0C0D;
constexpr BYTE kPeerUap = 0x33;

// A record of one service class with a name.
CSdpService* Record(WORD serviceClass, const char16_t* name) {
    // The caller owns the result: tests hold a search pattern in a unique_ptr, but pass a remote
    // record to AddRemoteRecord and keep no pointer to it.
    auto* record = new CSdpService;
    CSdpDataElementSequence classes;
    CSdpDataElementUuid uuid(CUuid::FromUuid16(serviceClass));
    classes.AppendElement(&uuid);
    record->SetServiceClassIDList(CSdpServiceClassIDList(classes));
    record->AddAttribute(CSdpServiceName(name));
    return record;
}

// Stores into an oversized buffer, then cuts it to the length the archive reports. The 3000-byte
// limit also keeps the result within a default frame: placed at byte 24 it ends at 3024 at most,
// below 3200.
Bytes Serialised(CSdpService& service) {
    Bytes bytes(3000);
    SArchive ar(bytes.data(), ARC_MODE_STORE, 3000);
    EXPECT_EQ(service.Serialize(ar), 0u);
    bytes.resize(ar.GetLength());
    return bytes;
}

class StackgateSdp : public StackgateTest {
protected:
    // Must run before Connect: SetUp resets the stack for every test, and without the peer the
    // connect request answers CORVEX_ERR_SDP_CONNECT.
    void AddPeer() {
        stack_control::RemoteDevice peer;
        peer.lap = kPeerLap;
        peer.uap = kPeerUap;
        peer.nap = kPeerNap;
        peer.name = u"printer";
        Stack().AddRemoteDevice(peer);
    }
    // The count of 24 is the 20-byte frame plus one word, the connection's handle. A failed
    // expectation does not stop the calling test, which then goes on with whatever byte 20 holds.
    static DWORD Connect(HANDLE h) {
        Frame f(HGW_SDPC_CONNECT, 0x77);
        f.Address(20, kPeerLap, kPeerUap, kPeerNap);
        DWORD returned = 0;
        EXPECT_TRUE(f.Call(h, IOCTL_HGW_SDP_CLIENT, &returned));
        EXPECT_EQ(f.Message(), 401u);
        EXPECT_EQ(f.Status(), 0u);
        EXPECT_EQ(returned, 24u);
        return f.D(20);
    }
    // SDP requests carry the connection or registration handle in the payload, so the frame's own
    // handle at byte 12 stays 0 and further fields start at byte 24.
    static Frame WithHandle(DWORD message, DWORD handle) {
        Frame f(message);
        f.U32(20, handle);
        return f;
    }
};

TEST_F(StackgateSdp, ConnectNeedsAReachableDevice) {
    HANDLE h = Open();
    Frame f(HGW_SDPC_CONNECT, 0x77);
    f.Address(20, kPeerLap, kPeerUap, kPeerNap);
    ASSERT_TRUE(f.Call(h, IOCTL_HGW_SDP_CLIENT));
    EXPECT_EQ(f.Status(), static_cast<DWORD>(CORVEX_ERR_SDP_CONNECT));
    // The request had the peer's address here, and no byte of it is 0x77, so the value shows that
    // the reply copied the frame's handle into the payload.
    EXPECT_EQ(f.D(20), 0x77u) << "the handle as it was";
    auto calls = Stack().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].op, "ISdpClient::Connect");
    EXPECT_EQ(calls[1].args, (std::vector<ULONG_PTR>{kPeerLap, kPeerUap, kPeerNap}));
    EXPECT_EQ(calls[2].op, "ReleaseSdpClientInterface") << "no close follows a failed open";
    // Without this, the release from the failed connect would be counted with the one expected
    // after the disconnect.
    Stack().ClearCalls();

    AddPeer();
    DWORD handle = Connect(h);
    EXPECT_NE(handle, 0u);
    Frame un = WithHandle(HGW_SDPC_DISCONNECT, handle);
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_SDP_CLIENT));
    EXPECT_EQ(un.Message(), 403u);
    EXPECT_EQ(un.Status(), 0u);
    EXPECT_EQ(CountCalls("ReleaseSdpClientInterface"), 1u);
}

TEST_F(StackgateSdp, ResultsComeBackAsACountAndTheServices) {
    AddPeer();
    for (const char16_t* name : {u"one", u"two", u"three"}) {
        Stack().AddRemoteRecord(kPeerLap, kPeerUap, kPeerNap, Record(0x1101, name));
    }
    HANDLE h = Open();
    DWORD handle = Connect(h);

    // The pattern shares only the service class with the records. Its name matches none of them,
    // yet all three are expected back.
    std::unique_ptr<CSdpService> request(Record(0x1101, u"pattern"));
    request->SetSearchType(SDP_SEARCH_SERVICE_ATTRIBUTES);
    Frame search = WithHandle(HGW_SDPC_REQUEST, handle);
    search.Put(24, Serialised(*request));
    ASSERT_TRUE(search.Call(h, IOCTL_HGW_SDP_CLIENT));
    EXPECT_EQ(search.Message(), 405u);
    EXPECT_EQ(search.Status(), 0u);
    // The search reply carries no payload, even though three records match; they are fetched by
    // the next request.
    EXPECT_EQ(search.Length(), 0u);

    Frame results = WithHandle(HGW_SDPC_GET_RESULTS, handle);
    DWORD returned = 0;
    ASSERT_TRUE(results.Call(h, IOCTL_HGW_SDP_CLIENT, &returned));
    EXPECT_EQ(results.Message(), 409u);
    EXPECT_EQ(results.Status(), 0u);
    EXPECT_EQ(returned, 20 + results.Length());
    // The payload is a 16-bit count followed by the services back to back, so one archive reads
    // them in turn and each Serialize must stop exactly where the next service begins.
    SArchive ar(results.data() + 20, ARC_MODE_LOAD, results.Length());
    WORD count = 0;
    ASSERT_EQ(ar >> count, 0u);
    EXPECT_EQ(count, 3);
    for (const char16_t* name : {u"one", u"two", u"three"}) {
        CSdpService service;
        ASSERT_EQ(service.Serialize(ar), 0u);
        // 0x0100 is the attribute ID of the service name, which Record stored through
        // CSdpServiceName.
        CSdpServiceAttribute* attribute = service.FindAttribute(0x0100);
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(std::u16string(attribute->GetTextValue()), std::u16string(name));
    }
    EXPECT_EQ(ar.GetRemaining(), 0u) << "the length covers the services exactly";
}

TEST_F(StackgateSdp, ResultsThatDoNotFitStopAtTheLastWholeService) {
    AddPeer();
    // Sized so that two services fit and a third does not: at one byte a character, two names take
    // 2400 bytes and three take 3600, while a 3200-byte frame leaves 3180 after its header.
    std::u16string longName(1200, u'n');
    for (int i = 0; i < 3; ++i) Stack().AddRemoteRecord(kPeerLap, kPeerUap, kPeerNap, Record(0x1101, longName.c_str()));
    HANDLE h = Open();
    DWORD handle = Connect(h);
    std::unique_ptr<CSdpService> request(Record(0x1101, u"pattern"));
    request->SetSearchType(SDP_SEARCH_SERVICE_ATTRIBUTES);
    Frame search = WithHandle(HGW_SDPC_REQUEST, handle);
    search.Put(24, Serialised(*request));
    ASSERT_TRUE(search.Call(h, IOCTL_HGW_SDP_CLIENT));
    Frame results = WithHandle(HGW_SDPC_GET_RESULTS, handle);
    ASSERT_TRUE(results.Call(h, IOCTL_HGW_SDP_CLIENT));
    EXPECT_EQ(results.Status(), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER)) << "not reported as success";
    // Despite the error status the payload is usable: its length and count describe only the
    // services stored whole, so reading two of them leaves nothing over.
    SArchive ar(results.data() + 20, ARC_MODE_LOAD, results.Length());
    WORD count = 0;
    ASSERT_EQ(ar >> count, 0u);
    EXPECT_EQ(count, 2) << "the services that follow whole";
    for (WORD i = 0; i < count; ++i) {
        CSdpService service;
        EXPECT_EQ(service.Serialize(ar), 0u);
    }
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST_F(StackgateSdp, ARemoteErrorIsReadWithGetError) {
    AddPeer();
    HANDLE h = Open();
    DWORD handle = Connect(h);
    CSdpService request;  // a service search without a pattern
    request.SetSearchType(SDP_SEARCH_SERVICE);
    Frame search = WithHandle(HGW_SDPC_REQUEST, handle);
    search.Put(24, Serialised(request));
    ASSERT_TRUE(search.Call(h, IOCTL_HGW_SDP_CLIENT));
    // The search itself succeeds. The peer's refusal shows only when the results are read, and its
    // code only through a third request.
    EXPECT_EQ(search.Status(), 0u);

    Frame results = WithHandle(HGW_SDPC_GET_RESULTS, handle);
    ASSERT_TRUE(results.Call(h, IOCTL_HGW_SDP_CLIENT));
    EXPECT_EQ(results.Status(), static_cast<DWORD>(CORVEX_ERR_SDP_REMOTE));
    EXPECT_EQ(results.Length(), 0u);

    Frame error = WithHandle(HGW_SDPC_GET_ERROR, handle);
    DWORD returned = 0;
    ASSERT_TRUE(error.Call(h, IOCTL_HGW_SDP_CLIENT, &returned));
    EXPECT_EQ(error.Message(), 411u);
    EXPECT_EQ(error.Status(), 0u);
    EXPECT_EQ(error.Length(), 2u);
    EXPECT_EQ(error.Range(20, 2), (Bytes{0x00, 0x03})) << "Invalid Request Syntax, big-endian";
    // The 20-byte frame plus the two bytes of the error code.
    EXPECT_EQ(returned, 22u);
}

TEST_F(StackgateSdp, AServiceThatCannotBeReadNeverReachesTheStack) {
    AddPeer();
    HANDLE h = Open();
    DWORD handle = Connect(h);
    Frame search = WithHandle(HGW_SDPC_REQUEST, handle);
    search.Put(24, {0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(search.Call(h, IOCTL_HGW_SDP_CLIENT));
    EXPECT_EQ(search.Status(), static_cast<DWORD>(HGW_SDP_BAD_SERVICE));
    // The status alone would not show where the request was refused; the log shows that the driver
    // gave up before calling the stack.
    EXPECT_EQ(CountCalls("ISdpClient::Request"), 0u);
}

TEST_F(StackgateSdp, Op4PassesItsWordsAndAnswersInPlace) {
    AddPeer();
    HANDLE h = Open();
    DWORD handle = Connect(h);
    Stack().ClearCalls();
    // The stack's error has to come back unchanged as the frame's status, while DeviceIoControl
    // itself still succeeds.
    Stack().FailCall("ISdpClient::Wait", CORVEX_ERR_SDP_TIMEOUT, 1);
    Frame f = WithHandle(HGW_SDPC_OP4, handle);
    // Only the first two words are expected among the stack's arguments. The third has a distinct
    // value, so it would stand out if it were passed on.
    f.U32(24, 0x11).U32(28, 0x22).U32(32, 0xFEEDFACE);
    DWORD returned = 0;
    ASSERT_TRUE(f.Call(h, IOCTL_HGW_SDP_CLIENT, &returned));
    EXPECT_EQ(f.Message(), 407u);
    EXPECT_EQ(f.Status(), static_cast<DWORD>(CORVEX_ERR_SDP_TIMEOUT));
    EXPECT_EQ(f.Length(), 0u);
    EXPECT_EQ(returned, 20u);
    EXPECT_EQ(f.D(20), handle) << "the request's bytes stay past the reply";
    auto calls = Stack().Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The first argument equals the handle the client was given, so the driver hands out the
    // stack's own handle and does not map it.
    EXPECT_EQ(calls[0].args, (std::vector<ULONG_PTR>{handle, 0x11, 0x22}));
}

TEST_F(StackgateSdp, TheServerPublishesAndRemovesRecords) {
    HANDLE h = Open();
    Frame reg(HGW_SDPS_REGISTER, 0);
    DWORD returned = 0;
    ASSERT_TRUE(reg.Call(h, IOCTL_HGW_SDP_SERVER, &returned));
    EXPECT_EQ(reg.Message(), 501u);
    EXPECT_EQ(reg.Status(), 0u);
    EXPECT_EQ(returned, 24u);
    // The reply to a registration puts the new handle in the payload, as a client connect does,
    // and the later server requests send it back from there.
    DWORD handle = reg.D(20);

    std::unique_ptr<CSdpService> record(Record(0x1105, u"Object Push"));
    Frame add = WithHandle(HGW_SDPS_ADD_RECORD, handle);
    add.Put(24, Serialised(*record));
    ASSERT_TRUE(add.Call(h, IOCTL_HGW_SDP_SERVER, &returned));
    EXPECT_EQ(add.Message(), 505u);
    EXPECT_EQ(add.Status(), 0u);
    EXPECT_EQ(returned, 24u);
    DWORD recordHandle = add.D(20);
    EXPECT_NE(recordHandle, 0u);
    ASSERT_EQ(Stack().LocalRecords().size(), 1u);

    Frame bad = WithHandle(HGW_SDPS_ADD_RECORD, handle);
    bad.Put(24, {0x35, 0x10});  // a sequence that claims more than follows
    // Extends the request as well: the two bytes end at 26 and this word at 28, so the payload
    // length goes from 6 to 8.
    bad.U32(20 + 4, 0x00001035);
    // Drops the calls made for the good record, so that the empty log below speaks for the refused
    // one alone.
    Stack().ClearCalls();
    ASSERT_TRUE(bad.Call(h, IOCTL_HGW_SDP_SERVER));
    EXPECT_EQ(bad.Status(), static_cast<DWORD>(HGW_SDP_BAD_SERVICE));
    EXPECT_EQ(bad.D(20), 0u) << "the value is 0 on failure";
    EXPECT_TRUE(Stack().Calls().empty());

    // The failing pass comes first because it leaves the record in place; the second pass can then
    // remove the same handle and must empty the list.
    for (DWORD failure : {static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE), 0u}) {
        SCOPED_TRACE(failure);
        if (failure != 0) Stack().FailCall("ISdpServer::RemoveRecord", failure, 1);
        Frame remove = WithHandle(HGW_SDPS_REMOVE_RECORD, handle);
        remove.U32(24, recordHandle);
        ASSERT_TRUE(remove.Call(h, IOCTL_HGW_SDP_SERVER));
        EXPECT_EQ(remove.Message(), 507u);
        EXPECT_EQ(remove.Status(), failure);
        // The request held the record handle at byte 24 and the server handle at byte 20, so the
        // reply has moved it to the front of the payload, whether the removal failed or not.
        EXPECT_EQ(remove.D(20), recordHandle) << "the request's word, repeated";
    }
    EXPECT_TRUE(Stack().LocalRecords().empty());

    Frame un = WithHandle(HGW_SDPS_UNREGISTER, handle);
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_SDP_SERVER, &returned));
    EXPECT_EQ(un.Message(), 503u);
    EXPECT_EQ(un.Length(), 0u);
    EXPECT_EQ(returned, 20u);
    EXPECT_EQ(CountCalls("ReleaseSdpServerInterface"), 1u);
}

}  // namespace
}  // namespace sgtest
