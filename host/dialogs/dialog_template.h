// Dialog templates (DLGTEMPLATE and DLGTEMPLATEEX) read from their bytes,
// which come from resource files and programs: every length is checked
// against the bytes given.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/result.h"
#include "dialogs/hooks/dialog_items.h"
#include "window/dialog_hooks.h"

namespace host::dialogs {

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
