// The HCI, L2CAP, SCO PCM and Btv interfaces of the stack core.
#include <gtest/gtest.h>

#include <future>

#include "btv_message.h"
#include "corvex_helpers.h"

namespace {

using namespace stack_test;

// ---- HCI -----------------------------------------------------------------------

std::unique_ptr<CHciEvent> ReadEvent(IHci* hci, DWORD handle) {
    // Takes one event off the handle's queue and gives it to the caller, or null when the read
    // fails. The code is handed out twice, beside the event and inside it, and the two must agree.
    CHciEvent* event = nullptr;
    DWORD word = 0;
    if (hci->ReadEvent(handle, &word, &event) != 0) return nullptr;
    EXPECT_EQ(word, event->GetEventCode());
    return std::unique_ptr<CHciEvent>(event);
}

TEST(StackCorvexHci, CommandsGetAControllersEvents) {
    host_testing::StackScript stack;
    HeldHci hci;
    DWORD handle = 0;
    ASSERT_EQ(hci->Register(0, &handle), 0u);
    CHciResetCommand reset;
    ASSERT_EQ(hci->Send(handle, &reset), 0u);
    auto complete = ReadEvent(hci.get(), handle);
    ASSERT_TRUE(complete && complete->IsA(u"CHciCommandCompleteEvent"));
    // An opcode holds the command group in its upper six bits and the command in the lower ten:
    // group 3 and command 3 give 3 * 1024 + 3 = 0x0C03, the reset.
    EXPECT_EQ(static_cast<CHciCommandCompleteEvent*>(complete.get())->GetCommandOpCode(), 0x0C03);

    CHciReadBdAddrCommand readAddress;
    ASSERT_EQ(hci->Send(handle, &readAddress), 0u);
    auto address = ReadEvent(hci.get(), handle);
    ASSERT_TRUE(address);
    auto* returned = static_cast<CHciCommandCompleteEvent*>(address.get());
    // Seven bytes are one status byte and six address bytes, which is why the address is read from
    // offset 1.
    ASSERT_EQ(returned->GetReturnParameterLength(), 7u);
    CBdAddress fromEvent;
    fromEvent.SetBytes(returned->GetReturnParameters() + 1);
    BD_ADDR local{};
    // The same address is fetched by a direct call, so the event's bytes and the interface's
    // answer check each other.
    ASSERT_EQ(hci->GetLocalAddress(handle, &local), 0u);
    EXPECT_EQ(fromEvent, CBdAddress(local));

    CHciEvent* none = nullptr;
    // The two commands gave one event each and both have been read. Reading an empty queue does
    // not block but reports that there is no message.
    EXPECT_EQ(hci->ReadEvent(handle, nullptr, &none), static_cast<DWORD>(CORVEX_ERR_NO_MESSAGE));
}

TEST(StackCorvexHci, AnInquiryFindsTheDevicesInRange) {
    host_testing::StackScript stack;
    stack.AddDevice(0x000001, 0x02, 0x0003, u"Phone", 0x5A020C);
    stack.AddDevice(0x000004, 0x05, 0x0006, u"Printer", 0x040680);
    HeldHci hci;
    DWORD handle = 0;
    ASSERT_EQ(hci->Register(0, &handle), 0u);
    CHciInquiryCommand inquiry;
    inquiry.SetLap(CHciLap(0x9E8B33));
    inquiry.SetInquiryLength(8);
    ASSERT_EQ(hci->Send(handle, &inquiry), 0u);
    // One inquiry command leaves three events, which must be read in this order: the status, the
    // results and the completion.
    EXPECT_TRUE(ReadEvent(hci.get(), handle)->IsA(u"CHciCommandStatusEvent"));
    auto results = ReadEvent(hci.get(), handle);
    ASSERT_TRUE(results && results->IsA(u"CHciInquiryResultEvent"));
    auto* found = static_cast<CHciInquiryResultEvent*>(results.get());
    ASSERT_EQ(found->GetNumResponses(), 2);
    HcmInquiryResult second{};
    // The index counts from 0, so 1 is the printer, the second device scripted. Both devices share
    // one result event.
    ASSERT_TRUE(found->GetResponse(1, &second));
    EXPECT_EQ(second.ClassOfDevice.GetValue(), 0x040680u);
    EXPECT_TRUE(ReadEvent(hci.get(), handle)->IsA(u"CHciInquiryCompleteEvent"));

    CHciRemoteNameRequestCommand name;
    name.SetAddress(CBdAddress(0x000004, 0x05, 0x0006));
    ASSERT_EQ(hci->Send(handle, &name), 0u);
    // Read and dropped at once. Without this the next read would return the status instead of the
    // name.
    ReadEvent(hci.get(), handle);  // command status
    auto answer = ReadEvent(hci.get(), handle);
    ASSERT_TRUE(answer && answer->IsA(u"CHciRemoteNameRequestCompleteEvent"));
    WCHAR text[32];
    // The second argument is the room in characters, not in bytes.
    static_cast<CHciRemoteNameRequestCompleteEvent*>(answer.get())->GetRemoteName(text, 32);
    EXPECT_EQ(std::u16string(text), u"Printer");
}

TEST(StackCorvexHci, ScriptedDataIsReadOneByOneOrAllAtOnce) {
    host_testing::StackScript stack;
    HeldHci hci;
    DWORD handle = 0;
    ASSERT_EQ(hci->Register(0, &handle), 0u);
    const BYTE data[] = {1, 2, 3};
    // The packets are made with new and handed over, and the test deletes them only after reading
    // them back. The connection handles 1 to 3 serve as marks for checking the order.
    for (WORD h : {1, 2, 3}) ASSERT_EQ(stack->QueueHci(handle, new CHciAcl(h, 2, 0, data, 3)), 0u);
    ASSERT_EQ(stack->QueueHci(handle, new CHciSco(9, data, 1)), 0u);
    CHciAcl* first = nullptr;
    ASSERT_EQ(hci->ReadAcl(handle, &first), 0u);
    EXPECT_EQ(first->GetConnectionHandle(), 1);
    delete first;
    CHciAcl** all = nullptr;
    DWORD count = 0;
    ASSERT_EQ(hci->ReadAclAll(handle, &all, &count), 0u);
    // Two are left, since the packet with handle 1 was read above. The SCO packet is not counted,
    // as it belongs to a queue of its own.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(all[1]->GetConnectionHandle(), 3);
    // The caller owns both levels: each packet is deleted, and the array goes to LocalFree.
    for (DWORD i = 0; i < count; ++i) delete all[i];
    LocalFree(all);
    CHciSco* sco = nullptr;
    ASSERT_EQ(hci->ReadSco(handle, &sco), 0u);
    EXPECT_EQ(sco->GetConnectionHandle(), 9);
    delete sco;
    DWORD out = 7;
    EXPECT_EQ(hci->Op8(handle, 1, &out, 2, 3), 0u);
    // The record holds the handle and the plain arguments 1, 2 and 3. The out pointer is left out,
    // so the expected list is fixed.
    EXPECT_EQ(stack.CallsTo("IHci::Op8")[0].args, (std::vector<ULONG_PTR>{handle, 1, 2, 3}));
}

// ---- L2CAP ---------------------------------------------------------------------

struct ConnectSeen {
    ThreadLog log;
    WORD psm = 0;
    BD_ADDR address{};
    // Manual reset, so the event stays signalled after the one call the test waits for.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~ConnectSeen() { CloseHandle(done); }
};

// Runs on a stack thread with the context given at installation. It notes the channel ID itself,
// so the log shows which channel was reported, and it copies the address so that the test does not
// depend on the caller's pointer.
void OnConnect(LPVOID context, WORD cid, WORD psm, BYTE, const BD_ADDR* address) {
    auto* seen = static_cast<ConnectSeen*>(context);
    seen->log.Note(cid);
    seen->psm = psm;
    seen->address = *address;
    // Signalled last, so the fields are complete when the waiting test wakes.
    SetEvent(seen->done);
}

TEST(StackCorvexL2c, IndicationsReachTheInstalledCallbackOnAStackThread) {
    host_testing::StackScript stack;
    HeldL2c l2c;
    DWORD handle = 0;
    ASSERT_EQ(l2c->Register(0x1001, &handle, 0), 0u);
    ConnectSeen seen;
    // Starts at 9 so that the check for 0 proves the call wrote it.
    WORD result = 9;
    // The cast drops the parameter list, so the kind and the function must match: a connect
    // indication has to go to a function with OnConnect's parameters. The context is the address
    // of a local, which must live as long as calls can arrive.
    ASSERT_EQ(
        l2c->InstallCallback(handle, L2C_IND_CONNECT, reinterpret_cast<PFN_L2C_CALLBACK>(OnConnect), &seen, &result),
        0u);
    EXPECT_EQ(result, 0);
    stack_control::L2cIndication indication;
    indication.kind = L2C_IND_CONNECT;
    indication.cid = 0x0041;
    indication.psm = 0x1001;
    indication.lap = 0x012345;
    indication.uap = 0x5B;
    indication.nap = 0x0002;
    // Success means that a callback was found for the indication. The call itself comes on another
    // thread, hence the wait.
    ASSERT_EQ(stack->FireL2c(handle, indication), 0u);
    ASSERT_EQ(WaitForSingleObject(seen.done, kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(seen.log.Values(), std::vector<DWORD>{0x0041});
    EXPECT_TRUE(seen.log.AllOffThread(GetCurrentThreadId()));
    EXPECT_EQ(seen.psm, 0x1001);
    EXPECT_EQ(CBdAddress(seen.address), CBdAddress(0x012345, 0x5B, 0x0002));
    // A kind without a callback, and a handle no longer registered, fire nothing.
    indication.kind = L2C_IND_DISCONNECT;
    // The handle is valid here and only the kind has no callback, so the error differs from the
    // one for an unknown handle below.
    EXPECT_EQ(stack->FireL2c(handle, indication), static_cast<DWORD>(CORVEX_ERR_NO_LINK));
    ASSERT_EQ(l2c->Unregister(handle), 0u);
    // Back to the kind that had a callback, so that the unregistered handle is the only reason
    // left for the failure.
    indication.kind = L2C_IND_CONNECT;
    EXPECT_EQ(stack->FireL2c(handle, indication), static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE));
}

TEST(StackCorvexL2c, RequestsAnswerAndDataComesFromTheScript) {
    host_testing::StackScript stack;
    HeldL2c l2c;
    DWORD handle = 0;
    ASSERT_EQ(l2c->Register(0x1001, &handle, 0), 0u);
    BD_ADDR peer = CBdAddress(1, 2, 3).GetAddress();
    WORD cid = 0, result = 9, status = 9;
    // No device is scripted at this address, and the connection is still granted. The ping below,
    // also to an address without a device, fails.
    ASSERT_EQ(l2c->ConnectReq(handle, 0x1001, &peer, &cid, &result, &status), 0u);
    EXPECT_NE(cid, 0);
    EXPECT_EQ(result, 0);
    // Five bytes are read through a buffer of three: the first read gives 1, 2, 3, the second
    // gives 4, 5 with a count of 2, and the third finds nothing.
    ASSERT_EQ(stack->QueueL2cData(handle, cid, {1, 2, 3, 4, 5}), 0u);
    BYTE buffer[3];
    WORD count = 0;
    ASSERT_EQ(l2c->DataRead(handle, cid, 3, buffer, &result, &count), 0u);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(l2c->DataRead(handle, cid, 3, buffer, &result, &count), 0u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(buffer[1], 5);
    EXPECT_EQ(l2c->DataRead(handle, cid, 3, buffer, &result, &count), static_cast<DWORD>(CORVEX_ERR_NO_MESSAGE));

    WORD group = 0;
    ASSERT_EQ(l2c->GroupCreate(handle, 0x1001, &group), 0u);
    BD_ADDR members[3] = {CBdAddress(1, 1, 1).GetAddress(), CBdAddress(2, 2, 2).GetAddress(),
                          CBdAddress(3, 3, 3).GetAddress()};
    for (BD_ADDR& member : members) ASSERT_EQ(l2c->GroupAdd(handle, group, &member, &result), 0u);
    BD_ADDR listed[2];
    WORD size = 0;
    // The size is the full membership, not the number of entries written: with three members and
    // room for two it says 3. A loop over the array must stop at its own length.
    ASSERT_EQ(l2c->GroupMembership(handle, group, &result, &size, listed, 2), 0u);
    EXPECT_EQ(size, 3);  // only two fit the caller's array
    EXPECT_EQ(CBdAddress(listed[1]), CBdAddress(2, 2, 2));
    ASSERT_EQ(l2c->GroupRemove(handle, group, &members[0], &result), 0u);
    // The first removal took the member out, so the second has nothing to remove and is refused.
    EXPECT_EQ(l2c->GroupRemove(handle, group, &members[0], &result), static_cast<DWORD>(CORVEX_ERR_INVALID_PARAMETER));

    BYTE echo[] = {7, 7, 7};
    BYTE reply[8];
    // Goes in as the room in the reply buffer, so it must be set before the call.
    WORD replyLength = sizeof(reply);
    BD_ADDR nobody = CBdAddress(9, 9, 9).GetAddress();
    EXPECT_EQ(l2c->Ping(handle, &nobody, echo, 3, &result, reply, &replyLength),
              static_cast<DWORD>(CORVEX_ERR_NO_LINK));
    auto writes = stack.CallsTo("IL2c::ConnectReq");
    ASSERT_EQ(writes.size(), 1u);
    // The address is recorded in its parts, LAP 1, UAP 2 and NAP 3, and the last entry is the
    // channel ID the call handed out.
    EXPECT_EQ(writes[0].args, (std::vector<ULONG_PTR>{handle, 0x1001, 1, 2, 3, cid}));
}

// ---- SCO PCM -------------------------------------------------------------------

class RecordingSink final : public ScoPcmSink {
public:
    DWORD Op1() override { return Note(1); }
    DWORD Op2() override { return Note(2); }
    DWORD Op3() override { return Note(3); }
    // Holds the numbers of the sink calls in order of arrival, along with their threads, so the
    // test can check both after the close.
    ThreadLog log;

private:
    DWORD Note(DWORD op) {
        log.Note(op);
        return 1;
    }
};

TEST(StackCorvexScoPcm, TheSinkHearsOpenReadyAndCloseOnAStackThreadAndNothingAfter) {
    host_testing::StackScript stack;
    IScoPcm* sco = nullptr;
    ASSERT_EQ(GetScoPcmInterface(&sco, 0), 0u);
    RecordingSink sink;
    ASSERT_EQ(sco->Open(8000, &sink), 0u);
    // The interface has one open session at a time, and the refused call leaves no trace in the
    // sink's log.
    EXPECT_EQ(sco->Open(8000, &sink), static_cast<DWORD>(CORVEX_ERR_BUSY));
    ASSERT_EQ(stack->FireScoPcm(2), 0u);
    // This is Op3 of the interface, not of the sink. The single 3 in the log below comes from the
    // close.
    EXPECT_EQ(sco->Op3(1), 0u);
    ASSERT_EQ(sco->Close(), 0u);
    // The close waited for its own call; nothing comes after it.
    EXPECT_EQ(sink.log.Values(), (std::vector<DWORD>{1, 2, 3}));
    EXPECT_TRUE(sink.log.AllOffThread(GetCurrentThreadId()));
    // Firing still succeeds after the close, but the sink must not hear it. The final size check
    // is made after the release, so it covers this call too.
    ASSERT_EQ(stack->FireScoPcm(2), 0u);
    EXPECT_EQ(sco->Op4(), static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE));
    // Takes the address of the pointer and sets it to null, so the caller is not left with a
    // released interface.
    ASSERT_EQ(ReleaseScoPcmInterface(&sco, 0), 0u);
    EXPECT_EQ(sco, nullptr);
    EXPECT_EQ(sink.log.Values().size(), 3u);
}

// ---- Btv -----------------------------------------------------------------------

std::unique_ptr<BtvMessage> Message(DWORD type, const std::vector<BYTE>& payload = {}) {
    // Builds a message that the test keeps owning when it is sent. With the default payload,
    // data() may be null and the size passed is 0.
    auto message = std::make_unique<BtvMessage>();
    message->m_dwType = type;
    message->SetPayload(payload.data(), static_cast<DWORD>(payload.size()));
    return message;
}

// Waits up to kWaitMs for a message and gives it to the caller. Receive can succeed without a
// message, so the pointer is checked as well as the result; null covers a timeout, an error and an
// empty queue.
std::unique_ptr<BtvMessage> NextBtv(IBtv* btv, DWORD handle) {
    if (btv->Wait(handle, nullptr, kWaitMs) != 0) return nullptr;
    DWORD type = 0;
    BtvMessage* message = nullptr;
    if (btv->Receive(handle, &type, &message) != 0 || message == nullptr) return nullptr;
    EXPECT_EQ(type, message->m_dwType);
    return std::unique_ptr<BtvMessage>(message);
}

std::vector<BYTE> PathPayload(const std::u16string& path) {
    std::vector<BYTE> bytes;
    // The added zero character makes the terminator part of the payload. Each character gives its
    // low byte first: u"07" becomes 30 00 37 00 00 00, six bytes.
    for (char16_t c : path + u'\0') {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

void SetString(HKEY key, LPCWSTR name, const std::u16string& value) {
    // The registry wants the size in bytes with the terminator included: u"client" counts (6 + 1)
    // * 2 = 14.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
}

TEST(StackCorvexBtv, APortWithoutSettingsTakesDataWithoutALink) {
    host_testing::TempDeviceRoot root;
    host_testing::StackScript stack;
    HeldBtv btv;
    DWORD handle = 0;
    ASSERT_EQ(btv->Open(&handle), 0u);
    // No key is created for 42, and that is what makes this a port without settings.
    auto connect = Message(2, PathPayload(u"Drivers\\Active\\42"));
    ASSERT_EQ(btv->Send(handle, connect.get()), 0u);
    // Send writes its answer into the caller's own message. The flag is 1 here and 0 for a port
    // that needs a link.
    EXPECT_EQ(connect->m_bFlag, 1);
    auto data = Message(6, std::vector<BYTE>(100, 0x55));
    ASSERT_EQ(btv->Send(handle, data.get()), 0u);
    // The count of bytes taken comes back the same way, and it is the whole payload.
    EXPECT_EQ(data->m_dwAux, 100u);
    // Nothing to hand out is a success without a message.
    DWORD type = 9;
    BtvMessage* none = nullptr;
    EXPECT_EQ(btv->Receive(handle, &type, &none), 0u);
    EXPECT_EQ(none, nullptr);
    // The order is DTR, DSR, RTS, CTS, RI, DCD, so the lines raised are DSR, CTS and DCD.
    const BYTE lines[6] = {0, 1, 0, 1, 0, 1};
    ASSERT_EQ(stack->QueueBtv(handle, 4, {}, lines), 0u);
    auto received = NextBtv(btv.get(), handle);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->m_dwType, 4u);
    EXPECT_EQ(received->m_abLines[5], 1);
    // Index 1 is the second Send. The connect message is at index 0.
    EXPECT_EQ(stack.CallsTo("IBtv::Send")[1].bytes.size(), 100u);
}

// The scripted modem at the far end of a client port's link.
constexpr DWORD kModemLap = 0x334455;
constexpr BYTE kModemUap = 0x22;
constexpr WORD kModemNap = 0x0011;
constexpr BYTE kModemChannel = 2;

// The modem, and a port key (reached from active key 07) whose link goes to
// its channel.
void AddModemAndClientPort(host_testing::StackScript& stack) {
    // The device offers the same channel number that is written to the port key below, and the
    // link can stand only if the two agree.
    stack.AddDevice(kModemLap, kModemUap, kModemNap, u"Modem", 0x020204, {kModemChannel});
    HKEY active = nullptr, port = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\07", 0, nullptr, 0, 0, nullptr, &active, nullptr),
              0);
    // The active key holds no settings itself. Its Key value names the port key, as a path below
    // HKEY_LOCAL_MACHINE, and the link settings are read from there.
    SetString(active, u"Key", u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone");
    RegCloseKey(active);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone", 0, nullptr, 0,
                              0, nullptr, &port, nullptr),
              0);
    // The same address as the modem constants, written from the top down: NAP 0x0011, UAP 0x22,
    // LAP 0x334455.
    SetString(port, u"Remote Address", u"00.11.22.33.44.55");
    SetString(port, u"Mode", u"client");
    DWORD channel = kModemChannel;
    RegSetValueExW(port, u"PORTWEAVE Channel", 0, REG_DWORD, reinterpret_cast<BYTE*>(&channel), sizeof(channel));
    RegCloseKey(port);
}

TEST(StackCorvexBtv, AClientPortCarriesItsDataOverAnRfcommLink) {
    host_testing::TempDeviceRoot root;
    host_testing::StackScript stack;
    AddModemAndClientPort(stack);

    HeldBtv btv;
    DWORD handle = 0;
    ASSERT_EQ(btv->Open(&handle), 0u);
    auto connect = Message(2, PathPayload(u"Drivers\\Active\\07"));
    ASSERT_EQ(btv->Send(handle, connect.get()), 0u);
    EXPECT_EQ(connect->m_bFlag, 0);  // the port needs its link
    // The device's signals arrive as modem lines once the channel stands.
    auto lines = NextBtv(btv.get(), handle);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->m_dwType, 4u);
    EXPECT_EQ(lines->m_abLines[1], 1);  // DSR
    EXPECT_EQ(lines->m_abLines[5], 1);  // DCD

    auto data = Message(6, {'A', 'T', '\r'});
    ASSERT_EQ(btv->Send(handle, data.get()), 0u);
    EXPECT_EQ(data->m_dwAux, 3u);
    std::vector<BYTE> received;
    // The bytes cross the link on their own time and may come in pieces, so each try appends what
    // has arrived until all three are there.
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        auto more = stack->TakeRemoteReceived(0x334455, 0x22, 0x0011, 2);
        received.insert(received.end(), more.begin(), more.end());
        return received.size() == 3;
    }));
    EXPECT_EQ(received, (std::vector<BYTE>{'A', 'T', '\r'}));
    ASSERT_EQ(stack->RemoteSend(0x334455, 0x22, 0x0011, 2, {'O', 'K'}), 0u);
    auto answer = NextBtv(btv.get(), handle);
    ASSERT_TRUE(answer);
    // Data has type 6 in both directions.
    EXPECT_EQ(answer->m_dwType, 6u);
    EXPECT_EQ(answer->m_cbPayload, 2u);
    ASSERT_EQ(stack->RemoteDisconnect(0x334455, 0x22, 0x0011), 0u);
    auto gone = NextBtv(btv.get(), handle);
    ASSERT_TRUE(gone);
    // The loss of the link reaches the port as a message of its own, type 3, through the same
    // queue as data and lines.
    EXPECT_EQ(gone->m_dwType, 3u);
}

TEST(StackCorvexBtv, WaitEndsByTheCallersEventOrAQueuedMessage) {
    host_testing::StackScript stack;
    HeldBtv btv;
    DWORD handle = 0;
    ASSERT_EQ(btv->Open(&handle), 0u);
    HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The order of this wait and the SetEvent below does not matter: the event is manual reset and
    // stays signalled until it is reset.
    auto waiting = std::async(std::launch::async, [&] { return btv->Wait(handle, cancel, INFINITE); });
    SetEvent(cancel);
    EXPECT_EQ(waiting.get(), static_cast<DWORD>(CORVEX_ERR_CANCELLED));
    // Without the reset the second wait would end at once as cancelled.
    ResetEvent(cancel);
    waiting = std::async(std::launch::async, [&] { return btv->Wait(handle, cancel, INFINITE); });
    ASSERT_EQ(stack->QueueBtv(handle, 6, {1}, nullptr), 0u);
    // The wait ends because a message is there, but it does not take it. Nobody receives this one,
    // and the close below must still succeed.
    EXPECT_EQ(waiting.get(), 0u);
    // Closed only after both waits are over, since they use the handle.
    CloseHandle(cancel);
    EXPECT_EQ(btv->Close(handle), 0u);
    EXPECT_EQ(btv->Close(handle), static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE));
}

// A Btv user connected to the modem's channel, with the modem's first
// signals taken (so the next message is the test's).
DWORD ConnectToModem(IBtv* btv) {
    DWORD handle = 0;
    // EXPECT is used because gtest's ASSERT macros need a function that returns void, and this one
    // returns the handle.
    EXPECT_EQ(btv->Open(&handle), 0u);
    auto connect = Message(2, PathPayload(u"Drivers\\Active\\07"));
    EXPECT_EQ(btv->Send(handle, connect.get()), 0u);
    auto first = NextBtv(btv, handle);
    EXPECT_TRUE(first && first->m_dwType == 4u);
    return handle;
}

DCB SettingsOf(const BtvMessage& message) {
    // Copies the bytes instead of casting the array, which avoids any question of alignment. The
    // message's array must hold at least a whole DCB.
    DCB dcb;
    memcpy(&dcb, message.m_abSettings, sizeof(dcb));
    return dcb;
}

TEST(StackCorvexBtv, TheRemoteDevicesLinesAndSettingsReachThePort) {
    host_testing::TempDeviceRoot root;
    host_testing::StackScript stack;
    AddModemAndClientPort(stack);
    HeldBtv btv;
    DWORD handle = ConnectToModem(btv.get());

    // RFCOMM's modem status carries the device's DTR/DSR as one signal and
    // its RTS/CTS as another: the port sees them as its DSR and CTS.
    struct Row {
        const char* name;
        stack_control::ModemLines device;  // DTR, DSR, RTS, CTS, RI, DCD as the device drives them
        stack_control::ModemLines port;    // the Btv message's lines
    };
    // Device DTR alone and device DSR alone both raise the port's DSR, and RTS and CTS do the same
    // for its CTS. The port's own outputs, DTR and RTS, stay 0 in all four rows.
    constexpr Row kRows[] = {
        {"DTR is the port's DSR", {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}},
        {"RTS is the port's CTS; RI", {0, 0, 1, 0, 1, 0}, {0, 0, 0, 1, 1, 0}},
        {"DSR, CTS and DCD as such", {0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}},
        {"all off", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(stack->RemoteSetLines(kModemLap, kModemUap, kModemNap, kModemChannel, row.device), 0u);
        // One message is taken for each change. A surplus message would shift the checks of the
        // rows that follow.
        auto lines = NextBtv(btv.get(), handle);
        ASSERT_TRUE(lines);
        EXPECT_EQ(lines->m_dwType, 4u);
        stack_control::ModemLines got;
        memcpy(got.data(), lines->m_abLines, got.size());
        EXPECT_EQ(got, row.port);
    }

    ASSERT_EQ(
        stack->RemoteSendSettings(kModemLap, kModemUap, kModemNap, kModemChannel, {19200, 7, EVENPARITY, TWOSTOPBITS}),
        0u);
    auto settings = NextBtv(btv.get(), handle);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->m_dwType, 9u);
    DCB dcb = SettingsOf(*settings);
    // The remote side sends just four values, yet the port gets a DCB with its length filled in.
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, 19200u);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    // Filtered by message type, so the line messages received earlier do not count.
    auto received = stack.BtvCalls("IBtv::Receive", 9);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].settings.BaudRate, 19200u) << "the call record keeps the DCB handed out";

    // Nothing reaches a channel that is not open.
    EXPECT_EQ(stack->RemoteSetLines(kModemLap, kModemUap, kModemNap, 5, {}), static_cast<DWORD>(CORVEX_ERR_NO_LINK));
    // Three cases give the same error: a channel that is not open on a connected device, a device
    // that does not exist, and the right channel after its link has gone.
    EXPECT_EQ(stack->RemoteSendSettings(0x1, 0x2, 0x3, kModemChannel, {}), static_cast<DWORD>(CORVEX_ERR_NO_LINK));
    ASSERT_EQ(stack->RemoteDisconnect(kModemLap, kModemUap, kModemNap), 0u);
    EXPECT_EQ(stack->RemoteSetLines(kModemLap, kModemUap, kModemNap, kModemChannel, {}),
              static_cast<DWORD>(CORVEX_ERR_NO_LINK));
}

TEST(StackCorvexBtv, ThePortsLinesAndSettingsReachTheRemoteDeviceAndTheRecord) {
    host_testing::TempDeviceRoot root;
    host_testing::StackScript stack;
    AddModemAndClientPort(stack);
    HeldBtv btv;
    DWORD handle = ConnectToModem(btv.get());
    // Besides checking the first signals, this takes them off the list, so the later check sees
    // nothing but the lines the test sends.
    EXPECT_EQ(stack.TakeRemoteLines(kModemLap, kModemUap, kModemNap, kModemChannel, 1),
              (std::vector<stack_control::ModemLines>{{1, 0, 1, 0, 0, 0}}))
        << "the stack raises DTR and RTS when it opens the channel";

    auto lines = Message(4);
    // In this direction the lines arrive as sent, with no mapping: the device's list below has the
    // same six values.
    const BYTE sent[6] = {1, 1, 0, 1, 0, 1};
    memcpy(lines->m_abLines, sent, sizeof(sent));
    ASSERT_EQ(btv->Send(handle, lines.get()), 0u);
    auto settings = Message(9);
    // Zeroed first, because the last check compares all bytes, including fields the test does not
    // set.
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = 57600;
    // Not among the four values the remote device gets, so it can show that the record keeps more
    // than the link carries.
    dcb.fOutxCtsFlow = 1;
    dcb.ByteSize = 8;
    dcb.Parity = ODDPARITY;
    dcb.StopBits = ONESTOPBIT;
    memcpy(settings->m_abSettings, &dcb, sizeof(dcb));
    ASSERT_EQ(btv->Send(handle, settings.get()), 0u);

    EXPECT_EQ(stack.TakeRemoteLines(kModemLap, kModemUap, kModemNap, kModemChannel, 1),
              (std::vector<stack_control::ModemLines>{{1, 1, 0, 1, 0, 1}}));
    EXPECT_EQ(stack.TakeRemoteSettings(kModemLap, kModemUap, kModemNap, kModemChannel, 1),
              (std::vector<stack_control::RemotePortSettings>{{57600, 8, ODDPARITY, ONESTOPBIT}}))
        << "RFCOMM carries the rate, data bits, parity and stop bits";
    // The record keeps the whole message, flow control included.
    auto sentLines = stack.BtvCalls("IBtv::Send", 4);
    ASSERT_EQ(sentLines.size(), 1u);
    EXPECT_EQ(sentLines[0].lines, (stack_control::ModemLines{1, 1, 0, 1, 0, 1}));
    auto sentSettings = stack.BtvCalls("IBtv::Send", 9);
    ASSERT_EQ(sentSettings.size(), 1u);
    // A bytewise comparison covers the flow control bit as well as the four values that crossed
    // the link.
    EXPECT_EQ(memcmp(&sentSettings[0].settings, &dcb, sizeof(dcb)), 0);
}

TEST(StackCorvexBtv, QueuedSettingsCarryAWholeDcb) {
    host_testing::StackScript stack;
    HeldBtv btv;
    DWORD handle = 0;
    ASSERT_EQ(btv->Open(&handle), 0u);
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    // These fields go beyond the rate, data bits, parity and stop bits of a remote settings
    // message, so a path that kept just those four would fail the comparison.
    dcb.BaudRate = 115200;
    dcb.fOutxCtsFlow = 1;
    dcb.fDsrSensitivity = 1;
    dcb.XonChar = 0x11;
    // Queued straight to the handle: no connect message was sent and no link exists, so the DCB
    // does not pass through RFCOMM.
    ASSERT_EQ(stack->QueueBtvSettings(handle, dcb), 0u);
    auto settings = NextBtv(btv.get(), handle);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->m_dwType, 9u);
    DCB got = SettingsOf(*settings);
    EXPECT_EQ(memcmp(&got, &dcb, sizeof(dcb)), 0);
    // This handle was never opened, so the call is refused and nothing is queued.
    EXPECT_EQ(stack->QueueBtvSettings(handle + 100, dcb), static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE));
}

}  // namespace
