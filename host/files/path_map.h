// Device paths for other host services (modules, tools, tests): where a path
// of the device's file system lives on the host.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>

namespace host {

// The host folder that holds the device's file system (DeviceRoot()/"fs"),
// created with the default folders of a fresh device on first use.
std::filesystem::path DeviceFilesRoot();

// The host path of a device path ("\Windows\Peerview.exe"). Existing names
// are matched case-insensitively and given as the host spells them; names
// past the last existing folder are given as written. nullopt when the path
// is not valid, would leave the device (".." above the root), or passes a
// link or a file on the way.
std::optional<std::filesystem::path> DevicePathToHost(LPCWSTR device_path);

// Marks an existing file as part of the device image (ROM): it then reports
// FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_READONLY and cannot be written,
// renamed or deleted. For fixtures and tools; FALSE with the last error set
// when the file is missing or is a folder.
BOOL MarkRomFile(LPCWSTR device_path);

}  // namespace host
