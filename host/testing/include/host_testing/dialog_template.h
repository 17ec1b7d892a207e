// Dialog templates built in code for tests, written in the platform's layout
// (DLGTEMPLATE or DLGTEMPLATEEX) by the dialog manager's own writer.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_items.h"

namespace host::dialogs {
class DialogTemplateWriter;
}

namespace host_testing {

// The class ordinals and a template's items are the dialog manager's own
// (dialog_items.h).
using host::dialogs::DialogItemTemplate;
using host::dialogs::kButtonClass;
using host::dialogs::kComboBoxClass;
using host::dialogs::kEditClass;
using host::dialogs::kListBoxClass;
using host::dialogs::kScrollBarClass;
using host::dialogs::kStaticClass;
using host::dialogs::NameOrOrdinal;

class DialogTemplateWriter {
public:
    using Item = DialogItemTemplate;

    DialogTemplateWriter(DWORD style, DWORD ex_style, short x, short y, short cx, short cy, std::u16string title);
    DialogTemplateWriter(const DialogTemplateWriter& other);
    DialogTemplateWriter& operator=(const DialogTemplateWriter& other);
    DialogTemplateWriter(DialogTemplateWriter&&) noexcept;
    DialogTemplateWriter& operator=(DialogTemplateWriter&&) noexcept;
    ~DialogTemplateWriter();

    void SetClass(std::u16string class_name);
    // Sets DS_SETFONT with this font.
    void SetFont(WORD point_size, std::u16string face, WORD weight = 400, bool italic = false);
    void SetHelpId(DWORD help_id);
    void Add(const Item& item);
    // A control of a standard class (by ordinal) or of any class (by name).
    void Add(WORD class_ordinal, std::u16string title, DWORD id, DWORD style, short x, short y, short cx, short cy);
    void Add(std::u16string class_name, std::u16string title, DWORD id, DWORD style, short x, short y, short cx,
             short cy);

    // The template's bytes; `extended` writes DLGTEMPLATEEX.
    std::vector<BYTE> Write(bool extended = false) const;

private:
    std::unique_ptr<host::dialogs::DialogTemplateWriter> writer_;
};

}  // namespace host_testing
