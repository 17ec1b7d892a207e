/*
 * Finds the command that a line of words names, and builds the help texts from the same table.
 * FindCommand matches the first word, and the second where a row has a sub, against Commands() and
 * gives back the row or an exit code. AsksForHelp takes such a row and uses its program_at to tell
 * the tool's own words from those of a program to be started. ToolUsage, CommandHelp and FormsOf
 * read the same rows, so a new row shows up in usage and help without further edits.
 */
#include "command_table.h"

#include <cstdio>

#include "air_commands.h"
#include "arguments.h"
#include "contacts_command.h"
#include "host_commands.h"
#include "radio_command.h"
#include "screen_command.h"
#include "shot_command.h"

namespace handheld {
namespace {

// Index 0 is the command word itself, never a program, so it can stand for none.
size_t NoProgram(const std::vector<std::string>&) { return 0; }
// run PROGRAM [ARGS]
size_t ProgramOfRun(const std::vector<std::string>&) { return 1; }
// shot FILE.png [--wait MS] [PROGRAM [ARGS]]
size_t ProgramOfShot(const std::vector<std::string>& args) { return args.size() > 2 && args[2] == "--wait" ? 4 : 2; }

const char kRootNotes[] =
    "The default root is $XDG_DATA_HOME/handheld/device (~/.local/share/handheld/device).\n"
    "One handheld at a time uses a root; reg export, ls, air show and air scan may read a root\n"
    "that another holds; run, pim, applet, install, uninstall, contacts and the air settings\n"
    "(air on, off, set, expose, unexpose, peer, unpeer) act on the device that handheld screen\n"
    "runs on the root.\n"
    "-h or --help after a command prints its usage.\n";

// The bare word help is taken only as the second word of a command with sub-commands. AsksForHelp
// does not accept it, since there it could be an ordinary argument such as a file name.
bool IsHelpWord(const std::string& arg) { return IsHelpOption(arg) || arg == "help"; }

// "reg export FILE|- [KEY] | reg import FILE": every form of a command with sub-commands.
std::string FormsOf(const std::string& name) {
    std::string forms;
    for (const Command& c : Commands())
        if (name == c.name) forms += (forms.empty() ? "" : " | ") + std::string(c.usage);
    return forms;
}

}  // namespace

const std::vector<Command>& Commands() {
    using A = RootAccess;
    // Built once, on the first call, and kept until the process ends, so the Command pointers that
    // FindCommand returns stay valid. Rows that share a name must each have a sub: a row without
    // one matches whatever the second word is, and would hide the rows after it.
    static const std::vector<Command> commands = {
        {"boot", nullptr, A::kWrite, Boot, "boot", "boot the device and list the drivers it loaded", nullptr,
         NoProgram},
        {"reg", "export", A::kRead, RegExport, "reg export FILE|- [KEY]",
         "write the registry (or KEY and below) as a .reg file (- : standard output)", nullptr, NoProgram},
        {"reg", "import", A::kWrite, RegImport, "reg import FILE", "merge a .reg file into the registry", nullptr,
         NoProgram},
        {"ls", nullptr, A::kRead, List, "ls PATH", "list a folder of the device (\"\\My Documents\")", nullptr,
         NoProgram},
        {"run", nullptr, A::kWrite, Run, "run PROGRAM [ARGS]",
         "boot and run a program, e.g. run Lobcast.exe '-f:\\a.txt' (its arguments are its own)", nullptr,
         ProgramOfRun},
        {"demo", nullptr, A::kWrite, Demo, "demo", "a guided tour of what the device can do", nullptr, NoProgram},
        {"pim", nullptr, A::kWrite, Pim, "pim ADDIN [contact|calendar|tasks] [OID...]",
         "call a command add-in with the selected items", nullptr, NoProgram},
        {"applet", nullptr, A::kWrite, Applet, "applet LIBRARY [INDEX]",
         "list a control-panel library's applets, open one", nullptr, NoProgram},
        {"install", nullptr, A::kWrite, Install, "install SETUP [APPLICATION [FOLDER]]",
         "install an application with its setup library", nullptr, NoProgram},
        {"uninstall", nullptr, A::kWrite, Uninstall, "uninstall SETUP [APPLICATION]",
         "remove an installed application with its setup library", nullptr, NoProgram},
        {"air", nullptr, A::kWrite, Air, "air COMMAND", "this handheld on the air between handhelds", kAirUsage,
         NoProgram},
        {"contacts", nullptr, A::kWrite, Contacts, kContactsUsage,
         "the device's contacts; receive: the inbox server receives once (exit 0: an object, 3: nothing, 4: "
         "cancelled or the wait ran out)",
         nullptr, NoProgram},
        {"radio", nullptr, A::kNone, Radio, "radio --tty PATH [OPTIONS]",
         "run the radio model (a BCSP HCI controller) on a tty", kRadioOptions, NoProgram},
        {"screen", nullptr, A::kWrite, Screen, kScreenUsage, "the device's screen and touch panel in a web browser",
         nullptr, NoProgram},
        {"shot", nullptr, A::kWrite, Shot, kShotUsage, "a picture of the screen (with PROGRAM's first window)", nullptr,
         ProgramOfShot},
    };
    return commands;
}

std::string ToolUsage() {
    constexpr size_t kColumn = 21;  // where the words about a command start
    std::string text = "usage: handheld [--root DIR] COMMAND\n";
    for (const Command& c : Commands()) {
        std::string usage = c.usage;
        text += "  " + usage;
        // "boot" has 4 characters and gets 17 spaces, so its words start 23 characters in,
        // counting the indent of two. A usage of 21 characters or more leaves no room, so its
        // words go on a new line behind 23 spaces.
        text +=
            usage.size() < kColumn ? std::string(kColumn - usage.size(), ' ') : "\n" + std::string(kColumn + 2, ' ');
        text += std::string(c.about) + "\n";
    }
    text += "  help                 this text\n";
    return text + kRootNotes;
}

std::string CommandHelp(const Command& command) {
    std::string text = "usage: handheld [--root DIR] " + std::string(command.usage) + "\n  " + command.about + "\n";
    if (command.details != nullptr) text += command.details;
    return text;
}

bool IsHelpOption(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Looks from the first word after the command's name to the program's place, or to the end when
// there is no program. With "run -h" place 1 holds the -h and help is asked for; with "run
// Lobcast.exe -h" the search stops at place 1 and the -h is left to the program.
bool AsksForHelp(const Command& command, const std::vector<std::string>& args) {
    size_t first = command.sub == nullptr ? 1 : 2;
    size_t program = command.program_at(args);
    size_t last = program != 0 && program < args.size() ? program : args.size() - 1;
    // The second test also covers an empty args, where size() - 1 wraps round to a huge last.
    for (size_t i = first; i <= last && i < args.size(); ++i)
        if (IsHelpOption(args[i])) return true;
    return false;
}

// args must hold at least one word. code is written only when the answer is null.
const Command* FindCommand(const std::vector<std::string>& args, int* code) {
    const std::string& name = args[0];
    bool known = false;
    for (const Command& c : Commands()) {
        if (name != c.name) continue;
        known = true;
        if (c.sub == nullptr || (args.size() >= 2 && args[1] == c.sub)) return &c;
    }
    if (!known) {
        std::fprintf(stderr, "handheld: unknown command '%s'\n%s", name.c_str(), ToolUsage().c_str());
        *code = kMisuse;
        return nullptr;
    }
    // Only a name whose rows all have a sub gets here, e.g. "reg" alone or "reg copy"; the usage
    // then shows both forms joined by " | ".
    std::string forms = FormsOf(name);
    if (args.size() < 2) {
        *code = Misuse(name + " needs a command", forms.c_str());
    } else if (IsHelpWord(args[1])) {
        std::printf("usage: handheld [--root DIR] %s\n", forms.c_str());
        *code = 0;
    } else {
        *code = Misuse("unknown " + name + " command '" + args[1] + "'", forms.c_str());
    }
    return nullptr;
}

}  // namespace handheld
