// The stand-in stack on the air: this process is one handheld whose device
// settings put it on the air. The virtual serial port (Btv) carries its data
// over RFCOMM channels of the air, to a plain TCP peer and, through a TCP
// link to this handheld's own air port, to a serial service registered with
// IRfc (the same path a second handheld would take).
#include <poll.h>
#include <stdlib.h>

#include <cstring>

#include "air/address_text.h"
#include "air/settings.h"
#include "air/socket.h"
#include "air/tcp_air.h"
#include "air_test_support.h"
#include "btv_message.h"
#include "corvex.h"
#include "host_testing/device.h"

namespace air_test {
namespace {

using namespace host::air;

// BtvMessage types: a connect message carries the path of a registry key, while a data message
// carries raw bytes in either direction.
constexpr DWORD kBtvConnect = 2, kBtvData = 6;
constexpr char kPortKey[] = "Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port";
// An address for a peer that is no handheld: the suite's settings map it to the loopback listener
// in tcpPeer.
const CBdAddress kTcpPeer(0x000777, 0x00, 0x0000);

void SetString(const std::u16string& key, const char16_t* name, const std::u16string& value) {
    HKEY h = nullptr;
    DWORD disposition = 0;
    // A failed ASSERT returns from this helper only. The test is marked as failed, but the caller
    // carries on with its next statement.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, 0, nullptr, &h, &disposition),
              ERROR_SUCCESS);
    // The size is in bytes and takes in the closing zero: u"client" is 6 characters, so (6 + 1) *
    // 2 = 14 bytes.
    RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(h);
}

void SetDword(const std::u16string& key, const char16_t* name, DWORD value) {
    HKEY h = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, 0, nullptr, &h, &disposition),
              ERROR_SUCCESS);
    RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(h);
}

// One stack per process: the first test to need it puts the device on the air.
class AirStackTest : public ::testing::Test {
protected:
    // These are shared by the whole suite, because the process has one stack and its settings must
    // stay valid from test to test. Plain pointers let TearDownTestSuite choose when they are
    // destroyed.
    static inline TempFolder* device = nullptr;
    static inline TempFolder* rendezvous = nullptr;
    static inline Fd* tcpPeer = nullptr;  // the plain TCP peer's listener

    // The settings have to be in place before a test asks for a stack interface, since that first
    // request puts the device on the air with them. The peer's listener is opened early because
    // its port number becomes part of a setting.
    static void SetUpTestSuite() {
        device = new TempFolder;
        rendezvous = new TempFolder;
        ::setenv("HANDHELD_AIR_DIR", rendezvous->path().c_str(), 1);
        host_testing::UseDeviceRoot(device->path());
        // Port 0 lets the system pick a free port; LocalPort reads back which one it was for the
        // endpoint text below.
        tcpPeer = new Fd(ListenLoopback(0, nullptr));
        WriteAirDword(u"Enabled", 1);
        WriteAirString(u"Address", u"00:AE:48:00:51:51");
        WriteAirString(u"Name", u"Stacked");
        std::u16string endpoint = FromUtf8("127.0.0.1:" + std::to_string(LocalPort(tcpPeer->Get())));
        WriteAirSubValue(u"TcpPeers", FromUtf8(FormatAddress(kTcpPeer)), REG_SZ, endpoint.c_str(),
                         static_cast<DWORD>((endpoint.size() + 1) * sizeof(char16_t)));
    }

    static void TearDownTestSuite() {
        // The air is stopped before the listener and the folders it was set up with are deleted.
        if (TcpAir* air = CurrentAir()) air->Stop();  // the stack itself lives on to the end
        delete tcpPeer;
        delete rendezvous;
        delete device;
    }

    // A Btv port in client mode towards `remote`, channel `channel`, open.
    void ConnectPort(const CBdAddress& remote, BYTE channel) {
        // The settings take two steps: the connect message names this active key, its "Key" value
        // names the port's own key, and that one holds the mode, remote address and channel. They
        // are written before the message is sent, so the port finds them complete.
        std::u16string active = u"Drivers\\Active\\77";
        std::u16string port = FromUtf8(kPortKey);
        SetString(active, u"Key", port);
        SetString(port, u"Mode", u"client");
        std::string address = FormatAddress(remote);
        // The port's setting is written with dots where FormatAddress gives colons:
        // 00:AE:48:00:51:51 becomes 00.AE.48.00.51.51.
        for (char& c : address)
            if (c == ':') c = '.';
        SetString(port, u"Remote Address", FromUtf8(address));
        SetDword(port, u"PORTWEAVE Channel", channel);
        // The interface and the handle go straight into members, so TearDown can give back
        // whatever was obtained even if a later step here fails.
        ASSERT_EQ(GetBtvInterface(&btv_, 0), 0u);
        ASSERT_EQ(btv_->Open(&handle_), 0u);
        BtvMessage connect;
        connect.m_dwType = kBtvConnect;
        // The path is sent with its closing zero: 17 characters make (17 + 1) * 2 = 36 bytes.
        connect.SetPayload(reinterpret_cast<const BYTE*>(active.c_str()),
                           static_cast<DWORD>((active.size() + 1) * sizeof(char16_t)));
        ASSERT_EQ(btv_->Send(handle_, &connect), 0u);
    }

    void SendPort(const std::string& text) {
        BtvMessage data;
        data.m_dwType = kBtvData;
        // Unlike the connect path, data goes out without a closing zero, so "AT\r" is exactly 3
        // bytes on the channel.
        data.SetPayload(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
        ASSERT_EQ(btv_->Send(handle_, &data), 0u);
    }

    // Data the port holds now.
    std::string ReceivePortNow() {
        std::string text;
        for (;;) {
            DWORD type = 0;
            BtvMessage* message = nullptr;
            // A failure and an empty queue both end the drain, and the text gathered so far is
            // returned, possibly empty.
            if (btv_->Receive(handle_, &type, &message) != 0 || message == nullptr) return text;
            // Messages of other types are taken off the queue and dropped. Their order relative to
            // the data is therefore lost to the caller.
            if (type == kBtvData) text.append(reinterpret_cast<char*>(message->m_pbPayload), message->m_cbPayload);
            delete message;
        }
    }

    // Data the port receives, until `size` bytes (bounded).
    std::string ReceivePort(size_t size) {
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (text.size() < size && std::chrono::steady_clock::now() < deadline) {
            // The result of Wait is ignored: the loop's own conditions decide when to stop, and
            // the 100 ms limit makes sure the deadline is looked at regularly. The text can end up
            // longer than `size`, since ReceivePortNow takes whatever is queued; on a timeout it
            // is shorter, and the caller's comparison shows what did arrive.
            btv_->Wait(handle_, nullptr, 100);
            text += ReceivePortNow();
        }
        return text;
    }

    void TearDown() override {
        if (btv_ != nullptr) {
            // The handle belongs to the interface, so it is closed first. Zero means that Open did
            // not get as far as giving one.
            if (handle_ != 0) btv_->Close(handle_);
            ReleaseBtvInterface(btv_);
        }
    }

    IBtv* btv_ = nullptr;
    DWORD handle_ = 0;
};

TEST_F(AirStackTest, StackRunsOnTheAirWithTheDeviceSettings) {
    IRfc* rfc = nullptr;
    // Asking for the interface comes before CurrentAir, because it is what brings the stack up if
    // this test runs first.
    ASSERT_EQ(GetRfcInterface(&rfc, 0), 0u);
    TcpAir* air = CurrentAir();
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(FormatAddress(air->Local().address), "00:AE:48:00:51:51");
    EXPECT_EQ(air->Local().name, u"Stacked");
    // A registered server channel is published at once.
    DWORD handle = 0;
    ASSERT_EQ(rfc->Register(&handle, 12), 0u);
    auto entry = air->TheRendezvous().Find(air->Local().address);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->channels.count(12), 1u);
    rfc->Unregister(handle);
    // The entry is looked up again to see the change. It must still exist: unregistering withdraws
    // the channel, not the handheld itself.
    entry = air->TheRendezvous().Find(air->Local().address);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->channels.count(12), 0u);
    ReleaseRfcInterface(rfc);
}

TEST_F(AirStackTest, VirtualPortTalksToAPlainTcpPeer) {
    ConnectPort(kTcpPeer, 1);
    Fd accepted;
    for (int i = 0; i < 50 && !accepted.Valid(); ++i) {
        pollfd p{tcpPeer->Get(), POLLIN, 0};
        ::poll(&p, 1, 100);
        // Accepting is tried after a poll timeout as well, and only a valid descriptor ends the
        // loop. Fifty turns of up to 100 ms give the port about 5 seconds to connect.
        accepted = AcceptConnection(tcpPeer->Get());
    }
    ASSERT_TRUE(accepted.Valid());
    SendPort("AT\r");
    char buffer[16] = {};
    size_t got = 0;
    // TCP keeps no message boundaries, so the 3 bytes may come in pieces. Asking only for the
    // remainder keeps the read from running past them, and a result of 0 or less ends the test
    // instead of looping.
    while (got < 3) {
        long n = ReceiveSome(accepted.Get(), buffer + got, 3 - got, 5000);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    EXPECT_EQ(std::string(buffer, 3), "AT\r");
    const std::string ok = "\r\nOK\r\n";
    ASSERT_TRUE(SendAll(accepted.Get(), ok.data(), ok.size(), 2000));
    EXPECT_EQ(ReceivePort(ok.size()), ok);
}

TEST_F(AirStackTest, VirtualPortTalksToASerialServiceOverTheAir) {
    IRfc* rfc = nullptr;
    ASSERT_EQ(GetRfcInterface(&rfc, 0), 0u);
    DWORD server = 0;
    ASSERT_EQ(rfc->Register(&server, 5), 0u);
    // One thread plays both ends here, so this returns before the service has answered anything.
    // The channel comes up only as the loop below handles the service's indications.
    ConnectPort(CurrentAir()->Local().address, 5);
    // The serial service answers as an RFCOMM user does, and echoes upper case.
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool sent = false;
    std::string answer;
    while (std::chrono::steady_clock::now() < deadline && answer.size() < 5) {
        CRfcCommand* m = nullptr;
        DWORD primitive = 0, service = 0;
        // An idle turn of the service is used for the port's side: wait briefly, send "hello"
        // once, then collect whatever came back.
        if (rfc->Receive(server, &primitive, &service, &m) != 0 || m == nullptr) {
            rfc->Wait(server, nullptr, 50);
            // The text is held back until the service has accepted the channel, which `seen`
            // records; `sent` keeps later idle turns from sending it again.
            if (!sent && seen.find("establish") != std::string::npos) {
                SendPort("hello");
                sent = true;
            }
            if (sent) answer += ReceivePortNow();
            continue;
        }
        // The received command is the caller's to delete, and this owner covers every branch
        // below.
        std::unique_ptr<CRfcCommand> message(m);
        if (service == RFC_SERVICE_START) {
            CRfcStartResponse response(TRUE);
            rfc->Send(server, &response);
        } else if (service == RFC_SERVICE_ESTABLISHMENT) {
            CRfcEstablishmentResponse response(message->GetChannel(), TRUE);
            rfc->Send(server, &response);
            seen += "establish ";
        } else if (service == RFC_SERVICE_DATA) {
            // The cast relies on the service code just checked: a data command is a CRfcData.
            auto* data = static_cast<CRfcData*>(message.get());
            std::string text(reinterpret_cast<const char*>(data->GetData()), data->GetLength());
            // Going through unsigned char matters, because toupper is undefined for negative
            // values other than EOF.
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            CRfcDataRequest reply(message->GetChannel(), static_cast<WORD>(text.size()),
                                  reinterpret_cast<const BYTE*>(text.data()));
            rfc->Send(server, &reply);
        } else if (primitive == RFC_PRIMITIVE_INDICATION) {
            // Other indications are accepted generically: a response of the same service takes
            // over the fields of the indication, and acceptance is set after the copy so that the
            // copy cannot replace it. Create may give null, in which case nothing is sent.
            std::unique_ptr<CRfcCommand> response(CRfcCommand::Create(service, RFC_PRIMITIVE_RESPONSE));
            if (response) {
                response->CopyFieldsFrom(*message);
                response->SetAccept(TRUE);
                rfc->Send(server, response.get());
            }
        }
    }
    EXPECT_EQ(answer, "HELLO");
    rfc->Unregister(server);
    ReleaseRfcInterface(rfc);
}

TEST_F(AirStackTest, SdpCrossesTheAirBothWays) {
    // Using the suite's rendezvous folder is what lets this handheld and the stack find each
    // other.
    Handheld other(*rendezvous, 0x00E0E0, u"Other");
    ASSERT_TRUE(other.air);
    CBdAddress otherAddress = other.host.LocalDevice().address;
    // This stack asks the other handheld.
    ISdpClient* client = nullptr;
    ASSERT_EQ(GetSdpClientInterface(&client, 0), 0u);
    BD_ADDR remote = otherAddress.GetAddress();
    DWORD connection = 0;
    ASSERT_EQ(client->Connect(&remote, &connection), 0u);
    CSdpService search;
    search.SetSearchType(SDP_SEARCH_SERVICE);
    ASSERT_EQ(client->Request(connection, &search), 0u);
    // The request is answered asynchronously, so the results are fetched only after this wait of
    // at most 5 seconds.
    ASSERT_EQ(client->Wait(connection, nullptr, 5000), 0u);
    DWORD count = 0;
    CSdpService** services = nullptr;
    ASSERT_EQ(client->GetResults(connection, &count, &services), 0u);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(services[0]->GetRecordHandle(), 0x1234u);
    // The caller owns both the records and the array holding them: the records are deleted one by
    // one, then the array goes back through LocalFree.
    for (DWORD i = 0; i < count; ++i) delete services[i];
    LocalFree(services);
    client->Disconnect(connection);
    ReleaseSdpClientInterface(client);

    // The other handheld asks this stack for a record its server holds.
    ISdpServer* server = nullptr;
    ASSERT_EQ(GetSdpServerInterface(&server, 0), 0u);
    DWORD serverHandle = 0, record = 0;
    ASSERT_EQ(server->Register(&serverHandle), 0u);
    CSdpService published;
    // The server assigns the record handle here, and the other handheld then asks for the record
    // by that number.
    ASSERT_EQ(server->AddRecord(serverHandle, &published, &record), 0u);
    CSdpService ask;
    ask.SetSearchType(SDP_SEARCH_ATTRIBUTES);
    ask.SetRecordHandle(record);
    corvex::SdpAnswer answer;
    other.air->QuerySdp(CurrentAir()->Local().address, ask, &answer);
    EXPECT_EQ(answer.result, 0u);
    ASSERT_EQ(answer.services.size(), 1u);
    EXPECT_EQ(answer.services[0]->GetRecordHandle(), record);
    server->Unregister(serverHandle);
    ReleaseSdpServerInterface(server);
}

TEST_F(AirStackTest, InquiryAndNameRequestFindTheOtherHandheld) {
    Handheld other(*rendezvous, 0x00F0F0, u"Other PDA", [](AirSettings& s) { s.local.classOfDevice = 0x5A020C; });
    ASSERT_TRUE(other.air);
    const CBdAddress otherAddress = other.host.LocalDevice().address;
    IHci* hci = nullptr;
    ASSERT_EQ(GetHciInterface(&hci, 0), 0u);
    DWORD handle = 0;
    ASSERT_EQ(hci->Register(0, &handle), 0u);
    // The next queued event of a class (others are passed over). The stack
    // queues a command's events before Send returns.
    auto next = [&](auto* tag) -> std::unique_ptr<std::remove_pointer_t<decltype(tag)>> {
        // `tag` is a null pointer that serves only to name the wanted event type. The loop ends
        // with a match or, once the queue is empty, with null, which the callers assert on.
        for (;;) {
            DWORD word = 0;
            CHciEvent* event = nullptr;
            if (hci->ReadEvent(handle, &word, &event) != 0 || event == nullptr) return nullptr;
            // On a match, ownership passes to the returned pointer; events of other types are
            // deleted below.
            if (auto* wanted = dynamic_cast<std::remove_pointer_t<decltype(tag)>*>(event))
                return std::unique_ptr<std::remove_pointer_t<decltype(tag)>>(wanted);
            delete event;
        }
        return nullptr;
    };
    CHciInquiryCommand inquiry;
    inquiry.SetLap(CHciLap(0x9E8B33));  // the general inquiry access code
    inquiry.SetInquiryLength(4);
    ASSERT_EQ(hci->Send(handle, &inquiry), 0u);
    auto result = next(static_cast<CHciInquiryResultEvent*>(nullptr));
    ASSERT_TRUE(result);
    HcmInquiryResult found{};
    bool seen = false;
    // GetResponse returning false marks the end of the list. Other devices may be listed too, so
    // the handheld is picked out by address, and `seen` catches the case where it is missing.
    for (DWORD i = 0; result->GetResponse(i, &found); ++i) {
        if (CBdAddress(found.Address) != otherAddress) continue;
        seen = true;
        EXPECT_EQ(found.ClassOfDevice.GetValue(), 0x5A020Cu);
        // The offset expected is the low 15 bits of the address's LAP: 0x00F0F0 & 0x7FFF = 0x70F0.
        EXPECT_EQ(found.ClockOffset, otherAddress.GetLap() & 0x7FFF);
    }
    EXPECT_TRUE(seen);
    CHciRemoteNameRequestCommand name;
    name.SetAddress(otherAddress);
    ASSERT_EQ(hci->Send(handle, &name), 0u);
    // Events the inquiry left in the queue are skipped and deleted on the way to this one.
    auto named = next(static_cast<CHciRemoteNameRequestCompleteEvent*>(nullptr));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->GetStatus(), 0);
    WCHAR text[64] = {};
    named->GetRemoteName(text, 64);
    EXPECT_EQ(std::u16string(text), u"Other PDA");
    hci->Unregister(handle);
    ReleaseHciInterface(hci);
}

}  // namespace
}  // namespace air_test
