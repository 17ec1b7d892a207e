// Dialog templates built in code for tests, written in the platform's layout
// (DLGTEMPLATE or DLGTEMPLATEEX) by the dialog manager's own writer.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace host::dialogs {
class DialogTemplateWriter;
}

namespace host_testing {

// The ordinals by which templates name the standard control classes.
inline constexpr WORD kButtonClass = 0x0080;
inline constexpr WORD kEditClass = 0x0081;
inline constexpr WORD kStaticClass = 0x0082;
inline constexpr WORD kListBoxClass = 0x0083;
inline constexpr WORD kScrollBarClass = 0x0084;
inline constexpr WORD kComboBoxClass = 0x0085;

// A name that is either a string or an ordinal (nonzero: the name is this ordinal).
struct TemplateName {
    std::u16string name;
    WORD ordinal = 0;
};

// One control of a template: styles, a help id (extended layout only), a
// rectangle in dialog units, its id, class, title and creation data.
struct DialogTemplateItem {
    DWORD style = 0;
    DWORD ex_style = 0;
    DWORD help_id = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    DWORD id = 0;
    TemplateName class_name;
    TemplateName title;
    std::vector<BYTE> creation_data;
};

class DialogTemplateWriter {
public:
    using Item = DialogTemplateItem;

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
