// A headless chromium driven through its DevTools pipe (file descriptors 3
// and 4, one JSON message each, ended by a NUL), for tests of the page.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace handheld_test {

class Browser {
public:
    static constexpr const char* kChromium = "/usr/bin/chromium";

    Browser() = default;
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    ~Browser();

    // Starts chromium with a profile in `profile` and opens `url` in a page
    // this driver attaches to. False, with `error`, when it cannot.
    bool Open(const std::filesystem::path& profile, const std::string& url, std::string* error);
    // Sends a command to the page (or to the browser when `browser`), and
    // answers the whole reply, or "" when none came within the time.
    std::string Call(const std::string& method, const std::string& params, bool browser = false,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Evaluates a script in the page (awaiting a promise) and answers its
    // value as text.
    std::string Evaluate(const std::string& script);
    // A tap of the mouse at a point of the page (CSS pixels).
    void Click(double x, double y);

private:
    bool Send(const std::string& message);
    std::string Receive(int id, std::chrono::steady_clock::time_point until);

    int pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    int next_id_ = 1;
    std::string buffer_;
    std::string session_;
};

// The text of the first "key":"..." string in a JSON text (escapes kept raw).
std::string JsonString(const std::string& json, const std::string& key);

}  // namespace handheld_test
