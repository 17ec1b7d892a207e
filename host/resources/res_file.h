// The resources of one module, read from a standard `.res` file (what a
// resource compiler writes): a sequence of entries, each a header naming
// its type, name and language, followed by its data.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::resources {

// A resource type or name: a 16-bit id, or a string (kept as written and
// compared without regard to case).
struct ResourceKey {
    bool is_id = true;
    WORD id = 0;
    std::u16string name;
};

struct ResourceEntry {
    ResourceKey type;
    ResourceKey name;
    WORD language = 0;
    WORD memory_flags = 0;
    DWORD version = 0;
    DWORD characteristics = 0;
    std::vector<uint8_t> data;  // its own allocation, so templates are aligned
};

// Outcome of a lookup: the entry, or the platform error that explains why
// there is none.
struct Lookup {
    const ResourceEntry* entry = nullptr;
    DWORD error = ERROR_SUCCESS;
};

class ResourceSet {
public:
    // Reads a whole `.res` image. Null (and `*error` says why) when it is
    // malformed: a size running past the end, a header too short for its
    // fields, a name without its terminator.
    static std::shared_ptr<const ResourceSet> Parse(const uint8_t* bytes, size_t size, std::string* error);

    // `type` and `name` as the platform passes them: an integer resource
    // (MAKEINTRESOURCE), "#123", or a string. `language` 0 takes the
    // language-neutral entry when there is one, else the first; any other
    // value takes that language, else one of the same primary language.
    // Errors: ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND,
    // ERROR_RESOURCE_LANG_NOT_FOUND.
    Lookup Find(LPCWSTR type, LPCWSTR name, WORD language) const;

    // Whether `entry` is one of this set's entries (a handle check).
    bool Owns(const void* entry) const;

    const std::vector<ResourceEntry>& entries() const { return entries_; }

private:
    std::vector<ResourceEntry> entries_;
};

// Whether `key` names what the platform argument `wanted` names.
bool KeyMatches(const ResourceKey& key, LPCWSTR wanted);

}  // namespace host::resources
