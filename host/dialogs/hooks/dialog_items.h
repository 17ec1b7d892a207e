// The items of a dialog template as the dialog manager reads and writes
// them, and the ordinals by which templates name the standard control
// classes: shared by the dialog manager (dialog_template.h,
// template_writer.h) and the test hooks (host_testing/dialog_template.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host::dialogs {

// The ordinals by which templates name the standard control classes.
inline constexpr WORD kButtonClass = 0x0080;
inline constexpr WORD kEditClass = 0x0081;
inline constexpr WORD kStaticClass = 0x0082;
inline constexpr WORD kListBoxClass = 0x0083;
inline constexpr WORD kScrollBarClass = 0x0084;
inline constexpr WORD kComboBoxClass = 0x0085;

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

// One control of a template: its frame, id, class, title and creation data.
struct DialogItemTemplate : TemplateFrame {
    DWORD id = 0;
    NameOrOrdinal class_name;
    NameOrOrdinal title;
    std::vector<BYTE> creation_data;
};

}  // namespace host::dialogs
