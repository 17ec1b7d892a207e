// Reading the tool's arguments strictly, and saying what is wrong with them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace handheld {

// Exit codes: a command that failed, and a command line that is wrong.
constexpr int kFailed = 1;
constexpr int kMisuse = 2;

// A whole number in [min, max]: decimal digits, or "0x" and hex digits when
// `hex` is allowed. No sign, spaces or anything after it.
bool ParseNumber(std::string_view text, uint64_t min, uint64_t max, uint64_t* value, bool hex = false);

// Where the running command writes: standard output and error, or the
// terminal of another invocation that handed its command to this process.
FILE* Out();
FILE* Err();
// Sends the calling thread's command output to `out` and `err` while alive.
class ScopedOutput {
public:
    ScopedOutput(FILE* out, FILE* err);
    ScopedOutput(const ScopedOutput&) = delete;
    ScopedOutput& operator=(const ScopedOutput&) = delete;
    ~ScopedOutput();

private:
    FILE* previous_out_;
    FILE* previous_err_;
};

// "handheld: MESSAGE" on Err(); returns kFailed.
int Fail(const std::string& message);
// "handheld: MESSAGE" and "usage: handheld USAGE" on stderr; returns kMisuse.
int Misuse(const std::string& message, const char* usage);
// Whether this process has reported a usage error (Misuse or BadArgument).
bool MisuseReported();
// The same for an argument that is not what it should be:
// "handheld: WHAT 'TEXT' is not EXPECTED".
int BadArgument(const char* what, const std::string& text, const std::string& expected, const char* usage);

// A platform error code in words ("the path does not exist (error 3)").
std::string ErrorWords(unsigned long error);

}  // namespace handheld
