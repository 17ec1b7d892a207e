// A program on the air beside a test (a far handheld, the handheld tool, a
// standard OBEX client): its output is read line by line with a time bound;
// it is killed if it is still running at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host_testing {

class AirProcess {
public:
    // Starts `argv` with the environment plus `env`; stdout and stderr both
    // come through one pipe. stdin gets `input` (then end of file).
    AirProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& input = "");
    ~AirProcess();
    AirProcess(const AirProcess&) = delete;
    AirProcess& operator=(const AirProcess&) = delete;

    // Whether it started and has not been seen to end yet.
    bool Started() const;
    // Reads until a line contains `text`; false on end of output or time-out.
    bool WaitForLine(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Everything read so far.
    const std::string& Output() const { return output_; }
    // Waits for the exit (reading the rest of the output); -1 on time-out.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void Kill();
    // Stops the process where it is (it answers nothing, its links stay
    // open) and lets it go on again.
    void Pause();
    void Resume();

private:
    struct Child;  // the running program and the read end of its output
    bool ReadSome(int timeoutMs);
    std::unique_ptr<Child> child_;
    std::string output_;
    size_t scanned_ = 0;
    int status_ = -1;
};

// Debian's obexftp, a standard OBEX client, where it is installed.
constexpr char kObexftp[] = "/usr/bin/obexftp";
bool HaveObexftp();
// Runs obexftp against an OBEX-over-TCP server on 127.0.0.1:`port` with
// these commands (bounded by `timeout`); its output. obexftp 0.24 exits with
// 255 after good transfers too: its output tells. `finished` (when given)
// says whether it ended in time.
std::string RunObexftp(uint16_t port, const std::vector<std::string>& commands, bool* finished = nullptr,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace host_testing
