/*
 * Serves the page on the loopback address and turns its requests into calls on the frames, the
 * touch panel and the Start list. Start makes a new secret, registers the routes under it, binds
 * the port and hands the accept loop to a thread; Stop ends that loop and joins the thread. A
 * request passes the secret check first and only then reaches its route. The page asks State,
 * which holds the request until a newer frame exists, then fetches the image from Picture, while
 * Input queues events and has the screen looked at sooner.
 */
#include "screen_server.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <charconv>

#include "gated_server.h"
#include "window/screen.h"

namespace handheld::screen {
namespace {

// Ample for a full batch: 64 lines such as "move 1023 1023" with their line ends take 960 bytes.
constexpr size_t kLongestBody = 4096;
// How long State holds a request when nothing changes; the page then gets the same frame number
// and asks again.
constexpr auto kLongPoll = std::chrono::milliseconds(2000);

// An empty secret matches nothing, so no path is let in before Start has made one. CRYPTO_memcmp
// takes the same time wherever the first difference lies, but needs equal lengths, hence the size
// test before it.
bool SameSecret(std::string_view given, const std::string& secret) {
    return !secret.empty() && given.size() == secret.size() &&
           CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

// Whether a path starts with "/SECRET/".
bool UnderSecret(std::string_view path, const std::string& secret) {
    // In "/abc/state" the second slash is at 4, so the four-character prefix yields "abc". A path
    // of "/" or "/abc" has no second slash and fails.
    size_t slash = path.size() > 1 ? path.find('/', 1) : std::string_view::npos;
    return slash != std::string_view::npos && SameSecret(path.substr(1, slash - 1), secret);
}

void Answer(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

// Why a port could not be had, and what to do instead.
std::string BindFailure(int error) {
    const std::string instead = "give another with --port N, or --port 0 for any free one";
    if (error == EADDRINUSE) return "another program listens on that port (a screen still running?); " + instead;
    if (error == EACCES) return "ports below 1024 need privileges; " + instead;
    // Start clears errno before binding, so 0 here means that the failure left no reason, and the
    // advice stands alone.
    return (error != 0 ? std::string(std::strerror(error)) + "; " : "") + instead;
}

}  // namespace

std::string NewSecret() {
    unsigned char bytes[16];
    // The empty string signals failure, which Start turns into an error instead of serving under a
    // guessable address.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        // High half first: the byte 0xA7 becomes "a7", and 16 bytes become 32 digits.
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// The pointers are borrowed and used on the server's threads, so what they point to must stay
// alive until Stop has returned.
ScreenServer::ScreenServer(ScreenFrames* frames, TouchPanel* panel, StartList* start)
    : frames_(frames), panel_(panel), start_(start) {}

ScreenServer::~ScreenServer() { Stop(); }

// Call Stop before starting again: assigning to listener_ while its thread is still joinable would
// terminate the process.
bool ScreenServer::Start(int port, std::string* error) {
    secret_ = NewSecret();
    if (secret_.empty()) {
        *error = "the system's random generator failed";
        return false;
    }
    // A connection stays open for more requests only once one carried the secret.
    server_ = std::make_unique<GatedServer>(
        [this](const httplib::Request& request) { return UnderSecret(request.path, secret_); });
    server_->set_payload_max_length(kLongestBody);
    server_->set_keep_alive_max_count(1000);
    // Not httplib's default SO_REUSEPORT: with it a second screen would share
    // a port already in use instead of being refused.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        // Lets the port be bound again soon after an earlier run, while old connections still
        // linger in TIME_WAIT.
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The secret first, before anything else is looked at (or any body read).
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        // Unhandled passes the request on to the routes; Handled ends it with the 403 already
        // written.
        if (UnderSecret(request.path, secret_)) return httplib::Server::HandlerResponse::Unhandled;
        Answer(response, 403, "forbidden");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Routes are regular expressions matched against the whole path. The secret is all hex digits,
    // so it can be put in unescaped, while the dot in "frame\\.png" needs its backslash.
    const std::string base = "/" + secret_ + "/";
    server_->Get(base, [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kScreenPage, "text/html; charset=utf-8");
    });
    server_->Get(base + "state", [this](const httplib::Request& q, httplib::Response& a) { State(q, a); });
    server_->Get(base + "frame\\.png", [this](const httplib::Request&, httplib::Response& a) { Picture(a); });
    server_->Post(base + "input", [this](const httplib::Request& q, httplib::Response& a) { Input(q, a); });
    server_->Get(base + "start", [this](const httplib::Request&, httplib::Response& a) {
        a.set_content(start_ ? StartEntriesJson(start_->Entries()) : "[]", "application/json");
    });
    server_->Post(base + "start/([0-9]{1,4})",
                  [this](const httplib::Request& q, httplib::Response& a) { StartEntry(q, a); });
    // The system picks the port when 0 is asked for, so port_ takes the number that
    // bind_to_any_port returns; Address depends on it.
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            *error = "no free port on 127.0.0.1";
            return false;
        }
    } else if (errno = 0; !server_->bind_to_port("127.0.0.1", port)) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + BindFailure(errno);
        return false;
    } else {
        port_ = port;
    }
    server_->DeepenBacklog();
    // Ends the wait below if listening returns at once; is_running might then never be seen true
    // and the loop would spin forever.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    listener_ = std::thread([this, ended] {
        server_->listen_after_bind();
        *ended = true;
    });
    // Serving before Start returns: a stop that came before the loop began would not end it.
    while (!server_->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Can be called twice or without a Start: a null server and a thread already joined are both
// skipped. The join matters because the thread uses server_, which must not be destroyed under it.
void ScreenServer::Stop() {
    if (server_) server_->stop();
    if (listener_.joinable()) listener_.join();
}

std::string ScreenServer::Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + secret_ + "/"; }

void ScreenServer::Picture(httplib::Response& response) {
    Frame frame = frames_->Newest();
    if (!frame.png || frame.png->empty()) return Answer(response, 503, "no picture of the screen");
    // The image may be newer than the frame the page asked for, so the header tells which one was
    // sent.
    response.set_header("X-Frame", std::to_string(frame.number));
    response.set_content(reinterpret_cast<const char*>(frame.png->data()), frame.png->size(), "image/png");
}

void ScreenServer::State(const httplib::Request& request, httplib::Response& response) {
    // Without "since" this stays 0, and as frames count from 1 the answer comes at once.
    uint64_t seen = 0;
    if (request.has_param("since")) {
        std::string since = request.get_param_value("since");
        auto [end, ec] = std::from_chars(since.data(), since.data() + since.size(), seen);
        // The whole value must be a number that fits: "12x" stops before its end, while an empty
        // value, "-1" and one too large set ec.
        if (ec != std::errc() || end != since.data() + since.size()) return Answer(response, 400, "bad since");
    }
    uint64_t number = frames_->WaitNewer(seen, kLongPoll);
    // Read after the wait, so a screen turned meanwhile is reported with its new size, possibly
    // ahead of the frame that shows it.
    host::ScreenProfile screen = host::CurrentScreen();
    response.set_content("{\"frame\":" + std::to_string(number) + ",\"width\":" + std::to_string(screen.width) +
                             ",\"height\":" + std::to_string(screen.height) + ",\"dpi\":" + std::to_string(screen.dpi) +
                             ",\"dropped\":" + std::to_string(panel_->dropped()) + "}",
                         "application/json");
}

void ScreenServer::Input(const httplib::Request& request, httplib::Response& response) {
    // Points are checked against the size at this moment; after a turn, one outside the new screen
    // refuses the whole batch.
    host::ScreenProfile screen = host::CurrentScreen();
    std::vector<InputEvent> events;
    std::string error;
    if (!ParseInputEvents(request.body, screen.width, screen.height, &events, &error))
        return Answer(response, 400, error);
    size_t queued = panel_->Submit(events);
    // Poked after Submit, so the frequent looks begin once the input is queued, and also when just
    // a part of it fitted.
    frames_->Poke();
    // With 10 events and room for 7, the page is told "queued 7, dropped 3"; the 7 are still
    // carried out.
    if (queued < events.size())
        return Answer(response, 429,
                      "queued " + std::to_string(queued) + ", dropped " + std::to_string(events.size() - queued) +
                          " (the device is busy)");
    Answer(response, 200, "queued " + std::to_string(queued));
}

void ScreenServer::StartEntry(const httplib::Request& request, httplib::Response& response) {
    // The route allows one to four digits only.
    size_t index = std::stoul(request.matches[1].str());
    if (start_ == nullptr || !start_->Start(index)) return Answer(response, 404, "no such entry");
    Answer(response, 200, "started");
}

}  // namespace handheld::screen
