/*
 * Runs the handheld tool's screen command in a child process and learns its web address by polling
 * the file that takes the child's output.
 */
#include "screen_tool.h"

#include <fstream>
#include <iterator>
#include <regex>

#include "host_testing/device.h"

namespace handheld_test {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<host_testing::ChildProcess> StartScreen(const std::string& root, const std::filesystem::path& output,
                                                        std::string* address, const std::vector<std::string>& options) {
    std::vector<std::string> args{"--root", root, "screen"};
    args.insert(args.end(), options.begin(), options.end());
    auto screen = std::make_unique<host_testing::ChildProcess>(HANDHELD_TOOL, args, output);
    // Cleared before the wait, so a timeout leaves the address empty and not at a value from an
    // earlier start.
    address->clear();
    host_testing::WaitUntil(
        [&] {
            std::smatch m;
            // The whole file is read again on each try because the child is still writing it. The
            // pattern ends with the slash after the 32 hex digits, so a half-written address does
            // not match.
            std::string out = ReadFile(output);
            if (!std::regex_search(out, m, std::regex("http://127\\.0\\.0\\.1:[0-9]+/[0-9a-f]{32}/"))) return false;
            *address = m.str();
            return true;
        },
        std::chrono::seconds(20));
    return screen;
}

}  // namespace handheld_test
