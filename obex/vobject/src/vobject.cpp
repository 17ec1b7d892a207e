// The vObject tree: nodes, values, property rings, groups, lists and
// iterators.
#include <cstdlib>

#include "vobject_node.h"

using namespace vobject;

namespace {

// Frees the value a node owns and leaves it without one.
void ReleaseValue(VObject* node) {
    switch (node->valType) {
        case VOBJ_STRINGZ:
            deleteStr(node->val.str);
            break;
        case VOBJ_ANY:
            free(node->val.any);
            break;
        case VOBJ_VOBJECT:
            cleanVObject(node->val.vobj);
            break;
        default:
            break;
    }
    node->valType = VOBJ_NO_VALUE;
    node->val.any = nullptr;
}

// A setter replaces the value; the old one is freed unless it is the same.
bool Replacing(VObject* node, const void* value) {
    if (!node) return false;
    if (node->val.any != value) ReleaseValue(node);
    return true;
}

// Freed nodes are kept for the next ones: a parse makes and frees nodes by
// the thousand, and the allocator's own caches hold only a few. The list is
// bounded, so memory stays flat; nodes are still single malloc blocks, so
// any of them may be freed at any time. Sanitizer builds skip the list so
// that a node used after its free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSpareNodes = 0;
#else
constexpr size_t kSpareNodes = 32768;  // 1.25 MB at most, the nodes of some 1,500 cards
#endif

struct SpareNodes {
    VObject* first = nullptr;  // linked through next
    size_t count = 0;
    ~SpareNodes() {
        while (VObject* node = first) {
            first = node->next;
            free(node);
        }
        count = kSpareNodes;  // nodes freed later, by other statics, go back to malloc
    }
};
SpareNodes g_spare;

VObject* AllocNode(const WCHAR* interned_name) {
    VObject* node = g_spare.first;
    if (node) {
        g_spare.first = node->next;
        --g_spare.count;
    } else {
        node = static_cast<VObject*>(malloc(sizeof(VObject)));
    }
    if (node) *node = VObject{nullptr, interned_name, nullptr, VOBJ_NO_VALUE, {}};
    return node;
}

void FreeNode(VObject* node) {
    if (g_spare.count == kSpareNodes) {
        free(node);
        return;
    }
    node->next = g_spare.first;
    g_spare.first = node;
    ++g_spare.count;
}

}  // namespace

// ---- Nodes and values -----------------------------------------------------------

VOBJECT_API VObject* newVObject_(const WCHAR* interned_name) { return AllocNode(interned_name); }

VOBJECT_API VObject* newVObject(const WCHAR* name) {
    const WCHAR* interned = lookupStr(name);
    if (name && !interned) return nullptr;
    VObject* node = AllocNode(interned);
    if (!node) unUseStr(interned);
    return node;
}

VObject* vobject::NewConstVObject(const WCHAR* name) {
    const WCHAR* interned = LookupConstStr(name);
    if (name && !interned) return nullptr;
    VObject* node = AllocNode(interned);
    if (!node) unUseStr(interned);
    return node;
}

VObject* vobject::AddConstProp(VObject* object, const WCHAR* name) {
    return addVObjectProp(object, NewConstVObject(name));
}

VOBJECT_API void deleteVObject(VObject* node) {
    if (!node) return;
    unUseStr(node->name);
    FreeNode(node);
}

VOBJECT_API const WCHAR* vObjectName(VObject* node) { return node ? node->name : nullptr; }
VOBJECT_API void setVObjectName(VObject* node, const WCHAR* name) {
    if (node) node->name = name;
}
VOBJECT_API UINT vObjectValueType(VObject* node) { return node ? node->valType : VOBJ_NO_VALUE; }
VOBJECT_API const WCHAR* vObjectStringZValue(VObject* node) { return node ? node->val.str : nullptr; }
VOBJECT_API UINT vObjectIntegerValue(VObject* node) { return node ? node->val.integer : 0; }
VOBJECT_API ULONG vObjectLongValue(VObject* node) { return node ? node->val.lng : 0; }
VOBJECT_API void* vObjectAnyValue(VObject* node) { return node ? node->val.any : nullptr; }
VOBJECT_API VObject* vObjectVObjectValue(VObject* node) { return node ? node->val.vobj : nullptr; }

VOBJECT_API void setVObjectStringZValue_(VObject* node, WCHAR* value) {
    if (!Replacing(node, value)) return;
    node->val.str = value;
    node->valType = VOBJ_STRINGZ;
}

VOBJECT_API void setVObjectStringZValue(VObject* node, const WCHAR* value) {
    if (node) setVObjectStringZValue_(node, dupStr(value, 0));
}

VOBJECT_API void setVObjectIntegerValue(VObject* node, UINT value) {
    if (!Replacing(node, nullptr)) return;
    node->val.integer = value;
    node->valType = VOBJ_INTEGER;
}

VOBJECT_API void setVObjectLongValue(VObject* node, ULONG value) {
    if (!Replacing(node, nullptr)) return;
    node->val.lng = value;
    node->valType = VOBJ_LONG;
}

VOBJECT_API void setVObjectAnyValue(VObject* node, void* value) {
    if (!Replacing(node, value)) return;
    node->val.any = value;
    node->valType = VOBJ_ANY;
}

VOBJECT_API void setVObjectVObjectValue(VObject* node, VObject* value) {
    if (!Replacing(node, value)) return;
    node->val.vobj = value;
    node->valType = VOBJ_VOBJECT;
}

VOBJECT_API void setValueWithSize_(VObject* node, void* data, UINT size) {
    if (!node) {
        free(data);
        return;
    }
    setVObjectAnyValue(node, data);
    // One DATASIZE per node, so the size always describes the value held.
    VObject* datasize = isAPropertyOf(node, VCDataSizeProp);
    if (!datasize) datasize = AddConstProp(node, VCDataSizeProp);
    setVObjectLongValue(datasize, data ? size : 0);
}

VOBJECT_API void setValueWithSize(VObject* node, const void* data, UINT size) {
    void* copy = nullptr;
    if (node && data && size) {
        copy = malloc(size);
        if (copy) memcpy(copy, data, size);
    }
    setValueWithSize_(node, copy, copy ? size : 0);
}

// ---- Properties, groups and lists -----------------------------------------------

VOBJECT_API VObject* addVObjectProp(VObject* object, VObject* property) {
    if (!object || !property) return property;
    if (object->prop) {
        property->next = object->prop->next;
        object->prop->next = property;
    } else {
        property->next = property;
    }
    object->prop = property;
    return property;
}

VOBJECT_API VObject* addProp(VObject* object, const WCHAR* name) { return addVObjectProp(object, newVObject(name)); }

VOBJECT_API VObject* addProp_(VObject* object, const WCHAR* interned_name) {
    return addVObjectProp(object, newVObject_(interned_name));
}

VOBJECT_API VObject* addPropValue(VObject* object, const WCHAR* name, const WCHAR* value) {
    VObject* property = addProp(object, name);
    setVObjectStringZValue(property, value);
    return property;
}

VOBJECT_API VObject* addPropSizedValue_(VObject* object, const WCHAR* name, void* data, UINT size) {
    VObject* property = addProp(object, name);
    setValueWithSize_(property, data, size);
    return property;
}

VOBJECT_API VObject* addPropSizedValue(VObject* object, const WCHAR* name, const void* data, UINT size) {
    VObject* property = addProp(object, name);
    setValueWithSize(property, data, size);
    return property;
}

VOBJECT_API VObject* addGroup(VObject* object, const WCHAR* dotted_name) {
    if (!dotted_name) return nullptr;
    const WCHAR* dot = wcsrchr(dotted_name, u'.');
    if (!dot) return addProp_(object, lookupProp(dotted_name));

    VObject* property = addProp_(object, lookupProp(dot + 1));
    const size_t groups_length = static_cast<size_t>(dot - dotted_name);
    WCHAR* groups = dupStr(dotted_name, static_cast<UINT>(groups_length));
    if (!groups) return property;
    // Innermost group first: a.b.TEL gives TEL -> Grouping b -> Grouping a.
    // One pass from the right, so a long chain costs linear time.
    VObject* owner = property;
    size_t stop = groups_length;
    for (;;) {
        size_t start = stop;
        while (start > 0 && groups[start - 1] != u'.') --start;
        groups[stop] = 0;
        owner = AddConstProp(owner, VCGroupingProp);
        setVObjectStringZValue(owner, CanonicalSpelling(groups + start));  // a copy
        if (start == 0) break;
        stop = start - 1;
    }
    deleteStr(groups);
    return property;
}

VOBJECT_API VObject* isAPropertyOf(VObject* object, const WCHAR* name) {
    VObjectIterator it;
    initPropIterator(&it, object);
    while (moreIteration(&it)) {
        VObject* property = nextVObject(&it);
        if (SameName(property->name, name)) return property;
    }
    return nullptr;
}

VOBJECT_API void addList(VObject** list, VObject* node) {
    if (!list || !node) return;
    node->next = nullptr;
    VObject** link = list;
    while (*link) link = &(*link)->next;
    *link = node;
}

VOBJECT_API VObject* nextVObjectInList(VObject* node) { return node ? node->next : nullptr; }

VOBJECT_API void initPropIterator(VObjectIterator* it, VObject* object) {
    if (!it) return;
    it->start = object ? object->prop : nullptr;
    it->next = nullptr;
}

VOBJECT_API void initVObjectIterator(VObjectIterator* it, VObject* object) {
    if (!it) return;
    it->start = object ? object->next : nullptr;
    it->next = nullptr;
}

VOBJECT_API int moreIteration(VObjectIterator* it) {
    return it && it->start && (!it->next || it->next != it->start) ? 1 : 0;
}

VOBJECT_API VObject* nextVObject(VObjectIterator* it) {
    if (!it || !it->start || it->next == it->start) return nullptr;
    it->next = it->next ? it->next->next : it->start->next;
    return it->next;
}

// Iterative, so that a peer's deep chain of groups cannot exhaust the stack:
// nodes still to free are linked through their next fields.
VOBJECT_API void cleanVObject(VObject* node) {
    if (!node) return;
    VObject* work = node;
    node->next = nullptr;
    while (VObject* n = work) {
        work = n->next;
        if (VObject* last = n->prop) {
            VObject* first = last->next;
            last->next = work;
            work = first;
        }
        if (n->valType == VOBJ_VOBJECT && n->val.vobj) {
            n->val.vobj->next = work;
            work = n->val.vobj;
            n->valType = VOBJ_NO_VALUE;
        }
        ReleaseValue(n);
        deleteVObject(n);
    }
}

VOBJECT_API void cleanVObjects(VObject* list) {
    while (list) {
        VObject* next = list->next;
        cleanVObject(list);
        list = next;
    }
}
