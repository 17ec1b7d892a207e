// A host COM port for a test: its driver key, the loaded driver and the
// port opened through CreateFileW, with the far end of its line.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "serial/far_end.h"

namespace serial_test {

struct PortOptions {
    std::u16string backend = u"pipe";
    bool pace = false;
    std::u16string link;  // pty
};

class TestPort {
public:
    // Loads COM<index>: on a line of its own; opens it with `access` when
    // nonzero.
    TestPort(int index, const PortOptions& options, DWORD access = GENERIC_READ | GENERIC_WRITE);
    ~TestPort();
    TestPort(const TestPort&) = delete;
    TestPort& operator=(const TestPort&) = delete;

    bool loaded() const { return device_ != nullptr; }
    HANDLE handle() const { return handle_; }
    const std::u16string& name() const { return name_; }
    const std::string& pipe() const { return pipe_; }
    const std::u16string& active_key() const { return active_key_; }
    HANDLE Reopen(DWORD access);

private:
    std::u16string key_;
    std::u16string name_;
    std::string pipe_;
    std::u16string active_key_;
    HANDLE device_ = nullptr;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Reads from a far end until `size` bytes came or `ms` of device time passed.
std::string ReadFar(host::serial::FarEnd& far, size_t size, uint64_t ms = 5000);

}  // namespace serial_test
