// Writing dialog templates.
#include "dialogs/template_writer.h"

namespace host::dialogs {
namespace {

// Collects the template as packed bytes in the machine's byte order. No padding is added between
// values, so the caller asks for alignment where the layout needs it.
class Bytes {
public:
    // The call sites name T, and that fixes the width written: Put<WORD> stores two bytes even
    // when its argument is an int.
    template <typename T>
    void Put(T value) {
        const auto* p = reinterpret_cast<const BYTE*>(&value);
        out_.insert(out_.end(), p, p + sizeof(T));
    }
    void String(const std::u16string& s) {
        for (char16_t c : s) Put<WORD>(c);
        Put<WORD>(0);
    }
    // A nonzero ordinal is written as 0xFFFF and then the number, so 0x80 becomes FF FF 80 00 on a
    // little-endian machine. Ordinal 0 means the string is used.
    void Name(const NameOrOrdinal& name) {
        if (name.ordinal != 0) {
            Put<WORD>(0xFFFF);
            Put<WORD>(name.ordinal);
        } else {
            String(name.name);
        }
    }
    // Pads from the start of the buffer: 26 bytes grow to 28, while 28 stay as they are.
    void Align4() {
        while (out_.size() % 4 != 0) out_.push_back(0);
    }
    std::vector<BYTE> Take() { return std::move(out_); }

private:
    std::vector<BYTE> out_;
};

}  // namespace

DialogTemplateWriter::DialogTemplateWriter(DWORD style, DWORD ex_style, short x, short y, short cx, short cy,
                                           std::u16string title)
    : style_(style), ex_style_(ex_style), x_(x), y_(y), cx_(cx), cy_(cy), title_(std::move(title)) {}

// The weight and the italic flag reach the output in the extended layout; the classic one stores
// just size and face.
void DialogTemplateWriter::SetFont(WORD point_size, std::u16string face, WORD weight, bool italic) {
    has_font_ = true;
    point_size_ = point_size;
    face_ = std::move(face);
    weight_ = weight;
    italic_ = italic;
}

void DialogTemplateWriter::Add(WORD class_ordinal, std::u16string title, DWORD id, DWORD style, short x, short y,
                               short cx, short cy) {
    Item item;
    item.class_name.ordinal = class_ordinal;
    item.title.name = std::move(title);
    item.id = id;
    item.style = style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    items_.push_back(std::move(item));
}

void DialogTemplateWriter::Add(std::u16string class_name, std::u16string title, DWORD id, DWORD style, short x, short y,
                               short cx, short cy) {
    // WORD{0} selects the ordinal overload, and the zero makes Name write the class name set on
    // the next line.
    Add(WORD{0}, std::move(title), id, style, x, y, cx, cy);
    items_.back().class_name.name = std::move(class_name);
}

std::vector<BYTE> DialogTemplateWriter::Write(bool extended) const {
    Bytes b;
    // DS_SETFONT tells a reader whether a font block follows the title, so the bit is made to
    // agree with has_font_ whatever the caller's style says.
    const DWORD style = has_font_ ? (style_ | DS_SETFONT) : (style_ & ~DS_SETFONT);
    if (extended) {
        // The 0xFFFF in the second word is what tells a reader that this is the extended layout.
        b.Put<WORD>(1);
        b.Put<WORD>(0xFFFF);
        b.Put<DWORD>(help_id_);
        b.Put<DWORD>(ex_style_);
        b.Put<DWORD>(style);
    } else {
        // The classic header puts the style before the extended style and has no place for a help
        // id.
        b.Put<DWORD>(style);
        b.Put<DWORD>(ex_style_);
    }
    b.Put<WORD>(static_cast<WORD>(items_.size()));
    for (short v : {x_, y_, cx_, cy_}) b.Put<short>(v);
    b.Put<WORD>(0);  // no menu
    b.Name(NameOrOrdinal{class_name_, 0});
    b.String(title_);
    if (has_font_) {
        b.Put<WORD>(point_size_);
        if (extended) {
            b.Put<WORD>(weight_);
            b.Put<BYTE>(italic_ ? 1 : 0);
            b.Put<BYTE>(1);  // DEFAULT_CHARSET
        }
        b.String(face_);
    }
    for (const Item& item : items_) {
        // Each item starts on a DWORD boundary, but the strings and data before it can end
        // anywhere.
        b.Align4();
        if (extended) {
            b.Put<DWORD>(item.help_id);
            b.Put<DWORD>(item.ex_style);
            b.Put<DWORD>(item.style);
        } else {
            b.Put<DWORD>(item.style);
            b.Put<DWORD>(item.ex_style);
        }
        for (short v : {item.x, item.y, item.cx, item.cy}) b.Put<short>(v);
        if (extended) {
            b.Put<DWORD>(item.id);
        } else {
            // The classic layout has 16 bits for the id, so 0x12345 would be stored as 0x2345.
            b.Put<WORD>(static_cast<WORD>(item.id));
        }
        b.Name(item.class_name);
        b.Name(item.title);
        // The creation data's count (the classic layout counts its own word).
        const size_t data = item.creation_data.size();
        // Four data bytes are counted as 4 in the extended layout and 6 in the classic one; no
        // data is 0 in both.
        b.Put<WORD>(static_cast<WORD>(data == 0 || extended ? data : data + sizeof(WORD)));
        for (BYTE byte : item.creation_data) b.Put<BYTE>(byte);
    }
    return b.Take();
}

}  // namespace host::dialogs
