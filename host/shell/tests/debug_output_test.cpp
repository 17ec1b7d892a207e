// Debug output is kept for tests to read.
#include <windows.h>

#include <gtest/gtest.h>

#include "host_testing/locale_driver.h"

namespace {

// Checks that debug strings are joined in call order with nothing put between them, that a null
// string adds nothing, and that clearing empties the record.
TEST(HostShellDebugOutput, IsCapturedInOrder) {
    host_testing::ClearDebugOutput();
    OutputDebugStringW(u"first\n");
    OutputDebugStringW(nullptr);
    OutputDebugString(TEXT("second \u00E9\n"));
    EXPECT_EQ(u"first\nsecond \u00E9\n", host_testing::DebugOutput());
    host_testing::ClearDebugOutput();
    EXPECT_EQ(u"", host_testing::DebugOutput());
}

}  // namespace
