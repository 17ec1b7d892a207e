// Files of the device under test, read and written the platform's way.
#pragma once

#include <windows.h>

#include <string>

#include <vector>

namespace obapp_test {

using Bytes = std::vector<BYTE>;

extern const std::u16string kInbox;  // the store's default root
std::u16string InInbox(const std::u16string& name);
bool Exists(const std::u16string& path);
bool WriteDeviceFile(const std::u16string& path, const Bytes& bytes);
// The file's bytes; empty when it cannot be read.
Bytes ReadDeviceFile(const std::u16string& path);
// Whether a file of one of the store's temporary names lies in `folder`.
bool TemporaryFileIn(const std::u16string& folder);
Bytes Text(const std::string& text);

}  // namespace obapp_test
