/*
 * Turns number words into checked values, and error codes and mistakes into text and exit codes.
 * Messages go to streams held per thread: Out and Err give the thread's own pair while a
 * ScopedOutput has set one, and stdout and stderr otherwise. BadArgument builds its sentence and
 * hands it to Misuse, which also sets a process-wide flag that MisuseReported reads. Fail prints
 * to the same stream but leaves that flag alone.
 */
#include "arguments.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace handheld {
namespace {

struct ErrorText {
    unsigned long code;
    const char* words;
};

// The errors the tool's commands meet, in words a user can act on.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_FILE_NOT_FOUND, "the file does not exist"},
    {ERROR_PATH_NOT_FOUND, "the path does not exist"},
    {ERROR_TOO_MANY_OPEN_FILES, "too many open files"},
    {ERROR_ACCESS_DENIED, "access is denied"},
    {ERROR_INVALID_HANDLE, "the handle is not valid"},
    {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
    {ERROR_OUTOFMEMORY, "not enough memory"},
    {ERROR_WRITE_PROTECT, "the file is read-only"},
    {ERROR_SHARING_VIOLATION, "the file is in use"},
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_HANDLE_DISK_FULL, "the disk is full"},
    {ERROR_INVALID_PARAMETER, "a parameter is not valid"},
    {ERROR_INVALID_NAME, "the name is not valid"},
    {ERROR_BAD_PATHNAME, "the path is not valid"},
    {ERROR_FILENAME_EXCED_RANGE, "the name is too long"},
    {ERROR_DIRECTORY, "the name is not a folder"},
    {ERROR_MOD_NOT_FOUND, "no such program"},
    {ERROR_PROC_NOT_FOUND, "the program has no entry point"},
    {ERROR_OPEN_FAILED, "it cannot be opened"},
    {ERROR_NOT_SUPPORTED, "not supported"},
    {ERROR_REGISTRY_CORRUPT, "the registry file is corrupt"},
    {ERROR_REGISTRY_IO_FAILED, "the registry could not be saved"},
};

}  // namespace

// Writes *value only on success, so a caller's default survives a refused text. The prefix counts
// only with something after it: "0x" alone stays decimal and fails at the x.
bool ParseNumber(std::string_view text, uint64_t min, uint64_t max, uint64_t* value, bool hex) {
    unsigned base = 10;
    if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Sixteen digits cannot overflow v: the largest are 9999999999999999 in decimal and 2^64 - 1
    // in hex. Leading zeros count towards the sixteen.
    if (text.empty() || text.size() > 16) return false;
    uint64_t v = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        v = v * base + digit;
    }
    if (v < min || v > max) return false;
    *value = v;
    return true;
}

namespace {
thread_local FILE* t_out = nullptr;
thread_local FILE* t_err = nullptr;
}  // namespace

FILE* Out() { return t_out ? t_out : stdout; }
FILE* Err() { return t_err ? t_err : stderr; }

// Remembers the pair it replaces, so scopes can nest. Destroy it on the thread that made it and in
// reverse order, because the destructor writes the saved pair back to the calling thread's own
// variables.
ScopedOutput::ScopedOutput(FILE* out, FILE* err) : previous_out_(t_out), previous_err_(t_err) {
    t_out = out;
    t_err = err;
}

ScopedOutput::~ScopedOutput() {
    t_out = previous_out_;
    t_err = previous_err_;
}

int Fail(const std::string& message) {
    std::fprintf(Err(), "handheld: %s\n", message.c_str());
    return kFailed;
}

namespace {
// Set by Misuse and never cleared, so it covers the whole life of the process and not just the
// latest command.
std::atomic<bool> g_misuse_reported{false};
}  // namespace

bool MisuseReported() { return g_misuse_reported; }

int Misuse(const std::string& message, const char* usage) {
    g_misuse_reported = true;
    std::fprintf(Err(), "handheld: %s\nusage: handheld %s\n", message.c_str(), usage);
    return kMisuse;
}

int BadArgument(const char* what, const std::string& text, const std::string& expected, const char* usage) {
    return Misuse(std::string(what) + " '" + text + "' is not " + expected, usage);
}

// A code outside kErrorTexts still shows its number, e.g. "an unexpected platform error (error
// 9999)".
std::string ErrorWords(unsigned long error) {
    std::string code = "error " + std::to_string(error);
    for (const ErrorText& e : kErrorTexts)
        if (e.code == error) return std::string(e.words) + " (" + code + ")";
    return "an unexpected platform error (" + code + ")";
}

}  // namespace handheld
