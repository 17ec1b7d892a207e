// handheld [--root DIR] COMMAND ...: opens (or creates) a simulated device
// and runs a command on it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "air_commands.h"
#include "arguments.h"
#include "commands.h"
#include "contacts_command.h"
#include "host_commands.h"
#include "radio_command.h"
#include "root_access.h"
#include "screen_command.h"
#include "posix/command_door.h"
#include "shot_command.h"

namespace {

const char kUsage[] =
    "usage: handheld [--root DIR] COMMAND\n"
    "  boot                 boot the device and list the drivers it loaded\n"
    "  reg export FILE|- [KEY] write the registry (or KEY and below) as a .reg file (- : standard output)\n"
    "  reg import FILE      merge a .reg file into the registry\n"
    "  ls PATH              list a folder of the device (\"\\My Documents\")\n"
    "  run PROGRAM [ARGS]   boot and run a program, e.g. run Lobcast.exe -f:\\a.txt\n"
    "  demo                 a guided tour of what the device can do\n"
    "  pim ADDIN [contact|calendar|tasks] [OID...]  call a command add-in with the selected items\n"
    "  applet LIBRARY [INDEX]  list a control-panel library's applets, open one\n"
    "  install SETUP [APPLICATION [FOLDER]] | uninstall SETUP [APPLICATION]  run a setup library\n"
    "  air ...              this handheld on the air between handhelds (see: handheld air --help)\n"
    "  contacts list | import FILE.vcf | export FILE.vcf | delete OID\n"
    "                       the device's contacts\n"
    "  contacts receive [--wait SECONDS]  the inbox server receives once (exit 0: an object,\n"
    "                       3: nothing, 4: cancelled or the wait ran out)\n"
    "  radio --tty PATH     run the radio model on a tty (see: handheld radio --help)\n"
    "  screen [--profile WxH[@DPI]] [--port N]  the device's screen and touch panel in a web browser\n"
    "  shot FILE.png [--wait MS] [PROGRAM [ARGS]]  a picture of the screen (with PROGRAM's first window)\n"
    "  help                 this text\n"
    "The default root is $XDG_DATA_HOME/handheld/device (~/.local/share/handheld/device).\n"
    "One handheld at a time uses a root; reg export, ls, air show and air scan may read a root\n"
    "that another holds; run, pim, applet, install, uninstall, contacts and the air settings\n"
    "(air on, off, set, expose, unexpose, peer, unpeer) act on the device that handheld screen\n"
    "runs on the root.\n";

std::filesystem::path DefaultRoot() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "handheld" / "device";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "handheld" / "device";
    return std::filesystem::current_path() / "handheld-device";
}

struct Command {
    const char* name;
    const char* sub;  // the second word ("reg export"), or null
    handheld::RootAccess access;
    int (*run)(const handheld::Options&);
};

using handheld::RootAccess;
constexpr Command kCommands[] = {
    {"boot", nullptr, RootAccess::kWrite, handheld::Boot},
    {"reg", "export", RootAccess::kRead, handheld::RegExport},
    {"reg", "import", RootAccess::kWrite, handheld::RegImport},
    {"ls", nullptr, RootAccess::kRead, handheld::List},
    {"run", nullptr, RootAccess::kWrite, handheld::Run},
    {"demo", nullptr, RootAccess::kWrite, handheld::Demo},
    {"radio", nullptr, RootAccess::kNone, handheld::Radio},
    {"air", nullptr, RootAccess::kWrite, handheld::Air},
    {"contacts", nullptr, RootAccess::kWrite, handheld::Contacts},
    {"shot", nullptr, RootAccess::kWrite, handheld::Shot},
    {"screen", nullptr, RootAccess::kWrite, handheld::Screen},
    {"pim", nullptr, RootAccess::kWrite, handheld::Pim},
    {"applet", nullptr, RootAccess::kWrite, handheld::Applet},
    {"install", nullptr, RootAccess::kWrite, handheld::Install},
    {"uninstall", nullptr, RootAccess::kWrite, handheld::Uninstall},
};

const char kRegUsage[] = "reg export FILE|- [KEY] | reg import FILE";

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

// The command the arguments name; prints why when none.
const Command* FindCommand(const std::vector<std::string>& args, int* code) {
    const std::string& name = args[0];
    bool known = false;
    for (const Command& c : kCommands) {
        if (name != c.name) continue;
        known = true;
        if (c.sub == nullptr || (args.size() >= 2 && args[1] == c.sub)) return &c;
    }
    if (!known) {
        std::fprintf(stderr, "handheld: unknown command '%s'\n%s", name.c_str(), kUsage);
        *code = handheld::kMisuse;
    } else if (args.size() < 2) {
        *code = handheld::Misuse(name + " needs a command", kRegUsage);
    } else if (IsHelp(args[1])) {
        std::printf("usage: handheld %s\n", kRegUsage);
        *code = 0;
    } else {
        *code = handheld::Misuse("unknown " + name + " command '" + args[1] + "'", kRegUsage);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    handheld::InstallAir();
    handheld::Options options;
    options.root = DefaultRoot();
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "-", 1) == 0 && argv[i][1] != '\0'; ++i) {
        if (std::strcmp(argv[i], "--root") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "handheld: --root needs a folder\n%s", kUsage);
                return handheld::kMisuse;
            }
            options.root = argv[++i];
        } else if (IsHelp(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "handheld: unknown option %s\n%s", argv[i], kUsage);
            return handheld::kMisuse;
        }
    }
    for (; i < argc; ++i) options.args.emplace_back(argv[i]);
    if (options.args.empty()) {
        std::fprintf(stderr, "handheld: no command given\n%s", kUsage);
        return handheld::kMisuse;
    }
    if (IsHelp(options.args[0])) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    int code = 0;
    const Command* command = FindCommand(options.args, &code);
    if (command == nullptr) return code;
    // A device that a screen runs on the root takes the command itself.
    if (handheld::IsHandedToScreen(options)) {
        handheld::Options handed = options;
        handheld::AnchorContactsFile(&handed);
        switch (host::posix::HandToRunningDevice(options.root, handed.args, &code)) {
            case host::posix::Handed::kDone:
                return code;
            case host::posix::Handed::kLost:
                return handheld::Fail("the running device ended before the command did");
            case host::posix::Handed::kNoDoor:
                break;
        }
    }
    RootAccess access = command->run == handheld::Air ? handheld::AirRootAccess(options) : command->access;
    if (int opened = handheld::OpenDeviceRoot(options.root, access); opened != 0) return opened;
    return command->run(options);
}
