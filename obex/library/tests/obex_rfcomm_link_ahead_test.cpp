// The window's order on the RFCOMM link: what reaches the hidden window
// ahead of the message that gives back the buffer of the server's answer (a
// quick peer's next request, its link's down, the next link's up) waits for
// it and is then handled in the order it came.
#include <memory>

#include "obex_rfcomm_link_fixture.h"
#include "obex_wire.h"

namespace obex_test {
namespace {

// A quick peer's next message can reach the window ahead of the one that
// gives back the buffer of the server's answer. The fixture plays that
// order: the peer's request is answered, and its WM_OBEX_DATA_SENT is held.
class ObexRfcommLinkAhead : public ObexRfcommLink {
protected:
    void SetUp() override {
        ObexRfcommLink::SetUp();
        ConnectServer();
        window = obex::TransportWindow();
        channel = obex::ListeningChannel();
    }
    bool PostPeerData(const Bytes& bytes) {
        obex::HandOverReceivedData(
            window, 0, std::make_unique<CRfcDataIndication>(channel, static_cast<WORD>(bytes.size()), bytes.data()));
        MSG msg;
        return PeekMessageW(&msg, window, WM_OBEX_DATA_RECEIVED, WM_OBEX_DATA_RECEIVED, PM_NOREMOVE);
    }
    // The request is answered; the answer's WM_OBEX_DATA_SENT goes to `sent`.
    void AnswerHoldingSent(const Bytes& request, MSG* sent) {
        ASSERT_TRUE(PostPeerData(request));
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, window, WM_OBEX_DATA_RECEIVED, WM_OBEX_DATA_RECEIVED, PM_REMOVE));
        DispatchMessageW(&msg);
        ASSERT_TRUE(PeekMessageW(sent, window, WM_OBEX_DATA_SENT, WM_OBEX_DATA_SENT, PM_REMOVE));
    }
    HWND window = nullptr;
    BYTE channel = 0;
};

// The next request waits until the answer is wholly sent, and is served then.
TEST_F(ObexRfcommLinkAhead, RequestAheadOfTheSentAnswerWaitsForIt) {
    MSG sent;
    ASSERT_NO_FATAL_FAILURE(AnswerHoldingSent(Hex("80 0007 10 00 0400"), &sent));  // CONNECT
    ASSERT_TRUE(PostPeerData(Hex("81 0003")));
    ASSERT_TRUE(PostMessageW(window, sent.message, sent.wParam, sent.lParam));
    const Bytes answers = PeerReceived(channel, 10);
    ASSERT_EQ(answers.size(), 10u);
    EXPECT_EQ(answers[0], 0xA0);
    EXPECT_EQ(answers[7], 0xA0);
    ASSERT_TRUE(Pump([&] { return server.events.size() >= 4; }));
    EXPECT_EQ(server.events,
              (std::vector<BYTE>{OBSE_CONNECT_REQUEST, OBSE_OP_COMPLETE, OBSE_DISCONNECT_REQUEST, OBSE_OP_COMPLETE}));
    EXPECT_TRUE(obex::IsConnected(server.get()));
}

// A peer that closes as soon as it has the answer to its DISCONNECT: its
// link's down waits too, so the DISCONNECT completes and the link goes down
// after it.
TEST_F(ObexRfcommLinkAhead, DownAheadOfTheSentAnswerWaitsForIt) {
    MSG sent;
    ASSERT_NO_FATAL_FAILURE(AnswerHoldingSent(Hex("81 0003"), &sent));  // DISCONNECT
    ASSERT_TRUE(PostMessageW(window, WM_OBEX_TRANSPORT_DOWN, 0, 0));
    ASSERT_TRUE(PostMessageW(window, sent.message, sent.wParam, sent.lParam));
    ASSERT_TRUE(Pump([&] { return Has(server, OBSE_TRANSPORT_DOWN); }));
    EXPECT_EQ(server.events, (std::vector<BYTE>{OBSE_DISCONNECT_REQUEST, OBSE_OP_COMPLETE, OBSE_TRANSPORT_DOWN}));
    EXPECT_EQ(server->transport.state, kSideIdle);
}

// The next peer's link comes up while the closing link's down still waits
// for the last answer on it: that down is the old link's alone. The new link
// is served (its CONNECT and the request after it), and stays up.
TEST_F(ObexRfcommLinkAhead, NextLinkUpBehindTheClosingLinksDownSurvivesIt) {
    MSG sent;
    ASSERT_NO_FATAL_FAILURE(AnswerHoldingSent(Hex("81 0003"), &sent));  // DISCONNECT on the closing link
    ASSERT_EQ(PeerReceived(channel, 3)[0], 0xA0);
    ASSERT_TRUE(PostMessageW(window, WM_OBEX_TRANSPORT_DOWN, 0, 0));
    // The next link, as the machine reports it: up twice, then its CONNECT.
    ASSERT_TRUE(PostMessageW(window, WM_OBEX_TRANSPORT_UP, 0, 0));
    ASSERT_TRUE(PostMessageW(window, WM_OBEX_TRANSPORT_UP, 0, 0));
    ASSERT_TRUE(PostPeerData(Hex("80 0007 10 00 0400")));
    ASSERT_TRUE(PostMessageW(window, sent.message, sent.wParam, sent.lParam));
    ASSERT_EQ(PeerReceived(channel, 7)[0], 0xA0);
    ASSERT_TRUE(Pump([&] { return server.events.size() >= 6; }));
    EXPECT_EQ(server.events, (std::vector<BYTE>{OBSE_DISCONNECT_REQUEST, OBSE_OP_COMPLETE, OBSE_TRANSPORT_DOWN,
                                                OBSE_TRANSPORT_UP, OBSE_CONNECT_REQUEST, OBSE_OP_COMPLETE}));
    host_testing::PumpUntilIdle();
    EXPECT_TRUE(obex::IsConnected(server.get()));

    // The new link's next request gets its answer.
    server.events.clear();
    PeerSends(channel, Hex("81 0003"));
    ASSERT_EQ(PeerReceived(channel, 3)[0], 0xA0);
    ASSERT_TRUE(Pump([&] { return Has(server, OBSE_OP_COMPLETE); }));
    EXPECT_EQ(server.events, (std::vector<BYTE>{OBSE_DISCONNECT_REQUEST, OBSE_OP_COMPLETE}));
}

// A down that names another link than the one the side carries is that
// link's: the side's own link stays up and is served.
TEST_F(ObexRfcommLinkAhead, DownOfAnotherLinkLeavesTheSidesLinkUp) {
    constexpr LPARAM kAnotherLink = 0x7FFF0000;
    ASSERT_TRUE(PostMessageW(window, WM_OBEX_TRANSPORT_DOWN, 0, kAnotherLink));
    host_testing::PumpUntilIdle();
    EXPECT_TRUE(server.events.empty());
    EXPECT_TRUE(obex::IsConnected(server.get()));
    PeerSends(channel, Hex("80 0007 10 00 0400"));
    ASSERT_EQ(PeerReceived(channel, 7)[0], 0xA0);
}

}  // namespace
}  // namespace obex_test
