/*
 * Runs a headless Chromium and drives it over two pipes with DevTools messages, each a JSON text
 * ended by a null byte. Open starts the process, creates a tab, attaches to it and waits until the
 * page has loaded; Evaluate and Click then work in that tab. Both go through Call, which numbers a
 * message, sends it and waits for the reply with the same number. Failures on the way come back as
 * an empty string.
 */
#include "browser_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace handheld_test {

// Finds the first string value of that key at any depth. A number, a boolean or a missing key
// gives an empty result, as the marker includes the opening quote.
std::string JsonString(const std::string& json, const std::string& key) {
    std::string marker = "\"" + key + "\":\"";
    size_t at = json.find(marker);
    if (at == std::string::npos) return {};
    std::string out;
    for (size_t i = at + marker.size(); i < json.size() && json[i] != '"'; ++i) {
        // Copies the backslash and then the character after it, so an escaped quote does not end
        // the value. Escapes stay in the result undecoded.
        if (json[i] == '\\' && i + 1 < json.size()) out += json[i++];
        out += json[i];
    }
    return out;
}

Browser::~Browser() {
    if (pid_ > 0) {
        Call("Browser.close", "{}", true, std::chrono::seconds(5));
        // waitpid gives 0 while the browser still runs, so this allows it about 5 seconds, 50
        // times 100 ms, to end by itself.
        for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(100000);
        // Once the loop has reaped the process this returns -1, not 0, so no signal goes to a
        // process number that may have been given to another.
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
}

bool Browser::Open(const std::filesystem::path& profile, const std::string& url, std::string* error) {
    int in[2], out[2];  // in: the browser reads commands; out: it writes replies
    // Close-on-exec keeps the parent's ends out of the browser; holding the write end of its own
    // command pipe, it would not see that pipe close.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        *error = "no pipes";
        return false;
    }
    signal(SIGPIPE, SIG_IGN);  // a browser that ended is seen in the replies, not as a signal
    std::filesystem::create_directories(profile);
    std::string log = (profile / "chromium.log").string();
    std::string dir = "--user-data-dir=" + profile.string();
    std::vector<std::string> args = {kChromium,
                                     "--headless=new",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-extensions",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--remote-debugging-pipe",
                                     "--window-size=800,900",
                                     dir,
                                     "about:blank"};
    pid_ = fork();
    if (pid_ == 0) {
        // Out of the way first: the pipes may already sit on 3 or 4.
        int reads = fcntl(in[0], F_DUPFD, 10);
        int writes = fcntl(out[1], F_DUPFD, 10);
        // The copies from 10 up matter here. Had out[1] been 3, this call would have closed it
        // before it was copied to 4; had in[0] been 3, dup2 would have done nothing and left
        // close-on-exec set.
        dup2(reads, 3);
        dup2(writes, 4);
        int null = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(kChromium, argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(127);
    }
    // The parent drops the child's ends. With out[1] still open here, read would not report the
    // end of the pipe after the browser has gone.
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    // Checked after to_ and from_ are set, so the destructor closes both pipes even when fork
    // failed.
    if (pid_ < 0) {
        *error = "cannot start chromium";
        return false;
    }
    // These two calls address the browser itself, as there is no session yet. If either fails,
    // session_ ends up empty, so the one test below covers both.
    std::string created = Call("Target.createTarget", "{\"url\":\"" + url + "\"}", true);
    std::string target = JsonString(created, "targetId");
    std::string attached = Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}", true);
    session_ = JsonString(attached, "sessionId");
    if (session_.empty()) {
        *error = "chromium did not open the page: " + created + attached;
        return false;
    }
    // Scripts run in the page once it has loaded (not in the blank one before it).
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // String() is needed because JsonString reads only quoted values. The url must be spelled as
    // location.href reports it: without the slash after a bare host it would not match, and the
    // wait would run out.
    while (Evaluate("String(location.href === '" + url + "' && document.readyState === 'complete')") != "true") {
        if (std::chrono::steady_clock::now() > until) {
            *error = "the page did not load";
            return false;
        }
        usleep(20000);
    }
    return true;
}

bool Browser::Send(const std::string& message) {
    // The null byte ends the message for the browser and is sent with it.
    std::string bytes = message + '\0';
    size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take just part of a long message, so the rest is written in further rounds.
        ssize_t n = write(to_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Browser::Receive(int id, std::chrono::steady_clock::time_point until) {
    // The comma closes the number, so waiting for 1 does not accept the reply to 12. The match
    // must be at the start of the message; events and late replies to calls that timed out are
    // dropped.
    std::string wanted = "\"id\":" + std::to_string(id) + ",";
    for (;;) {
        size_t end;
        // One read can bring several messages or part of one; what has no null byte yet stays in
        // buffer_ for the next read or the next call.
        while ((end = buffer_.find('\0')) != std::string::npos) {
            std::string message = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            if (message.rfind("{" + wanted, 0) == 0) return message;
        }
        // Measured against a fixed end time, so a stream of events cannot prolong the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{from_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
        char chunk[65536];
        ssize_t n = read(from_, chunk, sizeof chunk);
        if (n <= 0) return {};
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

std::string Browser::Call(const std::string& method, const std::string& params, bool browser,
                          std::chrono::milliseconds timeout) {
    // Every call takes a new number, even one that fails, so an old reply is not mistaken for a
    // later one.
    int id = next_id_++;
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
    if (!browser) message += ",\"sessionId\":\"" + session_ + "\"";
    message += "}";
    if (pid_ <= 0 || !Send(message)) return {};
    return Receive(id, std::chrono::steady_clock::now() + timeout);
}

std::string Browser::Evaluate(const std::string& script) {
    std::string quoted;
    for (char c : script) {
        // The script becomes a JSON string: f("a") is sent as f(\"a\").
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    // With awaitPromise, a script that yields a promise is answered with what it resolves to.
    // Scripts must produce a string, as other results come back empty.
    std::string reply =
        Call("Runtime.evaluate", "{\"expression\":\"" + quoted + "\",\"awaitPromise\":true,\"returnByValue\":true}");
    if (reply.find("\"exceptionDetails\"") != std::string::npos) return "exception: " + reply;
    return JsonString(reply, "value");
}

void Browser::Click(double x, double y) {
    // Call waits for the reply to the press before the release is sent, so the page gets them in
    // order. The position is in CSS pixels of the viewport.
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        Call("Input.dispatchMouseEvent", "{\"type\":\"" + std::string(type) + "\",\"x\":" + std::to_string(x) +
                                             ",\"y\":" + std::to_string(y) + ",\"button\":\"left\",\"clickCount\":1}");
    }
}

}  // namespace handheld_test
