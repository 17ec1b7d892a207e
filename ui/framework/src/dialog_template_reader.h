// Reads the items of a dialog template (the platform's DLGTEMPLATE layout)
// from a resource's bytes, every read bounded by the resource's size.
#pragma once

#include <windows.h>

#include <cstddef>

namespace nrvn {

// A name or number field of a template: an ordinal (0xFFFF and a number) or
// a string, which is only stepped over.
struct TemplateField {
    bool is_ordinal = false;
    WORD ordinal = 0;
};

struct TemplateItem {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    WORD id = 0;
    TemplateField window_class;
    TemplateField title;
};

// Calls `visit(item, context)` for each item in order. False when the
// template is cut short or uses the extended layout (nothing is visited then
// past the fault; items before it were).
using TemplateItemVisitor = void (*)(const TemplateItem& item, void* context);
bool ReadDialogTemplateItems(const BYTE* bytes, size_t size, TemplateItemVisitor visit, void* context);

// The item count of the template's header, or -1 when it cannot be read.
int DialogTemplateItemCount(const BYTE* bytes, size_t size);

}  // namespace nrvn
