// The tool's commands in one table: how each uses the device root, its
// usage, and where a request for its help may stand. Every command goes
// through here before it touches a root, so help and usage never create one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "commands.h"
#include "root_access.h"

namespace handheld {

struct Command {
    const char* name;
    const char* sub;  // the second word ("reg export"), or null
    RootAccess access;
    int (*run)(const Options&);
    const char* usage;    // "reg export FILE|- [KEY]"
    const char* about;    // one line: what it does
    const char* details;  // more lines for its help (options, its own commands), or null
    // Where the name of a program the command starts stands (its arguments
    // follow and are the program's), given the command's words; 0: none.
    size_t (*program_at)(const std::vector<std::string>& args);
};

const std::vector<Command>& Commands();

// The whole tool's usage, built from the table.
std::string ToolUsage();
// One command's help: its usage, what it does and its details.
std::string CommandHelp(const Command& command);

// "-h" or "--help".
bool IsHelpOption(const std::string& arg);
// Whether the command's own words ask for its help: -h or --help anywhere
// among them, up to and including the place of a program it starts.
bool AsksForHelp(const Command& command, const std::vector<std::string>& args);

// The command `args` names; when none, says why (or prints the help asked
// for) and sets `code`.
const Command* FindCommand(const std::vector<std::string>& args, int* code);

}  // namespace handheld
