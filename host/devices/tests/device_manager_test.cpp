// The device manager through the platform API, with a fake driver module.
#include <devload.h>
#include <gtest/gtest.h>
#include <winioctl.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "devices/device_manager.h"
#include "fake_driver.h"
#include "host_testing/device.h"
#include "host_testing/device_rig.h"

namespace {

using host_testing::RegistryDword;
using host_testing::RegistryString;
using host_testing::SetRegistryDword;
using host_testing::SetRegistryString;

// Gives each test a loaded fake driver module and a driver key of its own. The module's state is
// shared between the test and the driver's entry points, and its counters are not reset here, so
// tests compare them with a value read beforehand.
class HostDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::StartDeviceManager();
        module_ = LoadLibraryW(u"FakeDriver.dll");
        ASSERT_NE(module_, nullptr);
        // The pointer leads into the module's own data, so it is good only while module_ stays
        // loaded.
        state_ = reinterpret_cast<FakeDriverStateFn>(GetProcAddressW(module_, u"FakeDriver_State"))();
        state_->fail_init = false;
        state_->refuse_open = false;
        state_->violations = 0;
        // The counter is static and grows with each test, giving FakeA, FakeB and so on, so that
        // no test meets registry values left under an earlier key.
        key_ = u"Drivers\\Test\\Fake" + std::u16string(1, static_cast<char16_t>(u'A' + counter_++));
        SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Dll", u"\\Windows\\FakeDriver.dll");
        SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Prefix", u"FKD");
        SetRegistryDword(HKEY_LOCAL_MACHINE, key_, u"Index", 1);
    }
    void TearDown() override {
        // Must come before FreeLibrary, since the state lives in the module. Violations counted
        // inside the driver, on whatever thread, surface here for each test.
        EXPECT_EQ(state_->violations.load(), 0) << "a driver entry point ran under a call in flight";
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, key_);
        FreeLibrary(module_);
    }

    HMODULE module_ = nullptr;
    FakeDriverState* state_ = nullptr;
    std::u16string key_;
    static inline int counter_ = 0;
};

// Follows one driver from activation to removal: the path Init recorded leads to the active key,
// whose values are compared with the arguments and the returned handle. A second deactivation of
// the same handle must then be refused.
TEST_F(HostDevicesTest, ActivateWritesTheActiveKeyAndCallsInit) {
    int inits = state_->init_count;
    HANDLE device = ActivateDevice(key_.c_str(), 0x23);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(state_->init_count, inits + 1);
    // Copied now, because the driver's buffer is overwritten by the next Init.
    std::u16string active(state_->active_key);
    EXPECT_EQ(active.rfind(u"Drivers\\Active\\", 0), 0u) << "Init gets the active key path";
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, active, u"Key"), key_);
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, active, u"Name"), u"FKD1:");
    EXPECT_EQ(RegistryDword(HKEY_LOCAL_MACHINE, active, u"ClientInfo"), 0x23u);
    EXPECT_EQ(RegistryDword(HKEY_LOCAL_MACHINE, active, u"Hnd"), HandleToUlong(device));

    int deinits = state_->deinit_count;
    EXPECT_TRUE(DeactivateDevice(device));
    EXPECT_EQ(state_->deinit_count, deinits + 1);
    EXPECT_FALSE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, active)) << "the active key goes with the driver";
    // Clears the thread's last error so that a leftover code cannot satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(DeactivateDevice(device));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Covers three causes in turn: no registry key, an Init that returns 0, and a DLL that cannot be
// found.
TEST_F(HostDevicesTest, ActivateFailures) {
    SetLastError(0);
    EXPECT_EQ(ActivateDevice(u"Drivers\\Test\\Missing", 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    state_->fail_init = true;
    auto before = host::ListActiveDevices().size();
    EXPECT_EQ(ActivateDevice(key_.c_str(), 0), nullptr);
    EXPECT_EQ(host::ListActiveDevices().size(), before);
    // The fake Init records its active key before it fails, which is how the test knows which key
    // must have been removed again.
    EXPECT_FALSE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, std::u16string(state_->active_key)));
    // Reset first, so that the next failure can come only from the missing module and not from
    // Init.
    state_->fail_init = false;

    SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Dll", u"NoSuchDriver.dll");
    SetLastError(0);
    EXPECT_EQ(ActivateDevice(key_.c_str(), 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// Checks that arguments, byte counts and errors pass unchanged between the caller and the entry
// points, then that the handle is dead once closed.
TEST_F(HostDevicesTest, CallsReachTheDriverWithTheCallersBuffers) {
    HANDLE device = ActivateDevice(key_.c_str(), 0);
    ASSERT_NE(device, nullptr);
    // The lower-case name must reach the device registered as FKD1:, so the lookup ignores case.
    HANDLE h = CreateFileW(u"fkd1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(state_->last_access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));

    BYTE buffer[5] = {1, 2, 3, 4, 5};
    DWORD returned = 0;
    // The echo reverses the bytes in place, so 1 2 3 4 5 becomes 5 4 3 2 1; the checks on both
    // ends show that the driver read and wrote this very buffer.
    ASSERT_TRUE(DeviceIoControl(h, kFakeEcho, buffer, 5, buffer, 5, &returned, nullptr)) << "in and out may alias";
    EXPECT_EQ(returned, 5u);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(buffer[4], 1);
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(h, 99, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED)) << "the driver's error reaches the caller";

    char data[4] = {};
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, data, 4, &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(data[3], 'r');
    EXPECT_FALSE(ReadFile(h, data, 0, &n, nullptr)) << "(DWORD)-1 from XXX_Read is a failure";
    // The fake write reports half the count, so 4 bytes asked gives 2. A short count must come
    // back as it is, with the call still succeeding.
    EXPECT_TRUE(WriteFile(h, data, 4, &n, nullptr));
    EXPECT_EQ(n, 2u);

    int closes = state_->close_count;
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(state_->close_count, closes + 1);
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(h, kFakeEcho, buffer, 1, buffer, 1, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DeactivateDevice(device);
}

// A thread that called through a handle keeps no stale hold on it: closed
// by another thread, the handle is refused here too, and a fresh open of
// the device is reached, not the old one.
TEST_F(HostDevicesTest, AHandleClosedByAnotherThreadIsRefusedWhereItWasLastUsed) {
    HANDLE device = ActivateDevice(key_.c_str(), 0);
    HANDLE h = CreateFileW(u"FKD1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BYTE buffer[2] = {1, 2};
    DWORD returned = 0;
    // Several successful calls first, so that this thread has really used the handle before
    // another one closes it.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(DeviceIoControl(h, kFakeEcho, buffer, 2, buffer, 2, &returned, nullptr));
    int closes = state_->close_count;
    // The join makes the close complete before the count and the refusal are checked.
    std::thread([&] { EXPECT_TRUE(CloseHandle(h)); }).join();
    EXPECT_EQ(state_->close_count, closes + 1);
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(h, kFakeEcho, buffer, 2, buffer, 2, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE again = CreateFileW(u"FKD1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(DeviceIoControl(again, kFakeEcho, buffer, 2, buffer, 2, &returned, nullptr));
    EXPECT_TRUE(CloseHandle(again));
    DeactivateDevice(device);
}

// Threads calling through one handle as fast as they can while it is
// closed, then through another while the device goes: no entry point runs
// under a running call (the fake driver counts that, and frees its opens at
// XXX_Deinit, so a call let through late would touch freed memory), and
// every caller ends refused with the reason.
TEST_F(HostDevicesTest, CallsOnManyThreadsWhileTheHandleClosesAndTheDeviceGoes) {
    HANDLE device = ActivateDevice(key_.c_str(), 0);
    ASSERT_NE(device, nullptr);
    struct Case {
        bool remove;  // the device goes (else the handle is closed)
        DWORD error;  // what the callers end with
    };
    // The order matters: closing leaves the device loaded for the second round, while removal ends
    // it.
    for (const Case& c : {Case{false, ERROR_INVALID_HANDLE}, Case{true, ERROR_DEVICE_REMOVED}}) {
        SCOPED_TRACE(c.remove ? "removal" : "close");
        HANDLE h = CreateFileW(u"FKD1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::atomic<int> calls{0};
        // One slot for each of eight threads, sized up front, so the threads write without a lock
        // and the vector never moves.
        std::vector<DWORD> errors(8, 0);
        std::vector<std::thread> callers;
        for (size_t t = 0; t < errors.size(); ++t) {
            callers.emplace_back([&, t] {
                BYTE buffer[4] = {1, 2, 3, 4};
                DWORD returned = 0;
                while (DeviceIoControl(h, kFakeEcho, buffer, 4, buffer, 4, &returned, nullptr)) ++calls;
                // The last error belongs to the thread, so it has to be saved here, right after
                // the call that ended the loop.
                errors[t] = GetLastError();
            });
        }
        // Waits until over 1000 calls have succeeded, so the close or removal lands among running
        // calls and not before the threads have started.
        ASSERT_TRUE(host_testing::WaitUntil([&] { return calls.load() > 1000; }));
        if (c.remove) {
            EXPECT_TRUE(DeactivateDevice(device));
        } else {
            EXPECT_TRUE(CloseHandle(h));
        }
        // Joining comes before the errors are read, and it also shows that no caller stays stuck
        // in a call.
        for (std::thread& t : callers) t.join();
        for (DWORD e : errors) EXPECT_EQ(e, c.error);
        if (c.remove) {
            // Removing the device does not close the caller's handle; it stays valid for
            // CloseHandle even though calls through it are refused.
            EXPECT_TRUE(CloseHandle(h));
        }
    }
}

// Tells apart a name no device has, an open the driver itself refuses with its own error, and a
// name that went away with its device.
TEST_F(HostDevicesTest, OpenFailures) {
    SetLastError(0);
    EXPECT_EQ(CreateFileW(u"ZZZ7:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE device = ActivateDevice(key_.c_str(), 0);
    state_->refuse_open = true;
    SetLastError(0);
    EXPECT_EQ(CreateFileW(u"FKD1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    state_->refuse_open = false;
    DeactivateDevice(device);
    EXPECT_EQ(CreateFileW(u"FKD1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

// Holds one call inside the driver and closes the handle from this thread, which must wake the
// call, let it finish and only then run the close entry point.
TEST_F(HostDevicesTest, CloseWhileAnotherThreadIsInsideTheDriver) {
    HANDLE device = ActivateDevice(key_.c_str(), 0);
    HANDLE h = CreateFileW(u"FKD1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int blocked = state_->blocked;
    // Starts at -1, which is neither TRUE nor FALSE, so a result that was never stored cannot pass
    // for one.
    std::atomic<BOOL> result{-1};
    std::thread caller([&] { result = DeviceIoControl(h, kFakeBlock, nullptr, 0, nullptr, 0, nullptr, nullptr); });
    // The driver raises the count once the call is inside it, so from here on the close really
    // meets a running call.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return state_->blocked == blocked + 1; }));
    int closes = state_->close_count;
    // After the wake the driver stays in the call for another 20 ms. A close entry point run
    // without waiting would find the call still in flight and count a violation.
    EXPECT_TRUE(CloseHandle(h)) << "PreClose wakes the blocked call; Close waits for it";
    caller.join();
    EXPECT_EQ(result.load(), TRUE);
    EXPECT_EQ(state_->close_count, closes + 1);
    EXPECT_EQ(state_->violations.load(), 0);
    DeactivateDevice(device);
}

// Deinit has already freed the fake driver's open, so a PreClose or Close sent afterwards would
// use freed memory. The handle itself must still close successfully.
TEST_F(HostDevicesTest, CloseAfterDeactivateCallsNoEntryPoint) {
    HANDLE device = ActivateDevice(key_.c_str(), 0);
    HANDLE h = CreateFileW(u"FKD1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(DeactivateDevice(device));
    // Read after the deactivation, so the comparison covers the CloseHandle below alone.
    int precloses = state_->preclose_count, closes = state_->close_count;
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(h, kFakeEcho, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_REMOVED));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(state_->preclose_count, precloses) << "XXX_Deinit already released the open";
    EXPECT_EQ(state_->close_count, closes);
}

// Activates six drivers with the same prefix at the same moment, so that choosing a free index and
// claiming it are put under contention.
TEST_F(HostDevicesTest, ConcurrentActivationsGetDistinctIndexes) {
    constexpr int kDrivers = 6;
    std::vector<std::u16string> keys;
    for (int i = 0; i < kDrivers; ++i) {
        // These keys are siblings of key_, not children (FakeGMany0 beside FakeG, for example), so
        // TearDown does not remove them and the test deletes them itself.
        keys.push_back(key_ + u"Many" + static_cast<char16_t>(u'0' + i));
        SetRegistryString(HKEY_LOCAL_MACHINE, keys.back(), u"Dll", u"FakeDriver.dll");
        SetRegistryString(HKEY_LOCAL_MACHINE, keys.back(), u"Prefix", u"FKD");  // no Index: the first free
    }
    std::vector<HANDLE> devices(kDrivers);
    // A start gate: each thread counts itself in and spins until all six have arrived, which makes
    // the activations overlap.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kDrivers; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kDrivers) std::this_thread::yield();
            devices[i] = ActivateDevice(keys[i].c_str(), 0);
        });
    }
    for (auto& t : threads) t.join();
    std::vector<std::u16string> names;
    for (auto& d : host::ListActiveDevices())
        if (d.name.rfind(u"FKD", 0) == 0) names.push_back(d.name);
    // Sorting puts equal names side by side, which adjacent_find needs in order to detect a
    // duplicate.
    std::sort(names.begin(), names.end());
    // An exact count, so it also relies on no other FKD device being loaded at this point.
    EXPECT_EQ(names.size(), static_cast<size_t>(kDrivers));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "two drivers share a device name";
    for (HANDLE device : devices) {
        EXPECT_NE(device, nullptr);
        if (device) DeactivateDevice(device);
    }
    for (auto& key : keys) host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, key);
}

// The driver reports two process ids, the one it runs in and the one it is called for; a call from
// a separate test process must make them differ.
TEST_F(HostDevicesTest, DriverRunsInTheDeviceManagerProcessOnBehalfOfItsCaller) {
    HANDLE device = ActivateDevice(key_.c_str(), 0);
    host_testing::TestProcess program(u"client.exe");
    DWORD ids[2] = {};
    program.Run([&ids] {
        HANDLE h = CreateFileW(u"FKD1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD n = 0;
        DeviceIoControl(h, kFakeWhoCalls, nullptr, 0, ids, sizeof ids, &n, nullptr);
        CloseHandle(h);
    });
    EXPECT_EQ(ids[0], host::DeviceManagerProcessId());
    EXPECT_EQ(ids[1], program.id());
    DeactivateDevice(device);
}

// Key A has order 50 and index 3, key B order 40 and index 4. Sorting by name or by index would
// put A first, so the expected FKD4: before FKD3: can come only from Order.
TEST_F(HostDevicesTest, BootLoadsBuiltInDriversInOrderAndSkipsNoLoad) {
    const std::u16string a = u"Drivers\\BuiltIn\\TestFakeA", b = u"Drivers\\BuiltIn\\TestFakeB";
    for (auto& [key, order, index] : {std::tuple{a, 50u, 3u}, std::tuple{b, 40u, 4u}}) {
        SetRegistryString(HKEY_LOCAL_MACHINE, key, u"Dll", u"FakeDriver.dll");
        SetRegistryString(HKEY_LOCAL_MACHINE, key, u"Prefix", u"FKD");
        SetRegistryDword(HKEY_LOCAL_MACHINE, key, u"Index", index);
        SetRegistryDword(HKEY_LOCAL_MACHINE, key, u"Order", order);
    }
    const std::u16string skipped = u"Drivers\\BuiltIn\\TestFakeC";
    SetRegistryString(HKEY_LOCAL_MACHINE, skipped, u"Dll", u"FakeDriver.dll");
    SetRegistryString(HKEY_LOCAL_MACHINE, skipped, u"Prefix", u"FKD");
    // With the flag set the key must be passed over, although its Dll and Prefix would otherwise
    // load.
    SetRegistryDword(HKEY_LOCAL_MACHINE, skipped, u"Flags", DEVFLAGS_NOLOAD);

    host::BootDrivers();
    std::vector<std::u16string> names;
    for (auto& d : host::ListActiveDevices())
        if (d.name.rfind(u"FKD", 0) == 0) names.push_back(d.name);
    // Other built-in drivers may be loaded too, so the list is filtered by prefix before this
    // exact comparison.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"FKD4:", u"FKD3:"}));
    host::ShutdownDrivers();
    EXPECT_TRUE(host::ListActiveDevices().empty());
    for (auto& key : {a, b, skipped}) host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, key);
}

// Boot must tell a leftover active key from one in use, so the test sets up both: a key written by
// hand with no driver behind it, and a driver activated before boot.
TEST_F(HostDevicesTest, BootDropsActiveKeysNoLoadedDriverOwns) {
    // A device whose process was killed with a driver loaded left its key.
    const std::u16string stale = u"Drivers\\Active\\97";
    SetRegistryString(HKEY_LOCAL_MACHINE, stale, u"Key", u"Drivers\\BuiltIn\\Gone");
    SetRegistryString(HKEY_LOCAL_MACHINE, stale, u"Name", u"GON1:");
    HANDLE live = ActivateDevice(key_.c_str(), 0);
    ASSERT_NE(live, nullptr);
    // Active key numbers are assigned at activation, so the key is found through the device handle
    // instead of being assumed.
    std::u16string liveKey;
    for (auto& d : host::ListActiveDevices())
        if (d.handle == live) liveKey = d.active_key;
    ASSERT_FALSE(liveKey.empty());

    host::BootDrivers();
    EXPECT_FALSE(RegistryString(HKEY_LOCAL_MACHINE, stale, u"Name").has_value());
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, liveKey, u"Key"), key_) << "a loaded driver keeps its key";
    DeactivateDevice(live);
    host::ShutdownDrivers();
}

}  // namespace
