// handheld [--root DIR] COMMAND ...: opens (or creates) a simulated device
// and runs a command on it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <system_error>

#include "air_commands.h"
#include "commands.h"
#include "radio_command.h"
#include "core/device_root.h"

namespace {

const char kUsage[] =
    "usage: handheld [--root DIR] COMMAND\n"
    "  boot                 boot the device and list the drivers it loaded\n"
    "  reg export FILE [KEY] write the registry (or KEY and below) as a .reg file\n"
    "  reg import FILE      merge a .reg file into the registry\n"
    "  ls PATH              list a folder of the device (\"\\My Documents\")\n"
    "  run PROGRAM [ARGS]   boot and run a program, e.g. run Lobcast.exe -f:\\a.txt\n"
    "  demo                 a guided tour of what the device can do\n"
    "  air ...              this handheld on the air between handhelds (see: handheld air)\n"
    "  radio --tty PATH     run the radio model on a tty (see: handheld radio --help)\n"
    "The default root is $XDG_DATA_HOME/handheld/device (~/.local/share/handheld/device).\n";

std::filesystem::path DefaultRoot() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "handheld" / "device";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "handheld" / "device";
    return std::filesystem::current_path() / "handheld-device";
}

}  // namespace

int main(int argc, char** argv) {
    handheld::Options options;
    options.root = DefaultRoot();
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            options.root = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "handheld: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    for (; i < argc; ++i) options.args.emplace_back(argv[i]);
    if (options.args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::error_code ec;
    std::filesystem::create_directories(options.root, ec);
    if (ec || !std::filesystem::is_directory(options.root)) {
        std::fprintf(stderr, "handheld: cannot use %s as a device root: %s\n", options.root.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 2;
    }
    host::SetDeviceRoot(options.root);

    static const std::map<std::string, int (*)(const handheld::Options&)> kCommands = {
        {"boot", handheld::Boot}, {"ls", handheld::List},     {"run", handheld::Run},
        {"demo", handheld::Demo}, {"radio", handheld::Radio}, {"air", handheld::Air}};
    const std::string& command = options.args[0];
    if (command == "reg" && options.args.size() >= 2) {
        if (options.args[1] == "export") return handheld::RegExport(options);
        if (options.args[1] == "import") return handheld::RegImport(options);
    }
    auto it = kCommands.find(command);
    if (it == kCommands.end()) {
        std::fprintf(stderr, "handheld: unknown command '%s'\n%s", command.c_str(), kUsage);
        return 2;
    }
    return it->second(options);
}
