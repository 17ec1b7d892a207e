// The page's Start list: what the device holds, grouped as its Start menu
// groups it, each entry started with a tap. The list is the device's; the
// page only names an entry by its place in it.
#pragma once

#include <string>
#include <vector>

namespace handheld::screen {

struct StartEntry {
    std::string group;  // "Programs", "Settings", "Contacts"
    std::string label;  // what the person reads (UTF-8)
};

class StartList {
public:
    virtual ~StartList() = default;
    virtual std::vector<StartEntry> Entries() = 0;
    // Starts the entry at `index` of Entries() and returns at once; false
    // when there is no such entry.
    virtual bool Start(size_t index) = 0;
};

// [{"group":"...","label":"..."},...]: text escaped as JSON strings
// (quotes, backslashes and control characters).
std::string StartEntriesJson(const std::vector<StartEntry>& entries);

}  // namespace handheld::screen
