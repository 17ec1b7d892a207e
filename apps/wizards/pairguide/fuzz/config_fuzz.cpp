// Arbitrary configuration files through the line reader, the device list,
// every page table a listed device builds and the page texts, plus the
// command line made from the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wizard_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pairguide;
    std::vector<std::u16string> lines = ReadConfigLines(data, size);
    std::vector<std::u16string> devices = DeviceNames(lines);
    devices.push_back(u"");
    for (const std::u16string& device : devices) {
        PageTable table;
        ConfigProblem problem = BuildPageTable(lines, device, &table);
        DescribeProblem(problem);
        for (int i = 0; i < table.count; ++i) {
            const PageEntry& entry = table.entries[i];
            FindPageText(lines, entry.name);
            NextTarget(table, entry.name);
            BackTarget(table, entry.name);
            ActionOf(table, entry.name);
        }
        SetFailureBack(table, u"PAGE_ANYTHING_LONGER_THAN_THE_FIELD_HOLDS_XXXXXXXX");
    }
    if (!lines.empty()) ParseCommandLine(lines.front().c_str());
    return 0;
}
