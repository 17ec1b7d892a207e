#include "gated_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "deadline_stream.h"

namespace handheld::screen {
namespace {

// The server's task queue: each accepted connection runs on a thread of its
// own, reused when its connection ends, at most `limit` of them.
class ConnectionThreads : public httplib::TaskQueue {
public:
    ConnectionThreads(ConnectionGate* gate, size_t limit) : gate_(gate), limit_(limit) {}

    void enqueue(std::function<void()> fn) override {
        std::unique_lock<std::mutex> guard(lock_);
        jobs_.push_back(std::move(fn));
        if (jobs_.size() > idle_) {
            if (threads_.size() < limit_) {
                threads_.emplace_back([this] { Work(); });
            } else {
                guard.unlock();
                gate_->ShutOldestUntrusted();
                guard.lock();
            }
        }
        wake_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        gate_->ShutAll();
        wake_.notify_all();
        // No enqueue comes after the server's loop called this.
        for (std::thread& t : threads_) t.join();
    }

private:
    void Work() {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            ++idle_;
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // stopping, every connection served
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            guard.unlock();
            job();
            guard.lock();
        }
    }

    ConnectionGate* gate_;
    size_t limit_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace

GatedServer::GatedServer(Admits admits) : admits_(std::move(admits)) {
    new_task_queue = [this] { return new ConnectionThreads(&gate_, kMaxThreads); };
}

void GatedServer::DeepenBacklog() {
    constexpr int kBacklog = 256;
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, kBacklog);
}

bool GatedServer::process_and_close_socket(socket_t sock) {
    using Clock = DeadlineStream::Clock;
    const ConnectionGate::Ticket ticket = gate_.Enter(sock);
    // An answer's head and body go out in separate writes: without this the
    // body waits for the client's delayed acknowledgement of the head.
    int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const auto write_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_));
    DeadlineStream stream(sock, write_timeout);
    Clock::time_point deadline = Clock::now() + kRequestDeadline;
    auto let_in = [&](httplib::Request& request) {
        if (admits_(request)) return gate_.Trust(ticket);
        // Answered, then closed: say so to the client.
        request.headers.erase("Connection");
        request.set_header("Connection", "close");
    };
    bool ok = true;
    for (size_t served = 0; served < keep_alive_max_count_ && svr_sock_ != INVALID_SOCKET; ++served) {
        if (served > 0) {
            if (!gate_.Trusted(ticket) || !stream.WaitForBytes(std::chrono::seconds(keep_alive_timeout_sec_))) break;
            deadline = Clock::now() + kRequestDeadline;
        }
        stream.SetDeadline(deadline);
        bool closed = false;
        ok = process_request(stream, served + 1 == keep_alive_max_count_, closed, let_in);
        if (!ok || closed) break;
    }
    gate_.Leave(ticket);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace handheld::screen
