// While `handheld screen` holds a root, later invocations of the tool on it
// act on that running device: run, pim, applet, install and uninstall are
// handed to it (their output and exit code come back), a second screen is
// told the address, and other commands that change the root are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "host_testing/child_process.h"
#include "screen_tool.h"
#include "host_testing/device.h"

namespace {

using handheld_test::ReadFile;

struct Result {
    int code = -1;
    std::string output;
};

class HandheldScreenDoor : public ::testing::Test {
protected:
    Result Run(std::vector<std::string> args) {
        std::filesystem::path output = folder_.path() / ("output" + std::to_string(outputs_++));
        host_testing::ChildProcess process(HANDHELD_TOOL, args, output);
        Result result;
        result.code = process.Wait();
        result.output = ReadFile(output);
        return result;
    }
    Result RunOnRoot(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", Root()});
        return Run(args);
    }
    // Starts the screen on the root and waits for its address.
    void StartScreen() {
        screen_ = handheld_test::StartScreen(Root(), folder_.path() / "screen.out", &address_);
        ASSERT_FALSE(address_.empty()) << ReadFile(folder_.path() / "screen.out");
    }
    std::string Root() const { return (folder_.path() / "device").string(); }

    host_testing::TempDeviceRoot folder_;
    int outputs_ = 0;
    std::unique_ptr<host_testing::ChildProcess> screen_;
    std::string address_;
};

TEST_F(HandheldScreenDoor, CommandsOfOtherTerminalsActOnTheRunningDevice) {
    StartScreen();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string words;
    } cases[] = {
        {{"run", "HostTestProgram.exe", "-", "7"}, 7, "HostTestProgram.exe exited with 7"},
        {{"run", "nope.exe"}, 1, "cannot start nope.exe"},
        {{"pim", "HostTestAddin.dll", "contact", "5", "0x10"}, 0, "HostTestAddin.dll answered 1"},
        {{"pim", "HostTestAddin.dll", "tasks", "0"}, 2, "object identifier '0'"},
        {{"applet", "HostTestAddin.cpl", "1"}, 0, "applet 1 answered 0"},
        {{"install", "HostTestAddin.dll", "Norvane OBEX"}, 0, "Norvane OBEX installed"},
        {{"uninstall", "HostTestAddin.dll", "Norvane OBEX"}, 0, "Norvane OBEX removed"},
        {{"screen"}, 0, address_},
        {{"boot"}, 1, "is in use by process"},
    };
    for (const Case& c : cases) {
        Result result = RunOnRoot(c.args);
        SCOPED_TRACE(c.args[0] + ": " + result.output);
        EXPECT_EQ(result.code, c.code);
        EXPECT_NE(result.output.find(c.words), std::string::npos);
    }
    EXPECT_EQ(screen_->Stop(), 0) << ReadFile(folder_.path() / "screen.out");
    // Switched off, the root is free again and its door gone.
    EXPECT_EQ(RunOnRoot({"boot"}).code, 0);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "device" / "door" / "commands"));
}

TEST_F(HandheldScreenDoor, ADoorFolderThatIsALinkIsNotUsed) {
    std::filesystem::create_directories(folder_.path() / "device");
    std::filesystem::create_directories(folder_.path() / "elsewhere");
    std::filesystem::create_directory_symlink(folder_.path() / "elsewhere", folder_.path() / "device" / "door");
    Result result = RunOnRoot({"screen"});
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_NE(result.output.find("is not a folder of this user's"), std::string::npos) << result.output;
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path() / "elsewhere"));
}

TEST_F(HandheldScreenDoor, MisusesOfTheScreenAreNamed) {
    const std::vector<std::string> cases[] = {
        {"screen", "--port"},
        {"screen", "--port", "x"},
        {"screen", "--port", "70000"},
        {"screen", "--profile", "1x1"},
        {"screen", "--profile", "240x320@9"},
        {"screen", "--loud", "1"},
    };
    for (const auto& args : cases) {
        Result result = RunOnRoot(args);
        SCOPED_TRACE(args.back() + ": " + result.output);
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.output.find("usage: handheld screen"), std::string::npos);
    }
}

}  // namespace
