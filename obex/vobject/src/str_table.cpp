// The interned string table: every node name is one shared, use-counted
// copy. Lookups ignore case; the bucket depends on the exact units.
#include <cstdint>
#include <cstdlib>

#include "vobject_node.h"

namespace vobject {
namespace {

struct StrTblEntry {
    StrTblEntry* next;
    WCHAR* str;     // owned copy
    UINT count;     // uses
    size_t length;  // units of str: names that differ in length never match
    UINT slots[2];  // pointer-cache slots that may name this entry (kNoSlot: none)
};

// Entries found by the address of a string that cannot change while they
// live: an entry's own copy (every node name) or a constant name of the
// library's tables. A node's name is looked up again when it is freed, and
// the parser interns the table's spellings line after line; this spares
// both the hash over the units and the walk along the bucket.
constexpr UINT kCacheSlots = 1024;
constexpr UINT kNoSlot = kCacheSlots;
struct CacheSlot {
    const WCHAR* key;
    StrTblEntry* entry;
};
CacheSlot g_cache[kCacheSlots];

UINT SlotOf(const WCHAR* key) {
    const auto bits = reinterpret_cast<uintptr_t>(key);
    return static_cast<UINT>((bits >> 3) ^ (bits >> 13)) % kCacheSlots;
}

StrTblEntry* Cached(const WCHAR* key) {
    const CacheSlot& slot = g_cache[SlotOf(key)];
    return slot.key == key ? slot.entry : nullptr;
}

void Uncache(StrTblEntry* e, UINT slot) {
    if (slot != kNoSlot && g_cache[slot].entry == e) g_cache[slot] = {};
}

// Every slot that names an entry is one of its two recorded slots, so
// freeing the entry can clear them all.
void Cache(const WCHAR* key, StrTblEntry* e) {
    const UINT slot = SlotOf(key);
    if (e->slots[0] == slot || e->slots[1] == slot) {
        g_cache[slot] = {key, e};
        return;
    }
    Uncache(e, e->slots[1]);
    e->slots[1] = e->slots[0];
    e->slots[0] = slot;
    g_cache[slot] = {key, e};
}

void Forget(StrTblEntry* e) {
    Uncache(e, e->slots[0]);
    Uncache(e, e->slots[1]);
}

// A string's bucket and length, from one pass.
struct Key {
    UINT bucket;
    size_t length;
};

Key KeyOf(const WCHAR* s) {
    UINT sum = 0;
    size_t n = 0;
    for (; s[n]; ++n) sum += static_cast<UINT>(s[n]) * static_cast<UINT>(n);
    return {sum % kStrTblBuckets, n};
}

StrTblEntry* g_buckets[kStrTblBuckets];

StrTblEntry* FindEntry(const WCHAR* s, const Key& key, StrTblEntry*** link_out) {
    StrTblEntry** link = &g_buckets[key.bucket];
    for (; *link; link = &(*link)->next) {
        // A node's name is the entry's own copy.
        if ((*link)->str == s || ((*link)->length == key.length && SameName((*link)->str, s))) {
            if (link_out) *link_out = link;
            return *link;
        }
    }
    return nullptr;
}

}  // namespace

UINT StrTblBucket(const WCHAR* s) { return KeyOf(s).bucket; }

UINT StrTblUseCount(const WCHAR* s) {
    StrTblEntry* e = s ? FindEntry(s, KeyOf(s), nullptr) : nullptr;
    return e ? e->count : 0;
}

size_t StrTblEntryCount() {
    size_t n = 0;
    for (StrTblEntry* e : g_buckets)
        for (; e; e = e->next) ++n;
    return n;
}

}  // namespace vobject

using namespace vobject;

VOBJECT_API WCHAR* dupStr(const WCHAR* s, UINT count) {
    if (!s) return nullptr;
    size_t n = count ? count : wcslen(s);
    WCHAR* copy = static_cast<WCHAR*>(malloc((n + 1) * sizeof(WCHAR)));
    if (!copy) return nullptr;
    if (n) memcpy(copy, s, n * sizeof(WCHAR));
    copy[n] = 0;
    return copy;
}

VOBJECT_API WCHAR* dupStrAscii(const char* s, UINT count) {
    if (!s) return nullptr;
    size_t n = count ? count : strlen(s);
    WCHAR* copy = static_cast<WCHAR*>(malloc((n + 1) * sizeof(WCHAR)));
    if (!copy) return nullptr;
    // Code page 1252 is one byte, one unit.
    if (n) MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(n), copy, static_cast<int>(n));
    copy[n] = 0;
    return copy;
}

VOBJECT_API void deleteStr(const WCHAR* s) { free(const_cast<WCHAR*>(s)); }

namespace {

StrTblEntry* Intern(const WCHAR* s) {
    const Key key = KeyOf(s);
    if (StrTblEntry* e = FindEntry(s, key, nullptr)) {
        ++e->count;
        return e;
    }
    auto* e = static_cast<StrTblEntry*>(malloc(sizeof(StrTblEntry)));
    WCHAR* copy = dupStr(s, static_cast<UINT>(key.length));
    if (!e || !copy) {
        free(e);
        deleteStr(copy);
        return nullptr;
    }
    StrTblEntry*& head = g_buckets[key.bucket];
    *e = {head, copy, 1, key.length, {kNoSlot, kNoSlot}};
    head = e;
    Cache(copy, e);
    return e;
}

void Release(StrTblEntry* e, StrTblEntry** link) {
    Forget(e);
    *link = e->next;
    deleteStr(e->str);
    free(e);
}

}  // namespace

namespace vobject {

const WCHAR* LookupConstStr(const WCHAR* s) {
    if (!s) return nullptr;
    if (StrTblEntry* e = Cached(s)) {
        ++e->count;
        return e->str;
    }
    StrTblEntry* e = Intern(s);
    if (!e) return nullptr;
    Cache(s, e);
    return e->str;
}

const WCHAR* InternedSpelling(const WCHAR* s) {
    if (!s) return nullptr;
    if (const StrTblEntry* e = Cached(s)) return e->str;
    const StrTblEntry* e = FindEntry(s, KeyOf(s), nullptr);
    return e ? e->str : s;
}

}  // namespace vobject

VOBJECT_API const WCHAR* lookupStr(const WCHAR* s) {
    if (!s) return nullptr;
    StrTblEntry* e = Cached(s);
    if (e)
        ++e->count;
    else
        e = Intern(s);
    return e ? e->str : nullptr;
}

VOBJECT_API void unUseStr(const WCHAR* s) {
    if (!s) return;
    StrTblEntry* e = Cached(s);
    if (e && e->count > 1) {
        --e->count;
        return;
    }
    StrTblEntry** link = nullptr;
    e = FindEntry(s, KeyOf(s), &link);
    if (e && --e->count == 0) Release(e, link);
}

VOBJECT_API void cleanStrTbl(void) {
    for (StrTblEntry*& head : g_buckets)
        while (StrTblEntry* e = head) Release(e, &head);
}
