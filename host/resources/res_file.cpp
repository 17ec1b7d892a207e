/*
 * Turns a `.res` image into a list of entries and answers lookups on it. Parse walks the image
 * entry by entry, checks each size before reading what it covers, and gives up on the whole image
 * at the first error. Find then scans the list in file order, using KeyMatches for type and name
 * and choosing among languages itself. The entry pointers it returns point into the set's own
 * vector, so they last only as long as the set.
 */
#include "resources/res_file.h"

#include <cstring>

namespace host::resources {
namespace {

// Fixed fields after the type and name: DataVersion, MemoryFlags,
// LanguageId, Version, Characteristics.
constexpr size_t kTrailerSize = 16;
constexpr size_t kSizesSize = 8;  // DataSize, HeaderSize

size_t AlignUp4(size_t n) { return (n + 3) & ~size_t{3}; }

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) { return Word(p) | (static_cast<uint32_t>(Word(p + 2)) << 16); }

// Reads a type or name at `*at` within [.., end): 0xFFFF then an id, or a
// NUL-terminated 16-bit string. Advances `*at`.
bool ReadKey(const uint8_t* base, size_t* at, size_t end, ResourceKey* key) {
    if (*at + 2 > end) return false;
    // The marker stands where a string's first character would be, so one word tells the two forms
    // apart. A string whose first word is 0 is a valid, empty name.
    if (Word(base + *at) == 0xFFFF) {
        if (*at + 4 > end) return false;
        key->is_id = true;
        key->id = Word(base + *at + 2);
        *at += 4;
        return true;
    }
    key->is_id = false;
    for (;;) {
        if (*at + 2 > end) return false;
        char16_t c = Word(base + *at);
        *at += 2;
        if (c == 0) return true;
        key->name.push_back(c);
    }
}

// Matches an entry with type 0, name 0 and no data, which carries no resource. Parse drops it so
// that it never shows up in entries().
bool IsPlaceholder(const ResourceEntry& e) {
    return e.type.is_id && e.type.id == 0 && e.name.is_id && e.name.id == 0 && e.data.empty();
}

// "#123" names resource 123, as an integer resource would.
bool NumericName(LPCWSTR s, WORD* id) {
    if (s[0] != u'#' || s[1] == 0) return false;
    uint32_t value = 0;
    for (LPCWSTR p = s + 1; *p; ++p) {
        if (*p < u'0' || *p > u'9') return false;
        value = value * 10 + static_cast<uint32_t>(*p - u'0');
        // Testing after each digit keeps `value` at 655359 or less, so a long run of digits cannot
        // wrap round to a valid id. "#65535" is a number; "#65536" is compared as a plain string.
        if (value > 0xFFFF) return false;
    }
    *id = static_cast<WORD>(value);
    return true;
}

}  // namespace

bool KeyMatches(const ResourceKey& key, LPCWSTR wanted) {
    // This test must come first: an integer resource is a small number in a pointer's place and
    // must not be read as text.
    if (IS_INTRESOURCE(wanted)) return key.is_id && key.id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wanted));
    WORD id = 0;
    // Text in number form matches ids only, so a stored string name "#12" is not found by asking
    // for "#12".
    if (NumericName(wanted, &id)) return key.is_id && key.id == id;
    return !key.is_id && _wcsicmp(key.name.c_str(), wanted) == 0;
}

std::shared_ptr<const ResourceSet> ResourceSet::Parse(const uint8_t* bytes, size_t size, std::string* error) {
    auto set = std::make_shared<ResourceSet>();
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::shared_ptr<const ResourceSet>();
    };
    size_t at = 0;
    while (at < size) {
        if (size - at < kSizesSize) {
            // Only padding may trail the last entry.
            for (size_t i = at; i < size; ++i)
                if (bytes[i] != 0) return fail("bytes after the last entry");
            break;
        }
        uint32_t data_size = Dword(bytes + at);
        uint32_t header_size = Dword(bytes + at + 4);
        // The least is 8 + 4 + 4 + 16 = 32 bytes: the sizes, two numeric keys and the trailer.
        if (header_size < kSizesSize + 4 + 4 + kTrailerSize) return fail("header too short");
        if (header_size > size - at) return fail("header runs past the end");
        size_t header_end = at + header_size;
        // Comparing with what remains, instead of adding to an offset, keeps a huge size from
        // overflowing.
        if (data_size > size - header_end) return fail("data runs past the end");
        ResourceEntry entry;
        size_t field = at + kSizesSize;
        if (!ReadKey(bytes, &field, header_end, &entry.type)) return fail("type runs past its header");
        if (!ReadKey(bytes, &field, header_end, &entry.name)) return fail("name runs past its header");
        // Alignment counts from the entry's start. A type "AB" (6 bytes) and a numeric name (4)
        // end at 8 + 10 = 18, so the trailer starts at 20.
        field = at + AlignUp4(field - at);
        if (field + kTrailerSize > header_end) return fail("header too short for its fields");
        entry.memory_flags = Word(bytes + field + 4);
        entry.language = Word(bytes + field + 6);
        entry.version = Dword(bytes + field + 8);
        entry.characteristics = Dword(bytes + field + 12);
        entry.data.assign(bytes + header_end, bytes + header_end + data_size);
        if (!IsPlaceholder(entry)) set->entries_.push_back(std::move(entry));
        size_t next = header_end + data_size;
        // The padding is worked out from the old `at`. A 32-byte header with 5 bytes of data spans
        // 37, so the next entry starts 40 bytes on.
        at = next + (AlignUp4(next - at) - (next - at));
        if (at > size) at = size;  // padding of the last entry may be missing
    }
    return set;
}

Lookup ResourceSet::Find(LPCWSTR type, LPCWSTR name, WORD language) const {
    if (type == nullptr || name == nullptr) return {nullptr, ERROR_INVALID_PARAMETER};
    bool type_seen = false;
    const ResourceEntry* first = nullptr;
    const ResourceEntry* same_primary = nullptr;
    for (const auto& e : entries_) {
        if (!KeyMatches(e.type, type)) continue;
        type_seen = true;
        if (!KeyMatches(e.name, name)) continue;
        if (language == 0) {
            if (e.language == 0) return {&e, ERROR_SUCCESS};
            if (!first) first = &e;
            continue;
        }
        if (e.language == language) return {&e, ERROR_SUCCESS};
        if (!first) first = &e;
        // Only a fallback, since an exact match may still follow. Asked for 0x0409, an entry in
        // 0x0809 qualifies because both have primary language 0x09.
        if (!same_primary && PRIMARYLANGID(e.language) == PRIMARYLANGID(language)) same_primary = &e;
    }
    if (!type_seen) return {nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND};
    if (!first) return {nullptr, ERROR_RESOURCE_NAME_NOT_FOUND};
    if (language == 0) return {first, ERROR_SUCCESS};
    if (same_primary) return {same_primary, ERROR_SUCCESS};
    return {nullptr, ERROR_RESOURCE_LANG_NOT_FOUND};
}

bool ResourceSet::Owns(const void* entry) const {
    if (entries_.empty()) return false;
    auto p = reinterpret_cast<uintptr_t>(entry);
    auto begin = reinterpret_cast<uintptr_t>(entries_.data());
    auto end = reinterpret_cast<uintptr_t>(entries_.data() + entries_.size());
    // The remainder test refuses addresses that fall inside an entry instead of at its start.
    return p >= begin && p < end && (p - begin) % sizeof(ResourceEntry) == 0;
}

}  // namespace host::resources
