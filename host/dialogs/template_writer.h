// Writes dialog templates in the platform's layout (DLGTEMPLATE or
// DLGTEMPLATEEX) for dialogs built in code, such as message boxes, and for
// tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/dialog_template.h"

namespace host::dialogs {

class DialogTemplateWriter {
public:
    using Item = DialogItemTemplate;

    DialogTemplateWriter(DWORD style, DWORD ex_style, short x, short y, short cx, short cy, std::u16string title);
    void SetClass(std::u16string class_name) { class_name_ = std::move(class_name); }
    // Sets DS_SETFONT with this font.
    void SetFont(WORD point_size, std::u16string face, WORD weight = 400, bool italic = false);
    void SetHelpId(DWORD help_id) { help_id_ = help_id; }
    void Add(Item item) { items_.push_back(std::move(item)); }
    // A control of a standard class (by ordinal) or of any class (by name).
    void Add(WORD class_ordinal, std::u16string title, DWORD id, DWORD style, short x, short y, short cx, short cy);
    void Add(std::u16string class_name, std::u16string title, DWORD id, DWORD style, short x, short y, short cx,
             short cy);

    // The template's bytes; `extended` writes DLGTEMPLATEEX.
    std::vector<BYTE> Write(bool extended = false) const;

private:
    DWORD style_;
    DWORD ex_style_;
    short x_, y_, cx_, cy_;
    std::u16string title_;
    std::u16string class_name_;
    bool has_font_ = false;
    WORD point_size_ = 0;
    WORD weight_ = 0;
    bool italic_ = false;
    std::u16string face_;
    DWORD help_id_ = 0;
    std::vector<Item> items_;
};

}  // namespace host::dialogs
