// Shared fixture for the file service's tests: a fresh device root per test
// and small helpers that go through the public calls.
#pragma once

#include <windows.h>

#include "files/path_map.h"
#include "host_testing/device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace files_test {

inline constexpr DWORD kSentinelError = 0xDEADBEEF;

class HostFilesTest : public ::testing::Test {
protected:
    // Creates or replaces a file with `bytes`.
    static void PutFile(LPCWSTR path, const std::string& bytes) {
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        ASSERT_EQ(written, bytes.size());
        ASSERT_TRUE(CloseHandle(h));
    }

    // The whole content of a file, read through CreateFileW/ReadFile.
    static std::string ReadAll(LPCWSTR path) {
        HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "<error " + std::to_string(GetLastError()) + ">";
        std::string out;
        char buffer[256];
        DWORD read = 0;
        while (ReadFile(h, buffer, sizeof buffer, &read, nullptr) && read > 0) out.append(buffer, read);
        CloseHandle(h);
        return out;
    }

    static bool Exists(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

    // The host folder of the file system (created on first use).
    static std::filesystem::path FsRoot() { return host::DeviceFilesRoot(); }

    host_testing::TempDeviceRoot root_;
};

// Runs `call` with the last error preset to a sentinel; returns the error it leaves.
template <typename Call>
DWORD ErrorAfter(Call call) {
    SetLastError(kSentinelError);
    call();
    return GetLastError();
}

// A call on one path that must fail with `error`, leaving FALSE.
struct PathCase {
    const char16_t* path;
    DWORD error;
};
template <typename Call, size_t N>
void ExpectFailures(const PathCase (&cases)[N], Call call) {
    for (const PathCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(call(c.path)); }), c.error);
    }
}

// The same for calls on two paths (from, to).
struct PathPairCase {
    const char16_t* from;
    const char16_t* to;
    DWORD error;
};
template <typename Call, size_t N>
void ExpectFailures(const PathPairCase (&cases)[N], Call call) {
    for (const PathPairCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(call(c.from, c.to)); }), c.error);
    }
}

}  // namespace files_test
