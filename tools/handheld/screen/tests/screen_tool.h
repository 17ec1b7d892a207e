// `handheld screen` run by a test as a person runs it: a process of its own
// on a device root, and the address it prints.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host_testing/child_process.h"

namespace handheld_test {

std::string ReadFile(const std::filesystem::path& path);

// Starts the tool's screen on `root` (its output to `output`) and waits for
// the address it prints; empty address when none came. `options` follow
// the command (--profile, --port).
std::unique_ptr<host_testing::ChildProcess> StartScreen(const std::string& root, const std::filesystem::path& output,
                                                        std::string* address,
                                                        const std::vector<std::string>& options = {});

}  // namespace handheld_test
