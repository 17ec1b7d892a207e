// The screen server's connections: programs without the secret, however
// many and however slow, do not keep the page from its owner; a connection
// without the secret is closed after its one answer; a request that does
// not arrive whole in time is cut. The gate's rules on their own below.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host_testing/device.h"
#include "host_testing/screen_driver.h"
#include "screen/connection_gate.h"
#include "screen/gated_server.h"
#include "screen/screen_server.h"

namespace {

using handheld::screen::ConnectionGate;

// A socket of the test's, closed at the end.
class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    bool Send(const std::string& text) const {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // Whether the other end ended the connection (any answer before is read and kept).
    bool Ended(std::string* answer = nullptr) const {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                if (answer) answer->append(buffer, static_cast<size_t>(n));
                continue;
            }
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }

private:
    int fd_;
};

Socket Connect(int port) {
    Socket s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return Socket();
    return s;
}

class HandheldScreenConnections : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server_.Start(0, &error)) << error;
        base_ = server_.Address().substr(server_.Address().find('/', 7));
    }

    host_testing::ScopedScreen screen_{240, 320};
    handheld::screen::ScreenFrames frames_;
    handheld::screen::TouchPanel panel_;
    handheld::screen::ScreenServer server_{&frames_, &panel_};
    std::string base_;  // "/SECRET/"
};

// A hundred programs without the secret each send a request's head a line
// at a time, slowly; the page is served to its owner all the same, while
// they are still sending.
TEST_F(HandheldScreenConnections, SlowClientsWithoutTheSecretDoNotKeepThePageFromItsOwner) {
    constexpr int kSlow = 100;
    std::vector<Socket> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(Connect(server_.port()));
        ASSERT_GE(slow.back().fd(), 0);
        slow.back().Send("GET /page HTTP/1.1\r\n");
    }
    std::atomic<bool> answered{false};
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        // A header line to each every 100 ms, for a minute at most.
        for (int round = 0; round < 600 && !answered; ++round) {
            for (Socket& s : slow) s.Send("X-Slow: " + std::to_string(round) + "\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        trickling = false;
    });
    httplib::Client owner("127.0.0.1", server_.port());
    owner.set_read_timeout(120, 0);
    auto page = owner.Get(base_);
    bool still_trickling = trickling;
    answered = true;
    trickle.join();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_TRUE(still_trickling) << "the page came only after the slow clients gave up";
    // The server shut the slow ones down to the few it keeps, without answering any.
    size_t ended = 0;
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        ended = 0;
        for (const Socket& s : slow) ended += s.Ended() ? 1 : 0;
        return ended >= kSlow - ConnectionGate::kMaxUntrusted;
    })) << ended;
    for (const Socket& s : slow) {
        std::string answer;
        s.Ended(&answer);
        EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer;
    }
}

TEST_F(HandheldScreenConnections, AConnectionWithoutTheSecretIsClosedAfterItsAnswer) {
    Socket s = Connect(server_.port());
    ASSERT_GE(s.fd(), 0);
    // Two requests at once, the second with the secret: only the first is answered.
    ASSERT_TRUE(
        s.Send("GET /state HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n"
               "GET " +
               base_ + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string answer;
    ASSERT_TRUE(host_testing::WaitUntil([&] { return s.Ended(&answer); }));
    EXPECT_EQ(answer.rfind("HTTP/1.1 403", 0), 0u) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "one answer only: " << answer;
}

TEST_F(HandheldScreenConnections, AConnectionWithTheSecretServesManyRequests) {
    Socket s = Connect(server_.port());
    ASSERT_GE(s.fd(), 0);
    ASSERT_TRUE(s.Send("GET " + base_ + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(s.Send("GET " + base_ + "frame.png HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string answer;
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        s.Ended(&answer);
        return answer.find("image/png") != std::string::npos;
    })) << answer;
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_FALSE(s.Ended()) << "kept open for more";
}

// A head that trickles on past the deadline (though it names the secret)
// and a connection that says nothing: both lose their connection unanswered.
TEST_F(HandheldScreenConnections, ARequestThatDoesNotArriveWholeInTimeIsCut) {
    Socket silent = Connect(server_.port());
    Socket late = Connect(server_.port());
    ASSERT_GE(silent.fd(), 0);
    ASSERT_GE(late.fd(), 0);
    ASSERT_TRUE(late.Send("GET " + base_ + " HTTP/1.1\r\n"));
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {  // at most a minute
        late.Send("X-Slow: 1\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = late.Ended();
    }
    EXPECT_TRUE(ended);
    std::string answer;
    EXPECT_TRUE(host_testing::WaitUntil([&] { return silent.Ended(&answer); }));
    EXPECT_TRUE(answer.empty()) << answer;
}

// The gate on socket pairs: the far end of each pair sees its shut.
class HandheldScreenConnectionGate : public ::testing::Test {
protected:
    // A connection's near end for the gate; the far end stays with the test.
    int Pair() {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        near_.emplace_back(ends[0]);
        far_.emplace_back(ends[1]);
        return ends[0];
    }
    bool Shut(size_t i) const { return far_[i].Ended(); }

    ConnectionGate gate_;
    std::vector<Socket> near_;
    std::vector<Socket> far_;
};

TEST_F(HandheldScreenConnectionGate, BeyondTheLimitTheOldestUntrustedIsShutAndTrustedOnesNever) {
    std::vector<ConnectionGate::Ticket> tickets;
    tickets.push_back(gate_.Enter(Pair()));
    gate_.Trust(tickets[0]);
    for (size_t i = 1; i <= ConnectionGate::kMaxUntrusted; ++i) tickets.push_back(gate_.Enter(Pair()));
    EXPECT_EQ(gate_.untrusted(), ConnectionGate::kMaxUntrusted);
    for (size_t i = 0; i < tickets.size(); ++i) EXPECT_FALSE(Shut(i)) << i;

    tickets.push_back(gate_.Enter(Pair()));  // one more: the oldest untrusted (1) goes
    EXPECT_EQ(gate_.untrusted(), ConnectionGate::kMaxUntrusted);
    EXPECT_FALSE(Shut(0));
    EXPECT_TRUE(Shut(1));
    for (size_t i = 2; i < tickets.size(); ++i) EXPECT_FALSE(Shut(i)) << i;

    gate_.Leave(tickets[1]);
    gate_.Trust(tickets[2]);
    EXPECT_TRUE(gate_.Trusted(tickets[2]));
    EXPECT_FALSE(gate_.Trusted(tickets[3]));
    ASSERT_TRUE(gate_.ShutOldestUntrusted());  // a connection waits for a thread
    EXPECT_TRUE(Shut(3));
    EXPECT_FALSE(Shut(2));
    EXPECT_EQ(gate_.untrusted(), ConnectionGate::kMaxUntrusted - 2);

    gate_.ShutAll();
    for (size_t i = 0; i < tickets.size(); ++i) EXPECT_TRUE(Shut(i)) << i;
    EXPECT_EQ(gate_.untrusted(), 0u);
    gate_.Enter(Pair());  // after the server stopped
    EXPECT_TRUE(Shut(tickets.size()));
}

TEST_F(HandheldScreenConnectionGate, WithOnlyTrustedConnectionsNothingIsShutToMakeRoom) {
    for (size_t i = 0; i < 3; ++i) gate_.Trust(gate_.Enter(Pair()));
    EXPECT_FALSE(gate_.ShutOldestUntrusted());
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Shut(i));
}

}  // namespace
