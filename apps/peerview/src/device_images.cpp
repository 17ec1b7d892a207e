/*
 * Builds the device icons at the screen's scale: two image lists for the list view, each with the
 * favourite overlay behind the icons, and a set of single icons for the properties page.
 * StretchBitmap does the enlarging, for icons by way of ScaleIcon and for the overlay directly.
 * The results live in the program state until the matching destroy function runs, while
 * intermediate icons and bitmaps are freed on the way.
 */
#include "device_images.h"

#include "peerview_ids.h"
#include "program_state.h"

namespace {

constexpr int kInitialImages = 12;
constexpr int kGrowBy = 3;

// Draws `source` stretched into a new bitmap of `size` pixels, monochrome
// or of the screen's colour depth.
HBITMAP StretchBitmap(HDC screen, HBITMAP source, int size, bool monochrome) {
    // A missing bitmap gives a null result, as for the colour part of a monochrome icon. Otherwise
    // the caller owns the new bitmap and still owns `source`.
    if (source == nullptr) return nullptr;
    BITMAP info{};
    GetObjectW(source, sizeof(info), &info);
    HBITMAP target = monochrome ? CreateBitmap(size, size, 1, 1, nullptr) : CreateCompatibleBitmap(screen, size, size);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    HGDIOBJ old_from = SelectObject(from, source);
    HGDIOBJ old_to = SelectObject(to, target);
    StretchBlt(to, 0, 0, size, size, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // Both bitmaps must leave their device contexts before the caller can put them to use or
    // delete them.
    SelectObject(from, old_from);
    SelectObject(to, old_to);
    DeleteDC(from);
    DeleteDC(to);
    return target;
}

HICON LoadDeviceIcon(int index, int size) {
    HICON icon = static_cast<HICON>(
        LoadImageW(App().resources, MAKEINTRESOURCEW(IDI_DEVICE_FIRST + index), IMAGE_ICON, size, size, 0));
    if (icon == nullptr || ScreenScale() == 1) return icon;
    HICON scaled = ScaleIcon(icon, size * 2);
    DestroyIcon(icon);
    return scaled;
}

HIMAGELIST BuildList(int size, int bitmap_id, int mask_id) {
    int k = ScreenScale();
    HIMAGELIST list = ImageList_Create(size * k, size * k, ILC_MASK | ILC_COLOR32, kInitialImages, kGrowBy);
    if (list == nullptr) return nullptr;
    // Added in IconIndex order because InsertDeviceItem uses the IconIndex as the image's
    // position.
    for (int i = 0; i < kDeviceIcons; ++i) {
        HICON icon = LoadDeviceIcon(i, size);
        ImageList_AddIcon(list, icon);
        if (icon != nullptr) DestroyIcon(icon);
    }
    HBITMAP overlay = LoadBitmapW(App().resources, MAKEINTRESOURCEW(bitmap_id));
    HBITMAP mask = LoadBitmapW(App().resources, MAKEINTRESOURCEW(mask_id));
    if (k != 1) {
        HDC screen = GetDC(nullptr);
        // The overlay must match the list's image size, since ImageList_Add splits a bitmap into
        // images by that width.
        HBITMAP big_overlay = StretchBitmap(screen, overlay, size * k, false);
        HBITMAP big_mask = StretchBitmap(screen, mask, size * k, true);
        ReleaseDC(nullptr, screen);
        if (overlay != nullptr) DeleteObject(overlay);
        if (mask != nullptr) DeleteObject(mask);
        overlay = big_overlay;
        mask = big_mask;
    }
    // The overlay follows the 16 icons, at position 16 when all of them were added, and is then
    // registered under the overlay number that SetFavoriteOverlay uses.
    int at = ImageList_Add(list, overlay, mask);
    ImageList_SetOverlayImage(list, at, kFavoriteOverlay);
    if (overlay != nullptr) DeleteObject(overlay);
    if (mask != nullptr) DeleteObject(mask);
    return list;
}

}  // namespace

HICON ScaleIcon(HICON icon, int size) {
    ICONINFO parts{};
    if (!GetIconInfo(icon, &parts)) return nullptr;
    HDC screen = GetDC(nullptr);
    ICONINFO scaled{};
    scaled.fIcon = TRUE;
    scaled.hbmMask = StretchBitmap(screen, parts.hbmMask, size, true);
    scaled.hbmColor = StretchBitmap(screen, parts.hbmColor, size, false);
    ReleaseDC(nullptr, screen);
    HICON result = CreateIconIndirect(&scaled);
    // GetIconInfo hands out copies of the icon's bitmaps and CreateIconIndirect makes its own, so
    // all four are deleted here; `icon` itself stays with the caller.
    for (HBITMAP bitmap : {parts.hbmMask, parts.hbmColor, scaled.hbmMask, scaled.hbmColor}) {
        if (bitmap != nullptr) DeleteObject(bitmap);
    }
    return result;
}

bool BuildDeviceImageLists() {
    ProgramState& app = App();
    app.small_images = BuildList(16, IDB_OVERLAY_SMALL, IDB_OVERLAY_SMALL_MASK);
    app.large_images = BuildList(32, IDB_OVERLAY_LARGE, IDB_OVERLAY_LARGE_MASK);
    return app.small_images != nullptr && app.large_images != nullptr;
}

void DestroyDeviceImageLists() {
    ProgramState& app = App();
    for (HIMAGELIST* list : {&app.small_images, &app.large_images}) {
        if (*list != nullptr) ImageList_Destroy(*list);
        *list = nullptr;
    }
}

void LoadPropertiesIcons() {
    // Overwrites the slots without destroying their icons, so DestroyPropertiesIcons must run
    // before a second load.
    for (int i = 0; i < kDeviceIcons; ++i) App().properties_icons[i] = LoadDeviceIcon(i, 32);
}

void DestroyPropertiesIcons() {
    for (HICON& icon : App().properties_icons) {
        if (icon != nullptr) DestroyIcon(icon);
        icon = nullptr;
    }
}
