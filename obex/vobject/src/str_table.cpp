// The interned string table: every node name is one shared, use-counted
// copy. Lookups ignore case; the bucket depends on the exact units.
#include <cstdlib>

#include "vobject_node.h"

namespace vobject {
namespace {

struct StrTblEntry {
    StrTblEntry* next;
    WCHAR* str;     // owned copy
    UINT count;     // uses
    size_t length;  // units of str: names that differ in length never match
};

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

VOBJECT_API const WCHAR* lookupStr(const WCHAR* s) {
    if (!s) return nullptr;
    const Key key = KeyOf(s);
    if (StrTblEntry* e = FindEntry(s, key, nullptr)) {
        ++e->count;
        return e->str;
    }
    auto* e = static_cast<StrTblEntry*>(malloc(sizeof(StrTblEntry)));
    WCHAR* copy = dupStr(s, static_cast<UINT>(key.length));
    if (!e || !copy) {
        free(e);
        deleteStr(copy);
        return nullptr;
    }
    StrTblEntry*& head = g_buckets[key.bucket];
    *e = {head, copy, 1, key.length};
    head = e;
    return copy;
}

VOBJECT_API void unUseStr(const WCHAR* s) {
    if (!s) return;
    StrTblEntry** link = nullptr;
    StrTblEntry* e = FindEntry(s, KeyOf(s), &link);
    if (!e || --e->count > 0) return;
    *link = e->next;
    deleteStr(e->str);
    free(e);
}

VOBJECT_API void cleanStrTbl(void) {
    for (StrTblEntry*& head : g_buckets) {
        while (StrTblEntry* e = head) {
            head = e->next;
            deleteStr(e->str);
            free(e);
        }
    }
}
