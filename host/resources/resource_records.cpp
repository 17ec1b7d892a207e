/*
 * Decodes two little-endian record tables, icon group directories and menu bars, and picks an icon
 * image for a size. Both readers compare the stored count with the bytes present before they loop,
 * and ignore any bytes beyond the last record. FindIconImage chains the steps: find the group,
 * decode it, choose an image, then look that image up by its id.
 */
#include "resources/resource_records.h"

namespace host::resources {
namespace {

constexpr size_t kGroupHeader = 6;
constexpr size_t kGroupEntry = 14;
constexpr size_t kMenuBarButtonWords = 7;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int Side(uint8_t stored) { return stored == 0 ? 256 : stored; }

// Whether `a` fits (cx, cy) better than `b`.
bool Better(const GroupImage& a, const GroupImage& b, int cx, int cy) {
    // Lower is better: 0 is the exact size, 1 covers it on both sides, 2 falls short on at least
    // one.
    auto rank = [&](const GroupImage& g) {
        if (g.width == cx && g.height == cy) return 0;
        if (g.width >= cx && g.height >= cy) return 1;
        return 2;
    };
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    long area_a = static_cast<long>(a.width) * a.height, area_b = static_cast<long>(b.width) * b.height;
    // Among covering images the smallest wins, among the rest the largest. For 32 x 32, 48 beats
    // 256; for 64 x 64, 48 beats 16.
    if (area_a != area_b) return ra == 1 ? area_a < area_b : area_a > area_b;
    return a.bit_count > b.bit_count;
}

}  // namespace

std::optional<std::vector<GroupImage>> ReadIconGroup(const uint8_t* bytes, size_t size) {
    if (size < kGroupHeader) return std::nullopt;
    size_t count = Word(bytes + 4);
    // Dividing avoids overflow in the size sum. Two images need 6 + 2 * 14 = 34 bytes. A count of
    // 0 passes and gives an empty list, not a failure.
    if ((size - kGroupHeader) / kGroupEntry < count) return std::nullopt;
    std::vector<GroupImage> images;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + kGroupHeader + i * kGroupEntry;
        GroupImage g;
        g.width = Side(e[0]);
        g.height = Side(e[1]);
        g.colors = e[2];
        g.planes = Word(e + 4);
        g.bit_count = Word(e + 6);
        g.bytes = Word(e + 8) | (static_cast<DWORD>(Word(e + 10)) << 16);
        g.id = Word(e + 12);
        images.push_back(g);
    }
    return images;
}

const GroupImage* ChooseImage(const std::vector<GroupImage>& images, int cx, int cy) {
    const GroupImage* best = nullptr;
    for (const auto& g : images)
        if (best == nullptr || Better(g, *best, cx, cy)) best = &g;
    return best;
}

Found FindIconImage(HMODULE module, LPCWSTR group_name, int cx, int cy) {
    Found group = FindInModule(module, RT_GROUP_ICON, group_name);
    if (group.entry == nullptr) return group;
    auto images = ReadIconGroup(group.entry->data.data(), group.entry->data.size());
    const GroupImage* best = images ? ChooseImage(*images, cx, cy) : nullptr;
    // Malformed and empty groups both end here.
    if (best == nullptr) return {group.set, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND};
    // Passing the group's language keeps the image in the same language as the group that named
    // it.
    return FindInModule(module, RT_ICON, MAKEINTRESOURCEW(best->id), group.entry->language);
}

std::optional<MenuBarTemplate> ReadMenuBar(const uint8_t* bytes, size_t size) {
    if (size < 4) return std::nullopt;
    MenuBarTemplate bar;
    bar.menu_id = Word(bytes);
    size_t count = Word(bytes + 2);
    if ((size - 4) / (2 * kMenuBarButtonWords) < count) return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* b = bytes + 4 + i * 2 * kMenuBarButtonWords;
        MenuBarButton button;
        // The cast to a signed type matters: a stored 0xFFFE must become -2, not 65534.
        button.image = static_cast<int16_t>(Word(b));
        button.command = Word(b + 2);
        button.state = static_cast<BYTE>(Word(b + 4));
        button.style = static_cast<BYTE>(Word(b + 6));
        button.string_id = Word(b + 8);
        button.submenu = Word(b + 12);
        bar.buttons.push_back(button);
    }
    return bar;
}

}  // namespace host::resources
