// While `handheld screen` holds a root, later invocations of the tool on it
// act on that running device: run, pim, applet, install and uninstall are
// handed to it (their output and exit code come back), a second screen is
// told the address, and other commands that change the root are refused.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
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

// A command handed to the running device, its exit code and words of its output.
struct Case {
    std::vector<std::string> args;
    int code;
    std::string words;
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
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Result result = RunOnRoot(c.args);
            SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "") + ": " + result.output);
            EXPECT_EQ(result.code, c.code);
            EXPECT_NE(result.output.find(c.words), std::string::npos);
        }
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
    RunCases({
        {{"run", "HostTestProgram.exe", "-", "7"}, 7, "HostTestProgram.exe exited with 7"},
        {{"run", "nope.exe"}, 1, "cannot start nope.exe"},
        {{"pim", "HostTestAddin.dll", "contact", "5", "0x10"}, 0, "HostTestAddin.dll answered 1"},
        {{"pim", "HostTestAddin.dll", "tasks", "0"}, 2, "object identifier '0'"},
        {{"applet", "HostTestAddin.cpl", "1"}, 0, "applet 1 answered 0"},
        {{"install", "HostTestAddin.dll", "Norvane OBEX"}, 0, "Norvane OBEX installed"},
        {{"uninstall", "HostTestAddin.dll", "Norvane OBEX"}, 0, "Norvane OBEX removed"},
        {{"screen"}, 0, address_},
        {{"boot"}, 1, "is in use by process"},
    });
    EXPECT_EQ(screen_->Stop(), 0) << ReadFile(folder_.path() / "screen.out");
    // Switched off, the root is free again and its door gone.
    EXPECT_EQ(RunOnRoot({"boot"}).code, 0);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "device" / "door" / "commands"));
}

// A caller stopped with Ctrl-C while its command runs on the device (a
// reception that never runs out): the pipe it wrote to is let go (its
// reader sees the end), and the inbox server runs on until the device
// closes it.
TEST_F(HandheldScreenDoor, ACallerThatGoesTakesItsOutputWithIt) {
    StartScreen();
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t caller = fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::string root = Root();
        execl(HANDHELD_TOOL, HANDHELD_TOOL, "--root", root.c_str(), "contacts", "receive", "--wait", "0",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    // The reception has begun once the caller says it waits.
    std::string said;
    char c = 0;
    while (said.find('\n') == std::string::npos && read(pipe_fds[0], &c, 1) == 1) said += c;
    ASSERT_NE(said.find("waiting"), std::string::npos) << said;
    kill(caller, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(caller, &status, 0), caller);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Its reader comes to the end of the pipe while the device still runs the program.
    pollfd readable{pipe_fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 20000), 1) << "the pipe is still held by the running device";
    char bytes[256];
    while (read(pipe_fds[0], bytes, sizeof bytes) > 0) {
    }
    close(pipe_fds[0]);
    // Switched off, the device closes the program and ends cleanly.
    EXPECT_EQ(screen_->Stop(), 0) << ReadFile(folder_.path() / "screen.out");
}

// The air's settings are handed to the running device and take effect at
// once: another handheld's scan finds it, and its exposed channel's port is
// told. Commands that would drive a second stack stay refused.
TEST_F(HandheldScreenDoor, AirSettingsTakeEffectOnTheRunningDevice) {
    const std::filesystem::path rendezvous = folder_.path() / "air";
    std::filesystem::create_directory(rendezvous);
    std::filesystem::permissions(rendezvous, std::filesystem::perms::owner_all);
    ::setenv("HANDHELD_AIR_DIR", rendezvous.c_str(), 1);
    StartScreen();
    RunCases({
        {{"air", "set", "name", "Shelf"}, 0, ""},
        {{"air", "set", "address", "00:0A:3B:12:34:56"}, 0, ""},
        {{"air", "on"}, 0, "on the air as 00:0A:3B:12:34:56 \"Shelf\""},
        {{"air", "expose", "1", "0"}, 0, "channel 1 exposed on 127.0.0.1:"},
        {{"air", "peer", "00:0A:3B:00:00:01", "127.0.0.1:9"}, 0, ""},
        {{"air", "set", "class", "x"}, 2, "class 'x' is not"},
        {{"air", "listen", "3"}, 1, "is in use by process"},
        {{"contacts", "list"}, 0, ""},
    });
    Result scan = Run({"--root", (folder_.path() / "other").string(), "air", "scan"});
    EXPECT_NE(scan.output.find("00:0A:3B:12:34:56  class 0x100114  \"Shelf\""), std::string::npos) << scan.output;
    Result show = RunOnRoot({"air", "show"});
    EXPECT_NE(show.output.find("tcp peer:  00:0A:3B:00:00:01 at 127.0.0.1:9"), std::string::npos) << show.output;
    // Off the air at once too.
    EXPECT_EQ(RunOnRoot({"air", "off"}).code, 0);
    scan = Run({"--root", (folder_.path() / "other").string(), "air", "scan"});
    EXPECT_EQ(scan.output.find("Shelf"), std::string::npos) << scan.output;
    EXPECT_EQ(screen_->Stop(), 0) << ReadFile(folder_.path() / "screen.out");
    ::unsetenv("HANDHELD_AIR_DIR");
}

// The live device runs the platform's device manager with a port for each
// favourite role its settings leave on; a device without the screen does not.
TEST_F(HandheldScreenDoor, TheDeviceManagerRunsWithTheLiveDevice) {
    EXPECT_NE(RunOnRoot({"run", "ScreenProbe.exe"}).output.find("exited with 100"), std::string::npos);
    const std::filesystem::path reg = folder_.path() / "ports.reg";
    std::ofstream(reg) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs\\Nodeward\\1.0]\n"
                       << "\"FaxEnabled\"=dword:00000000\n\"Com2Enabled\"=dword:00000000\n";
    ASSERT_EQ(RunOnRoot({"reg", "import", reg.string()}).code, 0);
    StartScreen();
    RunCases({{{"run", "ScreenProbe.exe"}, 5, "ScreenProbe.exe exited with 5"}});
    EXPECT_EQ(screen_->Stop(), 0) << ReadFile(folder_.path() / "screen.out");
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
