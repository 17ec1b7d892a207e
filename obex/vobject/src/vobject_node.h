// The node record behind the opaque VObject of vobject.h, and the property
// name table shared by the model, the writer and the parser.
#pragma once

#include "vobject.h"

struct VObject {
    VObject* next;      // next object of a list, or next property in the owner's ring
    const WCHAR* name;  // a string-table string; the node holds one use of it
    VObject* prop;      // the property added last; prop->next is the first
    WORD valType;       // VOBJ_*
    union {
        const WCHAR* str;
        UINT integer;
        ULONG lng;
        void* any;
        VObject* vobj;
    } val;
};

namespace vobject {

// A null-terminated list of field names of a structured property (N, ADR, ...).
using PropFieldList = const WCHAR* const*;

constexpr UINT kPropObject = 1;  // written between BEGIN: and END:
constexpr UINT kPropHidden = 2;  // never written as a parameter

struct PropNameRow {
    const WCHAR* name;
    const WCHAR* alias;
    PropFieldList fields;
    UINT flags;
};

// The field list of the name lookupProp looked up last (null when none).
extern PropFieldList lastPropFields;

// The spelling lookupProp_ would give the name, without taking a use.
const WCHAR* CanonicalSpelling(const WCHAR* name);

// The first table row whose name matches ignoring case, or null.
const PropNameRow* FindPropRow(const WCHAR* name);

// True when the two names are equal ignoring case (null never matches).
bool SameName(const WCHAR* a, const WCHAR* b);

// Number of rows of the property name table (without the terminator), and
// one row by its place.
size_t PropNameRowCount();
const PropNameRow* PropNameRowAt(size_t index);

// lookupStr for a name that never changes while the program runs (a
// constant of the library's tables): the table finds it again by its address.
const WCHAR* LookupConstStr(const WCHAR* name);
// The spelling lookupStr would give s, without taking a use: the table's
// entry for it, or s itself when there is none.
const WCHAR* InternedSpelling(const WCHAR* s);
// newVObject and addProp for such a name.
VObject* NewConstVObject(const WCHAR* name);
VObject* AddConstProp(VObject* object, const WCHAR* name);

// Buckets of the string table; exposed so tests can check the chains.
constexpr UINT kStrTblBuckets = 255;
UINT StrTblBucket(const WCHAR* s);
// Use count of the table's entry for s, 0 when there is none.
UINT StrTblUseCount(const WCHAR* s);
// Entries in the whole table.
size_t StrTblEntryCount();

}  // namespace vobject
