// Fixture and helpers for the object store tests: a fresh device root with
// no OBEX settings, files written and read by device path, a snapshot of the
// whole device file system, and the progress hook as a recorder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <host_testing/device.h>

#include "obstore.h"

namespace obstore_test {

inline constexpr WCHAR kInbox[] = u"\\My Documents\\Bluetooth Shared Folder";

// UTF-16 <-> UTF-8 through the platform's converter, for readable
// expectations.
std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view text);

// Files by device path. ReadFile answers "(missing)" for a missing file.
void WriteFile(std::u16string_view path, std::string_view bytes);
std::string ReadFile(std::u16string_view path);
bool Exists(std::u16string_view path);
bool IsFolder(std::u16string_view path);
std::u16string Join(std::u16string_view folder, std::u16string_view name);

// Every file and folder of the device: path (UTF-8) -> contents, or "<dir>".
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot();
// The entries that differ between two snapshots, as "path" lines.
std::vector<std::string> Changes(const Snapshot& before, const Snapshot& after);

void SetObexSetting(const WCHAR* name, std::u16string_view value);

// One SETPATH as the server layer runs it: the Name's start (first chunk of
// length 0), its text, then the commit at the final response.
BYTE SetPath(std::u16string_view name, BYTE flags);

// One call of App_UpdateProgressBar.
struct Progress {
    DWORD id;
    DWORD done;
    DWORD length;
    bool operator==(const Progress&) const = default;
};
std::vector<Progress>& ProgressCalls();

// A fresh device root, no OBEX key, the store set up, no progress recorded.
// TearDown checks that every entry went back to the pool.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Takes an entry and extends its name.
    ObjectStoreEntry* Named(std::u16string_view name);
    // Receives `bytes` as an object named `name` into the current folder
    // and finishes it; answers the finish result.
    BYTE Receive(std::u16string_view name, std::string_view bytes);
    // Opens an object (in the current folder) and reads it whole; "(refused
    // 0xNN)" when Open refuses it.
    std::string Send(std::u16string_view name, std::u16string_view type = u"");

private:
    host_testing::TempDeviceRoot root_;
};

}  // namespace obstore_test
