/*
 * Steps through a dialog template once, front to back, and hands each item to a visitor. One
 * Cursor holds the position; the header has to be read first, because its strings and optional
 * font vary in length and only reading them finds the first item. Each item then starts on a DWORD
 * boundary and is read in the layout's field order. The first failed read ends the walk, and the
 * caller gets false or -1.
 */
#include "dialog_template_reader.h"

#include <cstring>

namespace nrvn {
namespace {

constexpr DWORD kSetFont = 0x40;  // DS_SETFONT: the header carries a point size and face
constexpr WORD kExtendedSignature = 0xFFFF;

struct StandardClass {
    const WCHAR* name;
    WORD ordinal;
};
constexpr StandardClass kStandardClasses[] = {{u"Button", 0x80},  {u"Edit", 0x81},      {u"Static", 0x82},
                                              {u"ListBox", 0x83}, {u"ScrollBar", 0x84}, {u"ComboBox", 0x85}};

// A cursor over the resource's bytes that refuses to read past its end.
class Cursor {
public:
    Cursor(const BYTE* bytes, size_t size) : bytes_(bytes), size_(size) {}

    template <typename T>
    bool Read(T* value) {
        // offset_ never passes size_, so the difference cannot wrap below zero. With 3 bytes left
        // a DWORD is refused and offset_ stays where it was.
        if (size_ - offset_ < sizeof(T)) return false;
        // Copied byte by byte because a field may lie at an address that is not aligned for T.
        std::memcpy(value, bytes_ + offset_, sizeof(T));
        offset_ += sizeof(T);
        return true;
    }
    // A NUL-terminated string of 16-bit characters.
    bool SkipString() {
        WORD ch = 0;
        do {
            if (!Read(&ch)) return false;
        } while (ch != 0);
        return true;
    }
    // The first word decides the form: 0 is an empty field, 0xFFFF announces an ordinal in the
    // next word, and anything else is already the first character of a string.
    bool Field(TemplateField* field) {
        WORD first = 0;
        if (!Read(&first)) return false;
        *field = TemplateField{};
        if (first == 0) return true;
        if (first == 0xFFFF) {
            field->is_ordinal = true;
            return Read(&field->ordinal);
        }
        // Back over that first character, so that SkipString reads the string from its start.
        offset_ -= sizeof(WORD);
        return SkipString();
    }
    // A class field: the standard classes named by their names (as some
    // resource compilers write them) count as their ordinals.
    bool ClassField(TemplateField* field) {
        const size_t start = offset_;
        if (!Field(field)) return false;
        if (field->is_ordinal) return true;
        WCHAR name[16] = {};
        const size_t chars = (offset_ - start) / sizeof(WORD);
        // chars includes the terminator, so "Button" counts 7. Up to 16 the copy therefore ends in
        // a NUL; a longer name matches no standard class and stays a string.
        if (chars == 0 || chars > 16) return true;
        std::memcpy(name, bytes_ + start, chars * sizeof(WORD));
        for (const auto& [known, ordinal] : kStandardClasses) {
            if (_wcsicmp(name, known) == 0) *field = TemplateField{true, ordinal};
        }
        return true;
    }
    bool Skip(size_t count) {
        if (size_ - offset_ < count) return false;
        offset_ += count;
        return true;
    }
    // Measured from the start of the resource, not from the memory address: at offset 18 it skips
    // 2 bytes, and at 20 the outer % 4 turns a skip of 4 into 0.
    bool AlignToDword() { return Skip((4 - offset_ % 4) % 4); }

private:
    const BYTE* bytes_;
    size_t size_;
    size_t offset_ = 0;
};

struct Header {
    DWORD style = 0;
    WORD count = 0;
};

bool ReadHeader(Cursor& cursor, Header* header) {
    DWORD ex_style = 0;
    short box[4] = {};
    if (!cursor.Read(&header->style) || !cursor.Read(&ex_style)) return false;
    // The extended layout starts with version 1 and the 0xFFFF signature.
    if (HIWORD(header->style) == kExtendedSignature && LOWORD(header->style) == 1) return false;
    if (!cursor.Read(&header->count)) return false;
    for (short& value : box) {
        if (!cursor.Read(&value)) return false;
    }
    TemplateField menu, window_class, title;
    if (!cursor.Field(&menu) || !cursor.Field(&window_class) || !cursor.Field(&title)) return false;
    if (header->style & kSetFont) {
        WORD points = 0;
        if (!cursor.Read(&points) || !cursor.SkipString()) return false;
    }
    return true;
}

// The creation data's count includes its own word in this layout.
size_t CreationDataAfterCount(WORD count) { return count >= sizeof(WORD) ? count - sizeof(WORD) : 0; }

}  // namespace

int DialogTemplateItemCount(const BYTE* bytes, size_t size) {
    if (bytes == nullptr) return -1;
    Cursor cursor(bytes, size);
    Header header;
    // Only the header is read, so a count can come back for a template whose items are cut short.
    return ReadHeader(cursor, &header) ? header.count : -1;
}

bool ReadDialogTemplateItems(const BYTE* bytes, size_t size, TemplateItemVisitor visit, void* context) {
    if (bytes == nullptr) return false;
    Cursor cursor(bytes, size);
    Header header;
    if (!ReadHeader(cursor, &header)) return false;
    for (WORD i = 0; i < header.count; ++i) {
        TemplateItem item;
        WORD creation_bytes = 0;
        // The chain stops at the first read that fails. A creation count of 6 skips 4 more bytes,
        // since its own 2 are already read; a count of 0 skips none.
        if (!cursor.AlignToDword() || !cursor.Read(&item.style) || !cursor.Read(&item.ex_style) ||
            !cursor.Read(&item.x) || !cursor.Read(&item.y) || !cursor.Read(&item.cx) || !cursor.Read(&item.cy) ||
            !cursor.Read(&item.id) || !cursor.ClassField(&item.window_class) || !cursor.Field(&item.title) ||
            !cursor.Read(&creation_bytes) || !cursor.Skip(CreationDataAfterCount(creation_bytes))) {
            return false;
        }
        // The item is a local of this round: a visitor must copy what it wants to keep.
        visit(item, context);
    }
    return true;
}

}  // namespace nrvn
