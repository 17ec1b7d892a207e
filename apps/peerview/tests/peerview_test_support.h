// Fixtures for Peerview's tests: a fresh handheld with the stand-in stack,
// Peerview.exe started as the device starts it, and what its window shows
// (list rows, command states, settings) read from the test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_testing/device.h"
#include "host_testing/stack_script.h"
#include "host_testing/window_driver.h"
#include "peerstore.h"
#include "peerview_ids.h"
#include "peerview_messages.h"

namespace peerview_test {

inline constexpr char16_t kSettingsKey[] = u"\\Software\\Norvane Labs\\Peerview\\1.0";
inline constexpr char16_t kDevicesKey[] = u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices";
inline constexpr char16_t kNodewardKey[] = u"\\Software\\Norvane Labs\\Nodeward\\1.0";
inline constexpr char16_t kAddressA[] = u"00.11.22.33.44.55";
inline constexpr char16_t kAddressB[] = u"00.0a.0b.0c.0d.0e";
inline constexpr char16_t kAddressC[] = u"12.34.56.78.9a.bc";

// What a stored device record holds besides its address and name.
struct DeviceFields {
    DWORD device_class = 0;
    DWORD paired = 0;
    DWORD default_dev = 0;
    DWORD location = 0;
    DWORD icon = 0;
};
// Writes a record through Peerstore.
void StoreDevice(const std::u16string& address, const std::u16string& name, const DeviceFields& fields = {});
DeviceRecord ReadBack(const std::u16string& address);
DWORD SettingOf(const std::u16string& name);
std::u16string TextSettingOf(const std::u16string& name);
void SetSetting(const std::u16string& name, DWORD value);
// The audio gateway program installed and headset audio enabled: the
// favourites sheet then has its Headset page. False when the file was not made.
bool MakeHeadsetAudioAvailable();
// A sheet's tab titles, left to right ("Phone", "FAX").
std::vector<std::u16string> TabTitles(HWND sheet);

class PeerviewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts Peerview.exe and waits until its window lists the devices and
    // the stack status has registered its link.
    void Start();
    // Closes the window (WM_CLOSE) and waits for the program's exit code.
    DWORD Close();
    // Waits for the program to end by itself: its exit code.
    DWORD WaitForExit();
    bool Running() const { return process_.hProcess != nullptr; }

    HWND window() const { return window_; }
    HWND list() const { return list_; }
    HWND bar() const { return bar_; }
    HMENU Submenu(int position) const;

    // A command as the menus or the command bar give it, served before this returns.
    void Command(int command);
    // A message sent to the window and served.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // WM_COPYDATA from a window-less thread of another simulated process.
    LRESULT SendCopyData(ULONG_PTR code, const void* data, DWORD size);
    // Runs `work` on a thread of another simulated process (a connection wizard).
    void InOtherProcess(const std::function<void()>& work);

    std::vector<std::u16string> Labels() const;
    std::vector<std::vector<std::u16string>> Rows() const;
    int Selected() const;
    bool Select(int index);
    bool HasOverlay(int index) const;
    DWORD ListViewStyle() const;
    // Whether the command is enabled on the command bar (false without a button).
    bool ButtonEnabled(int command) const;
    bool ButtonPresent(int command) const;
    // Whether the menu item is enabled (not grayed), and whether it carries a check mark.
    bool MenuEnabled(int submenu, int command) const;
    bool MenuChecked(int submenu, int command) const;

    host_testing::TempDeviceRoot root_;
    host_testing::StackScript stack_;
    host_testing::MessageBoxScript boxes_;

private:
    HMODULE peerstore_ = nullptr;
    HMODULE program_ = nullptr;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    HWND bar_ = nullptr;
    size_t registrations_ = 0;
};

}  // namespace peerview_test
