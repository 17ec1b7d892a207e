// Dialog templates (DLGTEMPLATE and DLGTEMPLATEEX) read from their bytes,
// which come from resource files and programs: every length is checked
// against the bytes given.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/result.h"
#include "window/dialog_hooks.h"

namespace host::dialogs {

// A name that is either a string or an ordinal (0xFFFF, then the number).
struct NameOrOrdinal {
    std::u16string name;
    WORD ordinal = 0;  // nonzero: the name is this ordinal
    bool empty() const { return ordinal == 0 && name.empty(); }
};

// What a dialog and each of its items have: styles, a help id (extended
// layout only) and a rectangle in dialog units.
struct TemplateFrame {
    DWORD style = 0;
    DWORD ex_style = 0;
    DWORD help_id = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
};

struct DialogItemTemplate : TemplateFrame {
    DWORD id = 0;
    NameOrOrdinal class_name;
    NameOrOrdinal title;
    std::vector<BYTE> creation_data;
};

struct DialogTemplate : TemplateFrame {
    bool extended = false;
    NameOrOrdinal menu;
    NameOrOrdinal class_name;
    std::u16string title;
    bool has_font = false;
    DialogFont font;
    std::vector<DialogItemTemplate> items;
};

// ERROR_INVALID_DATA when the bytes end early or a field is malformed.
Result<DialogTemplate> ParseDialogTemplate(const BYTE* data, size_t size);

}  // namespace host::dialogs
