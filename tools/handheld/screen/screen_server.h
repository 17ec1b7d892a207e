// The screen as a web page on 127.0.0.1: the page, its frames and the input
// it sends, each reachable only under a random secret the address carries.
// Any request without it is answered 403 and does nothing, and its
// connection is closed; connections that have not shown the secret are few
// at a time and each request must arrive whole within a deadline
// (GatedServer), so slow clients cannot keep the page from being served.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "screen_frames.h"
#include "start_list.h"
#include "touch_panel.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace handheld::screen {

class GatedServer;

// 128 random bits from the system's generator as 32 hex digits; empty when
// the generator fails.
std::string NewSecret();

// The page itself (HTML with its script; all its addresses are relative).
extern const char kScreenPage[];

class ScreenServer {
public:
    // `start` (may be null: no Start list) lists and starts what the device holds.
    ScreenServer(ScreenFrames* frames, TouchPanel* panel, StartList* start = nullptr);
    ScreenServer(const ScreenServer&) = delete;
    ScreenServer& operator=(const ScreenServer&) = delete;
    ~ScreenServer();

    // Listens on 127.0.0.1:port (0: a free port) and serves on threads of
    // its own. False, with `error`, when it cannot.
    bool Start(int port, std::string* error);
    void Stop();

    int port() const { return port_; }
    // http://127.0.0.1:PORT/SECRET/
    std::string Address() const;

private:
    void Picture(httplib::Response& response);
    void Input(const httplib::Request& request, httplib::Response& response);
    void State(const httplib::Request& request, httplib::Response& response);
    void StartEntry(const httplib::Request& request, httplib::Response& response);

    ScreenFrames* frames_;
    TouchPanel* panel_;
    StartList* start_;
    std::string secret_;
    std::unique_ptr<GatedServer> server_;
    std::thread listener_;
    int port_ = 0;
};

}  // namespace handheld::screen
