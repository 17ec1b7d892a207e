// The LGX device, through the device manager.
#include <devload.h>
#include <gtest/gtest.h>
#include <winioctl.h>
#include <windows.h>

#include <cstring>

#include "devices/device_manager.h"
#include "devices/lgx_device.h"
#include "host_testing/device_rig.h"

namespace {

// Exercises the LGX device through the device calls a program would use: every test starts with a
// freshly activated device and an open handle, sends a control code and compares the answer
// buffer, the returned size or the last error. The registry values written during setup are the
// source of the expected answers, so they must be in place before ActivateDevice and must change
// together with the strings in the tests. Teardown goes backwards: the handle, then the device,
// then the key.
class HostLgxTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::StartDeviceManager();
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Dll", u"lgx.dll");
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Prefix", u"LGX");
        // Prefix and Index together form the device name opened below: LGX and 7 give "LGX7:".
        host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, key_, u"Index", 7);
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"RegistryPath", u"Drivers\\BuiltIn\\Card");
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_ + u"\\Names\\BCSP", u"Value", u"COM2:");
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_ + u"\\Names\\BCSP", u"Path", u"Software\\BCSP");
        device_ = ActivateDevice(key_.c_str(), 0);
        ASSERT_NE(device_, nullptr);
        lgx_ = CreateFileW(u"LGX7:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(lgx_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        CloseHandle(lgx_);
        DeactivateDevice(device_);
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, key_);
    }
    std::u16string key_ = u"Drivers\\Test\\LGX";
    HANDLE device_ = nullptr;
    HANDLE lgx_ = INVALID_HANDLE_VALUE;
};

TEST_F(HostLgxTest, LookupNameAnswersValueAndPath) {
    const char16_t name[] = u"BCSP";
    BYTE answer[host::kLgxLookupAnswerSize];
    // A non-zero fill, so the terminators that end both strings below must have been written by
    // the device.
    std::memset(answer, 0xCC, sizeof answer);
    DWORD returned = 0;
    // The name's size counts its terminator: 5 characters of 2 bytes, 10 bytes in all.
    ASSERT_TRUE(DeviceIoControl(lgx_, host::kIoctlLgxLookupName, const_cast<char16_t*>(name), sizeof name, answer,
                                sizeof answer, &returned, nullptr));
    EXPECT_EQ(returned, host::kLgxLookupAnswerSize);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(answer)), u"COM2:");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(answer + host::kLgxPathOffset)), u"Software\\BCSP");
}

TEST_F(HostLgxTest, LookupRefusesBadRequestsAndUnknownNames) {
    BYTE answer[host::kLgxLookupAnswerSize];
    const char16_t unknown[] = u"Nobody";
    const char16_t unterminated[] = {u'B', u'C'};
    // Each row is one refused request. The odd length ends in the middle of the second character,
    // and the 100-byte row only claims a small buffer; the memory behind it is still full size.
    struct Case {
        const char* name;
        const void* in;
        DWORD in_size;
        DWORD out_size;
        DWORD error;
    } cases[] = {
        {"unknown name", unknown, sizeof unknown, sizeof answer, ERROR_NOT_FOUND},
        {"no terminator", unterminated, sizeof unterminated, sizeof answer, ERROR_INVALID_PARAMETER},
        {"odd length", unknown, 3, sizeof answer, ERROR_INVALID_PARAMETER},
        {"small answer buffer", unknown, sizeof unknown, 100, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(answer, 0xCC, sizeof answer);
        // Cleared for each row, so an error left by the previous one cannot pass for this row's.
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(lgx_, host::kIoctlLgxLookupName, const_cast<void*>(c.in), c.in_size, answer,
                                     c.out_size, nullptr, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(answer[0], 0xCC) << "a failed lookup leaves the caller's buffer as it was";
    }
}

TEST_F(HostLgxTest, RegistryPathIsBoundedAndTerminated) {
    WCHAR path[256];
    ASSERT_TRUE(DeviceIoControl(lgx_, host::kIoctlLgxGetRegistryPath, nullptr, 0, path, sizeof path, nullptr, nullptr));
    EXPECT_EQ(std::u16string(path), u"Drivers\\BuiltIn\\Card");
    WCHAR small[5];
    // Unlike the lookup, this call accepts a buffer that is too small and cuts the answer: 5
    // characters hold "Driv" and the terminator.
    ASSERT_TRUE(
        DeviceIoControl(lgx_, host::kIoctlLgxGetRegistryPath, nullptr, 0, small, sizeof small, nullptr, nullptr));
    EXPECT_EQ(std::u16string(small), u"Driv");
}

}  // namespace
