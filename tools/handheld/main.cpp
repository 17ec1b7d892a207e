// handheld [--root DIR] COMMAND ...: opens (or creates) a simulated device
// and runs a command on it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "air_commands.h"
#include "arguments.h"
#include "command_table.h"
#include "commands.h"
#include "contacts_command.h"
#include "root_access.h"
#include "screen_command.h"
#include "posix/command_door.h"

namespace {

// An empty variable counts as unset. With only HOME=/home/me the root is
// /home/me/.local/share/handheld/device; with neither variable it lies in the current folder.
std::filesystem::path DefaultRoot() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "handheld" / "device";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "handheld" / "device";
    return std::filesystem::current_path() / "handheld-device";
}

bool IsHelp(const std::string& arg) { return handheld::IsHelpOption(arg) || arg == "help"; }

// Runs the command on its root. A root this command created is removed again
// when the command line was wrong: a usage error leaves nothing behind.
int RunOnRoot(const handheld::Command& command, const handheld::Options& options) {
    std::error_code ec;
    // Asked before OpenDeviceRoot can create the folder. A check that fails counts as "existed",
    // so a root whose state is unknown is never removed below.
    bool existed = std::filesystem::exists(options.root, ec) || ec;
    handheld::RootAccess access = command.run == handheld::Air ? handheld::AirRootAccess(options) : command.access;
    if (int opened = handheld::OpenDeviceRoot(options.root, access); opened != 0) return opened;
    int code = command.run(options);
    // The code alone is not enough, because a command may pass on a hosted process's exit code
    // that happens to equal kMisuse; a misuse must also have been reported. A root that was there
    // before is kept.
    if (code == handheld::kMisuse && handheld::MisuseReported() && !existed && access != handheld::RootAccess::kNone)
        std::filesystem::remove_all(options.root, ec);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    handheld::InstallAir();
    handheld::Options options;
    options.root = DefaultRoot();
    int i = 1;
    // Only options ahead of the command are read here. A lone "-" ends the loop and becomes the
    // command word, and dashed words after the command are left for the command to parse.
    for (; i < argc && std::strncmp(argv[i], "-", 1) == 0 && argv[i][1] != '\0'; ++i) {
        if (std::strcmp(argv[i], "--root") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "handheld: --root needs a folder\n%s", handheld::ToolUsage().c_str());
                return handheld::kMisuse;
            }
            options.root = argv[++i];
        } else if (IsHelp(argv[i])) {
            std::fputs(handheld::ToolUsage().c_str(), stdout);
            return 0;
        } else {
            std::fprintf(stderr, "handheld: unknown option %s\n%s", argv[i], handheld::ToolUsage().c_str());
            return handheld::kMisuse;
        }
    }
    for (; i < argc; ++i) options.args.emplace_back(argv[i]);
    if (options.args.empty()) {
        std::fprintf(stderr, "handheld: no command given\n%s", handheld::ToolUsage().c_str());
        return handheld::kMisuse;
    }
    if (IsHelp(options.args[0])) {
        std::fputs(handheld::ToolUsage().c_str(), stdout);
        return 0;
    }
    int code = 0;
    // On null, `code` holds the exit code to return.
    const handheld::Command* command = handheld::FindCommand(options.args, &code);
    if (command == nullptr) return code;
    // Help is answered here, for every command, before anything reaches a root.
    if (handheld::AsksForHelp(*command, options.args)) {
        std::fputs(handheld::CommandHelp(*command).c_str(), stdout);
        return 0;
    }
    // A device that a screen runs on the root takes the command itself.
    if (handheld::IsHandedToScreen(options)) {
        // Anchoring works on a copy, so RunOnRoot still gets the words as typed when no running
        // device takes them.
        handheld::Options handed = options;
        handheld::AnchorContactsFile(&handed);
        // Only kNoDoor goes on to run the command in this process. A device lost midway ends in
        // failure, not in a second run of a command it may have begun.
        switch (host::posix::HandToRunningDevice(options.root, handed.args, &code)) {
            case host::posix::Handed::kDone:
                return code;
            case host::posix::Handed::kLost:
                return handheld::Fail("the running device ended before the command did");
            case host::posix::Handed::kNoDoor:
                break;
        }
    }
    return RunOnRoot(*command, options);
}
