// Reading dialog templates: the header, three names, the font, then the
// items, each starting on a DWORD boundary from the template's start.
#include "dialogs/dialog_template.h"

#include <cstring>

namespace host::dialogs {
namespace {

constexpr WORD kOrdinalMark = 0xFFFF;

// A bounds-checked cursor whose failure sticks: after one read past the end, later reads give
// zeros or empty values. Callers can so read a run of fields and test ok() once, but must do so
// before they trust any of them.
class Reader {
public:
    Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }

    template <typename T>
    T Get() {
        T value{};
        if (!Need(sizeof(T))) return value;
        // Copied rather than read through a cast pointer, since a field may lie at an address not
        // aligned for its type.
        std::memcpy(&value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }

    std::u16string String() {
        std::u16string out;
        for (;;) {
            WCHAR c = Get<WCHAR>();
            // Get returns 0 after a failure, so a string without a terminator ends with the data;
            // only ok() tells the two cases apart.
            if (!ok_ || c == 0) return out;
            out.push_back(c);
        }
    }

    NameOrOrdinal Name() {
        NameOrOrdinal out;
        WORD first = Get<WORD>();
        if (!ok_ || first == 0) return out;
        if (first == kOrdinalMark) {
            out.ordinal = Get<WORD>();
            return out;
        }
        // The word already read is the first character. For "OK", `first` is the O and String()
        // reads the K and the terminator.
        out.name.push_back(static_cast<WCHAR>(first));
        out.name += String();
        return out;
    }

    std::vector<BYTE> Bytes(size_t count) {
        if (!Need(count)) return {};
        std::vector<BYTE> out(data_ + at_, data_ + at_ + count);
        at_ += count;
        return out;
    }

    void AlignTo(size_t unit) {
        // At offset 18 with a unit of 4 the pad is 2; at offset 20 the inner result is 4, which
        // the outer remainder turns into 0.
        size_t pad = (unit - at_ % unit) % unit;
        if (pad > 0 && Need(pad)) at_ += pad;
    }

private:
    bool Need(size_t count) {
        // at_ moves only after this test passes, so it never exceeds size_ and the subtraction
        // cannot wrap, whereas at_ + count could overflow for a huge count.
        if (!ok_ || size_ - at_ < count) ok_ = false;
        return ok_;
    }

    const BYTE* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

void ReadItem(Reader& r, bool extended, DialogItemTemplate* item) {
    r.AlignTo(4);
    // The two layouts hold the styles in opposite order, and only the extended one has a help id.
    // The item's id also differs in width: a DWORD there, a WORD in the classic form.
    if (extended) {
        item->help_id = r.Get<DWORD>();
        item->ex_style = r.Get<DWORD>();
        item->style = r.Get<DWORD>();
    } else {
        item->style = r.Get<DWORD>();
        item->ex_style = r.Get<DWORD>();
    }
    item->x = r.Get<short>();
    item->y = r.Get<short>();
    item->cx = r.Get<short>();
    item->cy = r.Get<short>();
    item->id = extended ? r.Get<DWORD>() : r.Get<WORD>();
    item->class_name = r.Name();
    item->title = r.Name();
    // The creation data: a byte count, then the bytes (in the classic form
    // the count includes its own word).
    WORD count = r.Get<WORD>();
    // A classic count of 6 leaves 4 bytes of data. A count of 0 or 1 is taken as none, as the
    // subtraction would otherwise wrap to a huge length.
    if (!extended) count = count >= sizeof(WORD) ? static_cast<WORD>(count - sizeof(WORD)) : 0;
    item->creation_data = r.Bytes(count);
}

}  // namespace

Result<DialogTemplate> ParseDialogTemplate(const BYTE* data, size_t size) {
    if (data == nullptr) return Error{ERROR_INVALID_DATA};
    DialogTemplate t;
    // DLGTEMPLATEEX starts with version 1 and the 0xFFFF signature.
    t.extended = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
    Reader h(data, size);
    WORD count = 0;
    if (t.extended) {
        h.Get<DWORD>();  // version and signature
        t.help_id = h.Get<DWORD>();
        t.ex_style = h.Get<DWORD>();
        t.style = h.Get<DWORD>();
    } else {
        t.style = h.Get<DWORD>();
        t.ex_style = h.Get<DWORD>();
    }
    count = h.Get<WORD>();
    t.x = h.Get<short>();
    t.y = h.Get<short>();
    t.cx = h.Get<short>();
    t.cy = h.Get<short>();
    t.menu = h.Name();
    t.class_name = h.Name();
    t.title = h.String();
    // The font fields are present only with this style; reading them without it would consume the
    // first item's bytes.
    if (t.style & DS_SETFONT) {
        t.has_font = true;
        t.font.point_size = h.Get<WORD>();
        if (t.extended) {
            t.font.weight = h.Get<WORD>();
            t.font.italic = h.Get<BYTE>() != 0;
            h.Get<BYTE>();  // character set
        }
        t.font.face = h.String();
    }
    if (!h.ok()) return Error{ERROR_INVALID_DATA};
    // Items are kept as they are read, so a count the bytes cannot hold
    // costs nothing.
    for (WORD i = 0; i < count; ++i) {
        DialogItemTemplate item;
        ReadItem(h, t.extended, &item);
        // One item cut short rejects the whole template, so a caller never gets a dialog with some
        // of its controls missing.
        if (!h.ok()) return Error{ERROR_INVALID_DATA};
        t.items.push_back(std::move(item));
    }
    return t;
}

}  // namespace host::dialogs
