// A test with a card rig started per test, and the stack's view of the
// driver it loaded.
#pragma once

#include <gtest/gtest.h>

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
