// Records inside resources that the host's services read: an icon group's
// directory (GDI chooses the image for a size) and the Pocket PC menu-bar
// resource (the shell builds its menu bar from it). Their bytes come from
// outside: every read is checked.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "resources/resource_lookup.h"

namespace host::resources {

// One image of an icon (or cursor) group: 14 bytes in the group resource.
struct GroupImage {
    int width = 0;  // 0 in the record means 256
    int height = 0;
    int colors = 0;  // 0: 256 or more
    int planes = 0;
    int bit_count = 0;
    DWORD bytes = 0;
    WORD id = 0;  // the RT_ICON (RT_CURSOR) resource holding the image
};
// The directory of an RT_GROUP_ICON/RT_GROUP_CURSOR resource; empty when
// malformed.
std::optional<std::vector<GroupImage>> ReadIconGroup(const uint8_t* bytes, size_t size);

// The image that fits `cx` x `cy` best: that size, else the nearest
// larger, else the largest; of equal sizes, the most bits per pixel. Null
// for no images.
const GroupImage* ChooseImage(const std::vector<GroupImage>& images, int cx, int cy);

// The best image of a module's icon group for `cx` x `cy`: its RT_ICON entry (or the lookup's error; a group
// naming an image that is missing gives ERROR_RESOURCE_NAME_NOT_FOUND).
Found FindIconImage(HMODULE module, LPCWSTR group_name, int cx, int cy);

// The Pocket PC menu-bar resource (RT_RCDATA; SHMENUBAR in a script).
struct MenuBarButton {
    int image = 0;  // I_IMAGENONE (-2): text only
    UINT command = 0;
    BYTE state = 0;  // TBSTATE_*
    BYTE style = 0;  // TBSTYLE_*
    UINT string_id = 0;
    UINT submenu = 0;  // index into the menu's pop-up menus; NOMENU: none
};
struct MenuBarTemplate {
    UINT menu_id = 0;  // the RT_MENU resource its buttons open
    std::vector<MenuBarButton> buttons;
};
// Empty when the data is shorter than its button count says.
std::optional<MenuBarTemplate> ReadMenuBar(const uint8_t* bytes, size_t size);

}  // namespace host::resources
