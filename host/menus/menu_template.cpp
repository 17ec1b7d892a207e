/*
 * Reads menu templates and accelerator tables out of raw bytes through one cursor, Reader, that
 * moves forward only. ReadLevel calls itself for each pop-up, so a pop-up's children are complete
 * before it joins its own level. A short read, a level too deep or a missing end flag makes the
 * whole parse fail, and the items read so far are dropped.
 */
#include "menus/menu_template.h"

namespace host::menus {
namespace {

// Pop-up menus inside pop-up menus: deeper than this is not a menu.
constexpr int kMaxDepth = 16;
constexpr UINT kEndFlag = 0x80;
constexpr UINT kLastAccelerator = 0x80;

class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool Word(UINT* out) {
        // at_ never passes size_, so the subtraction cannot wrap.
        if (size_ - at_ < 2) return false;
        *out = static_cast<UINT>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return true;
    }
    bool Text(std::u16string* out) {
        for (;;) {
            UINT c = 0;
            if (!Word(&c)) return false;
            if (c == 0) return true;
            out->push_back(static_cast<char16_t>(c));
        }
    }
    bool Skip(size_t n) {
        if (size_ - at_ < n) return false;
        at_ += n;
        return true;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

bool ReadLevel(Reader* r, int depth, std::vector<MenuTemplateItem>* out) {
    if (depth > kMaxDepth) return false;
    for (;;) {
        MenuTemplateItem item;
        UINT flags = 0;
        if (!r->Word(&flags)) return false;
        item.flags = flags & ~kEndFlag;
        // Only plain items carry a command word; a pop-up's text follows its flags directly.
        if (!(flags & MF_POPUP) && !r->Word(&item.id)) return false;
        if (!r->Text(&item.text)) return false;
        // MENUITEM SEPARATOR is written as an item with no command and no text.
        if (!(flags & MF_POPUP) && item.id == 0 && item.text.empty()) item.flags |= MF_SEPARATOR;
        if ((flags & MF_POPUP) && !ReadLevel(r, depth + 1, &item.children)) return false;
        out->push_back(std::move(item));
        // Tests the raw flags, as item.flags has lost the bit. On a pop-up the flag closes the
        // level the pop-up stands in, once its children are read.
        if (flags & kEndFlag) return true;
    }
}

}  // namespace

std::optional<std::vector<MenuTemplateItem>> ParseMenuTemplate(const uint8_t* bytes, size_t size) {
    Reader r(bytes, size);
    UINT version = 0;
    UINT header_size = 0;
    // header_size counts extra bytes after these two words: 4 puts the first item at byte 8.
    if (!r.Word(&version) || !r.Word(&header_size) || version != 0 || !r.Skip(header_size)) return std::nullopt;
    std::vector<MenuTemplateItem> items;
    if (!ReadLevel(&r, 0, &items)) return std::nullopt;
    return items;
}

std::optional<std::vector<ACCEL>> ParseAcceleratorTable(const uint8_t* bytes, size_t size) {
    Reader r(bytes, size);
    std::vector<ACCEL> table;
    for (;;) {
        UINT flags = 0, key = 0, cmd = 0, padding = 0;
        if (!r.Word(&flags) || !r.Word(&key) || !r.Word(&cmd) || !r.Word(&padding)) return std::nullopt;
        // Flags of 0x89 are stored as 0x09 and end the table.
        table.push_back(
            ACCEL{static_cast<BYTE>(flags & ~kLastAccelerator), static_cast<WORD>(key), static_cast<WORD>(cmd)});
        if (flags & kLastAccelerator) return table;
    }
}

}  // namespace host::menus
