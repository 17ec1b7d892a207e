// A .res image from anywhere: read it, then look up and read every entry
// as the resource calls would, with the records inside icon groups and
// menu bars.
#include <cstddef>
#include <cstdint>

#include "resources/res_file.h"
#include "resources/resource_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto set = host::resources::ResourceSet::Parse(data, size, nullptr);
    if (!set) return 0;
    for (const auto& e : set->entries()) {
        // Id 0 cannot be asked for: MAKEINTRESOURCE(0) is a null name.
        if ((e.type.is_id && e.type.id == 0) || (e.name.is_id && e.name.id == 0)) continue;
        LPCWSTR type = e.type.is_id ? MAKEINTRESOURCEW(e.type.id) : e.type.name.c_str();
        LPCWSTR name = e.name.is_id ? MAKEINTRESOURCEW(e.name.id) : e.name.name.c_str();
        auto found = set->Find(type, name, e.language);
        // A string name "#12" reads as the number 12, which may be absent.
        bool numeric_text = (!e.type.is_id && e.type.name[0] == u'#') || (!e.name.is_id && e.name.name[0] == u'#');
        if (found.entry == nullptr && !numeric_text) __builtin_trap();
        if (found.entry == nullptr) continue;
        if (!set->Owns(found.entry)) __builtin_trap();
        // Records inside resources that the host reads.
        const uint8_t* bytes = found.entry->data.data();
        size_t length = found.entry->data.size();
        if (e.type.is_id && e.type.id == 14) host::resources::ReadIconGroup(bytes, length);
        if (e.type.is_id && e.type.id == 10) host::resources::ReadMenuBar(bytes, length);
        volatile uint8_t sum = 0;
        for (uint8_t b : found.entry->data) sum = static_cast<uint8_t>(sum + b);
    }
    return 0;
}
