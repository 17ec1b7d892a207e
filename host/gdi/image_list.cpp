// Image lists: images of one size side by side on one surface, with a
// monochrome mask (white = transparent) when made with ILC_MASK, and up to
// 15 overlay images drawn over another image.
#include <commctrl.h>

#include <array>

#include "core/win_result.h"
#include "gdi/bitmaps.h"
#include "gdi/canvas.h"
#include "gdi/icons.h"

using namespace host::gdi;

namespace {

// Keeps image lists behind handles and draws their images on device contexts. Each ImageList holds
// two parallel vectors, images and masks: slot i of one belongs to slot i of the other, and
// adding, replacing and removing must keep them the same length. Bitmaps are cut and icons scaled
// to cx by cy on the way in, so drawing can read a stored image without any scaling. The public
// calls find the list by handle, check their arguments, then leave storing to Append and painting
// to DrawImage.
struct ImageList : Object {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<std::shared_ptr<Surface>> images;
    // Has an entry for each image even when the list has no ILC_MASK; those entries are all zero,
    // which reads as opaque.
    std::vector<std::shared_ptr<Surface>> masks;
    // Zero means no image is assigned, which is why the index is stored plus one. Slot 0 stays
    // unused, as overlay numbers run from 1 to 15.
    std::array<int, 16> overlays{};  // overlay number -> image index + 1
    // Used when a draw call passes CLR_DEFAULT. While it is CLR_NONE, a masked list draws
    // transparently by default.
    COLORREF bk = CLR_NONE;
    bool masked() const { return (flags & ILC_MASK) != 0; }
};

std::shared_ptr<ImageList> FindList(HIMAGELIST h) { return FindAs<ImageList>(h, host::kGdiImageList); }

// Copies the cx by cy tile whose left edge is x. Where the source ends early the rest stays white:
// a 16-row tile from a 12-row bitmap has white rows 12 to 15. The top byte of each pixel is
// dropped, so alpha does not survive.
std::shared_ptr<Surface> Cut(const Surface& s, int x, int cx, int cy) {
    auto out = Surface::Make(cx, cy, 0xFFFFFF);
    for (int y = 0; y < cy && y < s.height; ++y)
        for (int i = 0; i < cx && x + i < s.width; ++i) out->Row(y)[i] = s.At(x + i, y) & 0xFFFFFF;
    return out;
}

// Returns the new image's index. A null mask is replaced by an all-zero one so that both vectors
// grow together.
int Append(ImageList& list, std::shared_ptr<Surface> image, std::shared_ptr<Surface> mask) {
    list.images.push_back(std::move(image));
    list.masks.push_back(mask ? std::move(mask) : Surface::Make(list.cx, list.cy, 0));
    return static_cast<int>(list.images.size()) - 1;
}

// Draws one image: through its mask when transparent, else on the background colour.
void DrawImage(Canvas& c, const ImageList& list, int i, int x, int y, UINT style, COLORREF bk) {
    const Surface& image = *list.images[static_cast<size_t>(i)];
    const Surface& mask = *list.masks[static_cast<size_t>(i)];
    bool transparent = list.masked() && ((style & ILD_TRANSPARENT) || bk == CLR_NONE);
    // Neither CLR_NONE nor CLR_DEFAULT names a real colour, so both fall back to black. In a
    // masked list CLR_NONE also makes the draw transparent, and this value then goes unused.
    Pixel back = bk == CLR_NONE || bk == CLR_DEFAULT ? 0 : ToPixel(ResolveColor(bk));
    Pixel blend = ToPixel(ResolveColor(COLOR_HIGHLIGHT));
    for (int j = 0; j < list.cy; ++j) {
        c.ForSpan(y + j, x, x + list.cx, [&](Pixel* row, int a, int b, int) {
            for (int px = a; px < b; ++px) {
                // Row positions are shifted by the canvas offset, so the image column is found by
                // taking off both that and x. With an offset of 10 and x of 5, px 18 is column 3.
                int sx = px - c.dx() - x;
                bool clear = list.masked() && mask.At(sx, j) != 0;
                // ILD_MASK paints the mask itself, white for transparent and black for opaque, and
                // ignores the image, the background and blending.
                if (style & ILD_MASK) {
                    row[px] = clear ? 0xFFFFFF : 0;
                    continue;
                }
                if (clear && transparent) continue;
                Pixel p = clear ? back : image.At(sx, j) & 0xFFFFFF;
                // Selected and focused images are mixed with the highlight colour.
                if (style & (ILD_BLEND50 | ILD_BLEND25)) {
                    // Weights are parts of 256: a half for ILD_BLEND50, which wins if both flags
                    // are set, and a quarter for ILD_BLEND25.
                    unsigned part = (style & ILD_BLEND50) ? 128 : 64;
                    auto mix = [&](int shift) {
                        unsigned s = (p >> shift) & 0xFF, h = (blend >> shift) & 0xFF;
                        // The two weights add up to 256, so a channel stays within 255 and cannot
                        // spill into the next. At a quarter, 200 mixed with a highlight of 100
                        // gives (200 * 192 + 100 * 64) >> 8 = 175.
                        return static_cast<Pixel>((s * (256 - part) + h * part) >> 8) << shift;
                    };
                    p = mix(16) | mix(8) | mix(0);
                }
                row[px] = c.monochrome() ? ToMono(p) : p;
            }
        });
    }
}

HIMAGELIST MakeList(int cx, int cy, UINT flags, bool lasting) {
    // Both sides must be 1 to 4096. ImageList_Add relies on cx being positive, as its loop over
    // the bitmap steps by it.
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return host::Fail(ERROR_INVALID_PARAMETER, HIMAGELIST{});
    auto list = std::make_shared<ImageList>();
    list->type = host::kGdiImageList;
    list->stock = lasting;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    return static_cast<HIMAGELIST>(Insert(list));
}

}  // namespace

namespace host {

HIMAGELIST MakeLastingImageList(int cx, int cy, UINT flags) { return MakeList(cx, cy, flags, true); }

}  // namespace host

// The initial and growth counts are ignored because the vectors grow as images are added.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) { return MakeList(cx, cy, flags, false); }

BOOL ImageList_Destroy(HIMAGELIST himl) {
    auto list = FindList(himl);
    if (!list) return host::Fail(ERROR_INVALID_HANDLE);
    if (list->stock) return TRUE;  // lasting lists live on
    return Remove(himl) ? TRUE : FALSE;
}

// An unknown handle gives 0, the same result as an empty list.
int ImageList_GetImageCount(HIMAGELIST himl) {
    auto list = FindList(himl);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    auto list = FindList(himl);
    if (!list || cx == nullptr || cy == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

// Splits the bitmap into tiles from left to right and returns the first new index, or -1 if not
// even one tile fits. A bitmap 50 wide with cx 16 gives tiles at 0, 16 and 32; the last two
// columns are left out.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
    auto list = FindList(himl);
    auto image = FindAs<Bitmap>(hbmImage, OBJ_BITMAP);
    if (!list || !image) return host::Fail(ERROR_INVALID_PARAMETER, -1);
    auto mask = FindAs<Bitmap>(hbmMask, OBJ_BITMAP);
    int first = -1;
    for (int x = 0; x + list->cx <= image->surface->width; x += list->cx) {
        auto img = Cut(*image->surface, x, list->cx, list->cy);
        // A mask bitmap counts only if the list was made with ILC_MASK; otherwise Append supplies
        // the opaque one.
        std::shared_ptr<Surface> m = mask && list->masked() ? Cut(*mask->surface, x, list->cx, list->cy) : nullptr;
        if (m) {
            // Where the mask is set the image shows nothing.
            for (int y = 0; y < list->cy; ++y)
                for (int i = 0; i < list->cx; ++i)
                    if (m->At(i, y)) img->Row(y)[i] = 0;
        }
        int index = Append(*list, img, m);
        if (first < 0) first = index;
    }
    return first;
}

// Tiles the bitmap as ImageList_Add does, but derives each mask from the pixels that match crMask.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    auto list = FindList(himl);
    auto image = FindAs<Bitmap>(hbmImage, OBJ_BITMAP);
    if (!list || !image) return host::Fail(ERROR_INVALID_PARAMETER, -1);
    Pixel key = ToPixel(ResolveColor(crMask));
    int first = -1;
    for (int x = 0; x + list->cx <= image->surface->width; x += list->cx) {
        auto img = Cut(*image->surface, x, list->cx, list->cy);
        std::shared_ptr<Surface> mask;
        // Without ILC_MASK the key colour is left in the image and drawn like any other.
        if (list->masked()) {
            mask = Surface::Make(list->cx, list->cy, 0);
            for (int y = 0; y < list->cy; ++y) {
                for (int i = 0; i < list->cx; ++i) {
                    if (img->At(i, y) != key) continue;
                    mask->Row(y)[i] = 0xFFFFFF;
                    img->Row(y)[i] = 0;  // the masked colour becomes black, as on the platform
                }
            }
        }
        int index = Append(*list, img, mask);
        if (first < 0) first = index;
    }
    return first;
}

// An index of -1 appends the icon; any other valid index overwrites that slot. Returns the slot
// used.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
    auto list = FindList(himl);
    auto icon = FindIcon(hicon);
    if (!list || !icon || i < -1 || i >= static_cast<int>(list->images.size()))
        return host::Fail(ERROR_INVALID_PARAMETER, -1);
    auto image = Surface::Make(list->cx, list->cy, 0);
    auto mask = Surface::Make(list->cx, list->cy, 0xFFFFFF);
    // Draw the icon's image and mask at the list's size.
    auto scaled_mask = Scale(*icon->mask, list->cx, list->cy);
    std::shared_ptr<Surface> scaled_color;
    if (icon->color) scaled_color = Scale(*icon->color, list->cx, list->cy);
    for (int y = 0; y < list->cy; ++y) {
        for (int x = 0; x < list->cx; ++x) {
            Pixel m = scaled_mask->At(x, y) & 0xFFFFFF;
            Pixel c = scaled_color ? scaled_color->At(x, y) : 0;
            // List masks are on or off, so an alpha icon is cut at half: alpha 200 becomes opaque
            // and 100 transparent. The icon's own mask is then ignored.
            if (icon->alpha) m = (c >> 24) >= 128 ? 0 : 0xFFFFFF;
            mask->Row(y)[x] = m;
            image->Row(y)[x] = m ? 0 : c & 0xFFFFFF;
        }
    }
    if (i == -1) return Append(*list, image, list->masked() ? mask : nullptr);
    list->images[static_cast<size_t>(i)] = image;
    list->masks[static_cast<size_t>(i)] = list->masked() ? mask : Surface::Make(list->cx, list->cy, 0);
    return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
    auto list = FindList(himl);
    if (!list || i < -1 || i >= static_cast<int>(list->images.size())) return host::Fail(ERROR_INVALID_PARAMETER);
    if (i == -1) {
        list->images.clear();
        list->masks.clear();
    } else {
        // Both vectors must lose the same slot. Later images move down by one index.
        list->images.erase(list->images.begin() + i);
        list->masks.erase(list->masks.begin() + i);
    }
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
    auto list = FindList(himl);
    if (!list) return CLR_NONE;
    COLORREF old = list->bk;
    list->bk = clrBk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
    auto list = FindList(himl);
    return list ? list->bk : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay) {
    auto list = FindList(himl);
    if (!list || iOverlay < 1 || iOverlay > 15 || iImage < 0 || iImage >= static_cast<int>(list->images.size()))
        return host::Fail(ERROR_INVALID_PARAMETER);
    // Image 4 as overlay 2 stores 5 in slot 2. Setting the same number again replaces the earlier
    // choice.
    list->overlays[static_cast<size_t>(iOverlay)] = iImage + 1;
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int, int, COLORREF rgbBk, COLORREF,
                      UINT fStyle) {
    auto list = FindList(himl);
    auto dc = FindDc(hdcDst);
    if (!list || !dc || i < 0 || i >= static_cast<int>(list->images.size())) return host::Fail(ERROR_INVALID_PARAMETER);
    Canvas c(*dc);
    COLORREF bk = rgbBk == CLR_DEFAULT ? list->bk : rgbBk;
    DrawImage(c, *list, i, x, y, fStyle & ~ILD_OVERLAYMASK, bk);
    // Bits 8 to 11 of the style carry the overlay number, so 0x200 means overlay 2. Four bits
    // cannot exceed 15, the last slot of the array.
    int overlay = static_cast<int>((fStyle & ILD_OVERLAYMASK) >> 8);
    if (overlay > 0 && list->overlays[static_cast<size_t>(overlay)] > 0) {
        // Overlays always draw through their masks.
        DrawImage(c, *list, list->overlays[static_cast<size_t>(overlay)] - 1, x, y, ILD_TRANSPARENT, CLR_NONE);
    }
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
    return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

// The icon gets copies of the surfaces, so later changes to the list do not reach it.
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT) {
    auto list = FindList(himl);
    if (!list || i < 0 || i >= static_cast<int>(list->images.size()))
        return host::Fail(ERROR_INVALID_PARAMETER, HICON{});
    auto icon = std::make_shared<Icon>();
    icon->color = CopySurface(*list->images[static_cast<size_t>(i)]);
    icon->mask = CopySurface(*list->masks[static_cast<size_t>(i)]);
    icon->width = list->cx;
    icon->height = list->cy;
    return InsertIcon(icon);
}

HIMAGELIST ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int, COLORREF crMask, UINT uType, UINT uFlags) {
    if (uType != IMAGE_BITMAP) return host::Fail(ERROR_INVALID_PARAMETER, HIMAGELIST{});
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(hi, lpbmp, IMAGE_BITMAP, 0, 0, uFlags));
    auto b = FindAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (!b) return nullptr;
    int height = b->surface->height;
    // Without a width the tiles are square: a 64 x 16 bitmap gives four 16 x 16 images.
    if (cx <= 0) cx = height;
    HIMAGELIST list = ImageList_Create(cx, height, (crMask != CLR_NONE ? ILC_MASK : 0) | ILC_COLOR32, 4, 4);
    if (list) {
        if (crMask != CLR_NONE) {
            // CLR_DEFAULT takes the top-left pixel as the transparent colour. It is turned into a
            // COLORREF here because ImageList_AddMasked converts its argument back.
            ImageList_AddMasked(list, bitmap, crMask == CLR_DEFAULT ? ToColor(b->surface->At(0, 0)) : crMask);
        } else {
            ImageList_Add(list, bitmap, nullptr);
        }
    }
    // The list holds its own cut copies, so the bitmap is released whether or not the list could
    // be made.
    DeleteObject(bitmap);
    return list;
}
