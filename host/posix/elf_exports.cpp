// Symbol look-ups in the dynamic section of an object the system loader has mapped.
#include "posix/elf_exports.h"

#include <elf.h>

#include <cstdint>
#include <cstring>

namespace host::posix {
namespace {

// The parts of a loaded object's dynamic section a look-up needs.
struct DynamicTables {
    // What is added to a symbol's value to get its address in memory.
    ElfW(Addr) base = 0;
    const ElfW(Sym) * symbols = nullptr;
    const char* strings = nullptr;
    const uint32_t* gnu_hash = nullptr;
    const uint32_t* sysv_hash = nullptr;
};

// The loader relocates most dynamic entries in place; where it does not
// (read-only dynamic sections), the entry is still relative to the base.
ElfW(Addr) Absolute(ElfW(Addr) base, ElfW(Addr) value) { return value < base ? base + value : value; }

bool ReadTables(const link_map* map, DynamicTables* out) {
    out->base = map->l_addr;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        // With base 0x7f0000000000, a value of 0x3c8 is below the base and becomes 0x7f00000003c8,
        // while 0x7f00000003c8 stays as it is. The result is meaningless for tags that hold no
        // address, but the switch uses it only for those that do.
        ElfW(Addr) at = Absolute(map->l_addr, d->d_un.d_ptr);
        switch (d->d_tag) {
            case DT_SYMTAB:
                out->symbols = reinterpret_cast<const ElfW(Sym)*>(at);
                break;
            case DT_STRTAB:
                out->strings = reinterpret_cast<const char*>(at);
                break;
            case DT_GNU_HASH:
                out->gnu_hash = reinterpret_cast<const uint32_t*>(at);
                break;
            case DT_HASH:
                out->sysv_hash = reinterpret_cast<const uint32_t*>(at);
                break;
            default:
                break;
        }
    }
    // One hash table of either kind is enough, but without symbols and strings no look-up can
    // work.
    return out->symbols != nullptr && out->strings != nullptr && (out->gnu_hash || out->sysv_hash);
}

// A symbol the object defines and others may use.
void* Defined(const DynamicTables& t, const ElfW(Sym) & s, const char* name) {
    // An undefined entry is one the object imports; accepting it would report a name that another
    // object defines.
    if (s.st_shndx == SHN_UNDEF || s.st_value == 0) return nullptr;
    // st_info holds the binding in its upper four bits and the type in the lower four: 0x12 is
    // binding 1 (global) and type 2 (function).
    unsigned bind = ELF64_ST_BIND(s.st_info);
    if (bind != STB_GLOBAL && bind != STB_WEAK) return nullptr;
    unsigned type = ELF64_ST_TYPE(s.st_info);
    if (type != STT_FUNC && type != STT_OBJECT && type != STT_NOTYPE) return nullptr;
    if (ELF64_ST_VISIBILITY(s.st_other) != STV_DEFAULT && ELF64_ST_VISIBILITY(s.st_other) != STV_PROTECTED)
        return nullptr;
    // Different names can share a hash, so only this comparison settles the match.
    if (std::strcmp(t.strings + s.st_name, name) != 0) return nullptr;
    return reinterpret_cast<void*>(t.base + s.st_value);
}

uint32_t GnuHash(const char* name) {
    uint32_t h = 5381;
    // Bytes are taken as unsigned, and the sum wraps at 32 bits, as the table's builder did. For
    // "a" the result is 5381 * 33 + 97 = 177670.
    for (auto c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) h = h * 33 + *c;
    return h;
}

// The table is four header words, then address-sized Bloom filter words, the buckets, and one
// chain entry for each symbol from first_symbol on.
void* LookUpGnu(const DynamicTables& t, const char* name) {
    const uint32_t buckets = t.gnu_hash[0];
    const uint32_t first_symbol = t.gnu_hash[1];
    const uint32_t bloom_words = t.gnu_hash[2];
    const uint32_t bloom_shift = t.gnu_hash[3];
    auto bloom = reinterpret_cast<const ElfW(Addr)*>(t.gnu_hash + 4);
    const uint32_t* bucket = reinterpret_cast<const uint32_t*>(bloom + bloom_words);
    const uint32_t* chain = bucket + buckets;
    if (buckets == 0 || bloom_words == 0) return nullptr;
    const uint32_t hash = GnuHash(name);
    constexpr unsigned kBits = sizeof(ElfW(Addr)) * 8;
    ElfW(Addr) word = bloom[(hash / kBits) % bloom_words];
    ElfW(Addr) mask = (ElfW(Addr){1} << (hash % kBits)) | (ElfW(Addr){1} << ((hash >> bloom_shift) % kBits));
    // Both bits must be set, or the name is surely absent. With 64-bit words and a shift of 6,
    // hash 177670 picks word 2776 (modulo the word count) and bits 6 and 24. Set bits prove
    // nothing, so the chain is still searched.
    if ((word & mask) != mask) return nullptr;
    uint32_t index = bucket[hash % buckets];
    // An empty bucket holds 0, which is below first_symbol; going on would index before the start
    // of the chain.
    if (index < first_symbol) return nullptr;
    for (;; ++index) {
        const uint32_t entry = chain[index - first_symbol];
        // The lowest bit of an entry marks the chain's end and is not part of the hash, so it is
        // ignored here: entry 177671 matches hash 177670 and is also the last one.
        if ((entry | 1) == (hash | 1))
            if (void* found = Defined(t, t.symbols[index], name)) return found;
        if ((entry & 1) != 0) return nullptr;  // the chain's last entry
    }
}

uint32_t SysvHash(const char* name) {
    uint32_t h = 0;
    for (auto c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
        h = (h << 4) + *c;
        // The top four bits are folded back into the lower ones and cleared, so the hash stays
        // below 2^28. Short names do not reach them: "ab" gives 0x61 * 16 + 0x62 = 0x672.
        uint32_t g = h & 0xf0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

void* LookUpSysv(const DynamicTables& t, const char* name) {
    const uint32_t buckets = t.sysv_hash[0];
    const uint32_t chains = t.sysv_hash[1];
    const uint32_t* bucket = t.sysv_hash + 2;
    const uint32_t* chain = bucket + buckets;
    if (buckets == 0) return nullptr;
    // Chain entries are indexed by symbol number and hold the next symbol to try; 0 ends the list.
    // The check against `chains` keeps the index inside the table.
    for (uint32_t i = bucket[SysvHash(name) % buckets]; i != STN_UNDEF && i < chains; i = chain[i])
        if (void* found = Defined(t, t.symbols[i], name)) return found;
    return nullptr;
}

}  // namespace

void* DefinedExport(const link_map& map, const char* name) {
    DynamicTables tables;
    if (name == nullptr || map.l_ld == nullptr || !ReadTables(&map, &tables)) return nullptr;
    // The GNU table is preferred when both exist. A miss there is final, as the other table is not
    // tried.
    return tables.gnu_hash != nullptr ? LookUpGnu(tables, name) : LookUpSysv(tables, name);
}

std::vector<std::string> NeededEntries(const link_map& map) {
    if (map.l_ld == nullptr) return {};
    const char* strings = nullptr;
    // Names are offsets into the string table, whose entry may come after the needed ones, so they
    // are collected first and resolved once the whole section has been read.
    std::vector<ElfW(Xword)> offsets;
    for (const ElfW(Dyn)* d = map.l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_STRTAB) {
            strings = reinterpret_cast<const char*>(Absolute(map.l_addr, d->d_un.d_ptr));
        } else if (d->d_tag == DT_NEEDED) {
            offsets.push_back(d->d_un.d_val);
        }
    }
    std::vector<std::string> files;
    if (strings != nullptr)
        for (auto offset : offsets) files.emplace_back(strings + offset);
    return files;
}

}  // namespace host::posix
