// A test with a card rig started per test, and the stack's view of the
// driver it loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_testing/transport_caller.h"

namespace cards_test {

// One open of "BTD1:" in an access matrix, and what it must give.
struct OpenStep {
    const char* name;
    DWORD access;
    bool opens;
    DWORD error;  // when refused
};

// Opens the device once per step, in order; returns the handles that opened.
inline std::vector<HANDLE> RunOpenSteps(const std::vector<OpenStep>& steps) {
    std::vector<HANDLE> handles;
    for (const OpenStep& s : steps) {
        SCOPED_TRACE(s.name);
        SetLastError(0);
        HANDLE h = CreateFileW(u"BTD1:", s.access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, s.opens);
        if (h != INVALID_HANDLE_VALUE) {
            handles.push_back(h);
        } else {
            EXPECT_EQ(GetLastError(), s.error);
        }
    }
    return handles;
}

// An open record naming `prefix` 0 to 3 (25 characters per field).
inline std::vector<uint8_t> OpenRecordNamed(const std::u16string& prefix, std::u16string names[4]) {
    std::vector<uint8_t> record(200, 0);
    for (int i = 0; i < 4; ++i) {
        names[i] = prefix + static_cast<char16_t>(u'0' + i);
        for (size_t k = 0; k < names[i].size() && k < 24; ++k) {
            record[i * 50 + k * 2] = static_cast<uint8_t>(names[i][k]);
            record[i * 50 + k * 2 + 1] = static_cast<uint8_t>(names[i][k] >> 8);
        }
    }
    return record;
}

// For each field of the open record in turn, its name taken by a mutex (so
// no event of that name can be created): IOCTL_BTD_OPEN gives `opens[field]`,
// fails with `error`, and leaves no event of the other names behind; with
// the name free again the open goes through.
inline void CheckOpenWithEventNamesTaken(const char* prefix, const bool opens[4], DWORD error) {
    for (int taken = 0; taken < 4; ++taken) {
        SCOPED_TRACE(testing::Message() << "field " << taken);
        std::u16string names[4];
        std::u16string unique(prefix, prefix + strlen(prefix));
        std::vector<uint8_t> record = OpenRecordNamed(unique + static_cast<char16_t>(u'0' + taken) + u"_", names);
        HANDLE mutex = CreateMutexW(nullptr, FALSE, names[taken].c_str());
        ASSERT_NE(mutex, nullptr);
        host_testing::TransportCaller caller;
        ASSERT_TRUE(caller.opened());
        DWORD returned = 0;
        SetLastError(0);
        BOOL opened = caller.Control(host_testing::btd::kOpen, record.data(), 200, nullptr, 0, &returned);
        EXPECT_EQ(opened != FALSE, opens[taken]);
        if (!opens[taken]) {
            EXPECT_EQ(GetLastError(), error);
            for (int i = 0; i < 4; ++i) {
                HANDLE left = i == taken ? nullptr : OpenEventW(EVENT_ALL_ACCESS, FALSE, names[i].c_str());
                EXPECT_EQ(left, nullptr) << "event " << i << " left behind";
                if (left != nullptr) CloseHandle(left);
            }
        }
        CloseHandle(mutex);
        EXPECT_TRUE(caller.Control(host_testing::btd::kOpen, record.data(), 200, nullptr, 0, &returned));
    }
}

template <typename Rig>
class RigTest : public ::testing::Test {
protected:
    void Start(typename Rig::Options options = {}) {
        rig_ = std::make_unique<Rig>(std::move(options));
        std::string why;
        ASSERT_TRUE(rig_->Start(&why)) << why;
    }
    // An open with its link up (IOCTL_BTD_OPEN).
    std::unique_ptr<host_testing::TransportCaller> Open() {
        auto caller = std::make_unique<host_testing::TransportCaller>();
        EXPECT_TRUE(caller->opened());
        EXPECT_TRUE(caller->OpenLink());
        return caller;
    }
    void TearDown() override { rig_.reset(); }

    std::unique_ptr<Rig> rig_;
};

}  // namespace cards_test
