// Running Lobcast.exe as the device's shell would (a process of its own,
// its exit code the result) and the device state its modes read: the
// device window's service cache and the owner's names.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

#include "host_testing/program_hosts.h"

namespace lobcast_test {

// Starts Lobcast.exe with `arguments`; false when it does not start.
bool StartLobcast(const std::u16string& arguments, host_testing::StartedProgram* program);
// Waits for the program's end: its exit code, or -1 when it runs on past
// `timeout` of real time (whatever the device clock does: a test that runs
// device time faster must not shorten the bound on a slow machine).
long WaitExit(host_testing::StartedProgram& program, std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Whether the program is still running.
bool Running(const host_testing::StartedProgram& program);
// Start and wait.
long RunLobcast(const std::u16string& arguments, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The device window's cache of a peer's Object Push service: one record
// per entry of `records`, named "0", "1", ...; a record with channel 0
// has no "RFCOMM Channel" value.
bool CacheObjectPush(const std::u16string& address, std::initializer_list<DWORD> channels);
// The owner's names under HKLM "\Software\Norvane Labs\Bluetooth\OBEX" (empty: not written).
bool SetOwnerNames(const std::u16string& first, const std::u16string& middle, const std::u16string& last);

}  // namespace lobcast_test
