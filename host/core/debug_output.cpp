// Debug output: kept in memory for tests, and written to standard error
// (as UTF-8) when HANDHELD_DEBUG_OUTPUT is set, as a debugger would show it.
#include "core/debug_output.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace host {
namespace {

constexpr size_t kKeptUnits = 512 * 1024;  // a megabyte of text

struct Capture {
    std::mutex lock;
    std::u16string text;
};

Capture& TheCapture() {
    static Capture* capture = new Capture;
    return *capture;
}

void Keep(const char16_t* text) {
    Capture& c = TheCapture();
    std::lock_guard<std::mutex> guard(c.lock);
    c.text += text;
    if (c.text.size() > kKeptUnits) c.text.erase(0, c.text.size() - kKeptUnits);
}

void Print(LPCWSTR text) {
    static const bool enabled = std::getenv("HANDHELD_DEBUG_OUTPUT") != nullptr;
    if (!enabled) return;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    std::fputs(utf8.c_str(), stderr);
}

}  // namespace

std::u16string CapturedDebugOutput() {
    Capture& c = TheCapture();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.text;
}

void ClearDebugOutput() {
    Capture& c = TheCapture();
    std::lock_guard<std::mutex> guard(c.lock);
    c.text.clear();
}

}  // namespace host

void OutputDebugStringW(LPCWSTR text) {
    if (text == nullptr) return;
    host::Keep(text);
    host::Print(text);
}

void DebugBreak() { OutputDebugStringW(u"DebugBreak\n"); }
