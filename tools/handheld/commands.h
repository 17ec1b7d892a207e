// The handheld tool's commands. Each returns the process exit code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host {
struct BootResult;
struct DriverFailure;
struct StartedProgram;
}  // namespace host

namespace handheld {

struct Options {
    std::filesystem::path root;
    std::vector<std::string> args;  // the command and its arguments
};

int Boot(const Options& options);
int RegExport(const Options& options);
int RegImport(const Options& options);
int List(const Options& options);
int Run(const Options& options);
int Demo(const Options& options);

// Boots the device for a command (false, having said why, when it cannot),
// and shuts it down after (0, or 1 having said why the registry was not saved).
bool BootOrReport(host::BootResult* result);
// Names each built-in driver that did not load, and why.
void ReportDriverFailures(const host::BootResult& boot);
std::string DriverFailureWords(const host::DriverFailure& failure);
int Shutdown();
// Lists the drivers the booted device loaded.
void PrintDrivers();
// While set, the device already runs in this process for every command
// (handheld screen serves it): commands use it as it is, neither booting
// nor shutting it down.
void ShareRunningDevice(bool shared);
// Waits for a started program's process to end, closes its handles and
// answers its exit code.
uint32_t WaitForExit(host::StartedProgram* program);

// "cannot start PROGRAM: why", naming the programs that exist when it does not.
std::string StartFailure(const std::string& program, uint32_t error);

// UTF-8 and UTF-16 for the terminal.
std::u16string Widen(const std::string& utf8);
std::string Narrow(const std::u16string& utf16);
// Text another device chose (a name, a received object's), safe to print:
// control characters (C0, DEL, C1), the bidirectional overrides and line
// separators that could move the cursor or reorder what the terminal shows
// are written as \u escapes, and so is the backslash that begins one.
std::string ShownText(const std::u16string& text);

}  // namespace handheld
