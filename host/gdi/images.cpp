// Loading bitmaps and icons from module resources and files, and the icon
// calls. Resource icons come as a group (RT_GROUP_ICON) naming one RT_ICON
// image per size; the image nearest the wanted size is chosen.
#include <cstring>
#include <array>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "core/win_result.h"
#include "gdi/bitmaps.h"
#include "gdi/canvas.h"
#include "gdi/dib_decode.h"
#include "gdi/icons.h"
#include "resources/resource_lookup.h"
#include "resources/resource_records.h"

namespace host::gdi {

// Turns bitmaps and icons from module resources, files and caller-made bitmaps into objects behind
// handles, and draws the icons. The load calls branch on type and flags: bitmaps end in
// BitmapFromDib, module and file icons in IconFromDib, and icons asked for without a module or
// file are painted by SystemIcon. An icon's fields are filled in first and InsertIcon then gives
// it a handle. Shared and system icons are marked stock and remembered in maps guarded by mutexes,
// so repeated loads return the same handle and DestroyIcon leaves them in place.
HICON InsertIcon(std::shared_ptr<Icon> icon) {
    icon->type = host::kGdiIcon;
    return static_cast<HICON>(Insert(std::move(icon)));
}

std::shared_ptr<Icon> FindIcon(HICON h) { return FindAs<Icon>(h, host::kGdiIcon); }

std::shared_ptr<Surface> Scale(const Surface& s, int w, int h) {
    // Even at the same size the result is a separate copy, so the caller can keep or change it
    // without touching the source.
    if (w == s.width && h == s.height) return CopySurface(s);
    auto out = Surface::Make(w, h);
    for (int y = 0; y < h; ++y) {
        // Samples at the middle of each target row, in 64 bits so that the product cannot
        // overflow. Scaling 4 rows to 2 reads rows 1 and 3. The result stays below s.height
        // because 2y + 1 is less than 2h.
        const Pixel* src = s.Row(static_cast<int>((2LL * y + 1) * s.height / (2LL * h)));
        Pixel* dst = out->Row(y);
        for (int x = 0; x < w; ++x) dst[x] = src[(2LL * x + 1) * s.width / (2LL * w)];
    }
    return out;
}

bool DrawIconOn(Dc& dc, int x, int y, const Icon& icon, int w, int h, UINT flags) {
    Canvas c(dc);
    // An unusable canvas or an empty size draws nothing and still counts as success.
    if (!c.Usable() || w <= 0 || h <= 0) return true;
    const Surface* color = icon.color.get();
    const Surface& mask = *icon.mask;
    bool mono_icon = color == nullptr;  // mask holds AND rows, then XOR rows
    for (int j = 0; j < h; ++j) {
        int sy = static_cast<int>((2LL * j + 1) * icon.height / (2LL * h));
        c.ForSpan(y + j, x, x + w, [&](Pixel* row, int a, int b, int) {
            for (int px = a; px < b; ++px) {
                // Takes off the canvas offset and x, then scales back to the icon's own columns.
                // For a 32-wide icon drawn 64 wide, target column 10 reads 21 * 32 / 128 = 5.
                int sx = static_cast<int>((2LL * (px - c.dx() - x) + 1) * icon.width / (2LL * w));
                Pixel m = mask.At(sx, sy) & 0xFFFFFF;
                // In a mask-only icon the XOR row lies icon.height rows below its AND row.
                Pixel img = mono_icon ? mask.At(sx, sy + icon.height) & 0xFFFFFF : color->At(sx, sy);
                Pixel d = row[px] & 0xFFFFFF;
                // Alpha is used only when both mask and image are asked for; drawing just one of
                // them takes the plain path below.
                if (icon.alpha && (flags & DI_NORMAL) == DI_NORMAL) {
                    unsigned alpha = img >> 24;
                    auto mix = [&](int shift) {
                        unsigned s = (img >> shift) & 0xFF, t = (d >> shift) & 0xFF;
                        // Adding 127 rounds the division by 255. An image value of 200 over 100 at
                        // alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
                        return static_cast<Pixel>((s * alpha + t * (255 - alpha) + 127) / 255) << shift;
                    };
                    d = mix(16) | mix(8) | mix(0);
                } else {
                    // A black mask pixel clears the target so that the image shows. A white one
                    // keeps the target, which the XOR below then leaves alone where the image is
                    // black and inverts where it is white.
                    if (flags & DI_MASK) d &= m;
                    if (flags & DI_IMAGE) d = (flags & DI_MASK) ? d ^ (img & 0xFFFFFF) : img & 0xFFFFFF;
                }
                row[px] = c.monochrome() ? ToMono(d) : d;
            }
        });
    }
    return true;
}

}  // namespace host::gdi

using namespace host::gdi;

namespace {

// Returns the whole file or nothing. Callers take an empty result as not found, so an empty file
// is reported that way too.
std::vector<uint8_t> ReadDeviceFile(LPCWSTR path) {
    std::vector<uint8_t> bytes;
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    DWORD size = GetFileSize(f, nullptr);
    // 0xFFFFFFFF is how GetFileSize reports failure. Files over 64 MB are not read.
    if (size != 0xFFFFFFFF && size <= 64u * 1024 * 1024) {
        bytes.resize(size);
        DWORD got = 0;
        if (!ReadFile(f, bytes.data(), size, &got, nullptr) || got != size) bytes.clear();
    }
    CloseHandle(f);
    return bytes;
}

// A shared icon is never destroyed and not counted among live objects.
HICON IconFromDib(const uint8_t* data, size_t size, int cx, int cy, bool shared = false) {
    DecodedDib dib;
    if (!DecodeDib(data, size, true, &dib)) return host::Fail(ERROR_INVALID_DATA, HICON{});
    auto icon = std::make_shared<Icon>();
    // A size of zero or less keeps that side of the decoded picture.
    int w = cx > 0 ? cx : dib.color->width, h = cy > 0 ? cy : dib.color->height;
    if (!SurfaceSizeOk(w, h)) return host::Fail(ERROR_INVALID_PARAMETER, HICON{});
    // Colour and mask are brought to the same size because DrawIconOn reads both at the same
    // coordinates.
    icon->color = Scale(*dib.color, w, h);
    icon->mask = Scale(*dib.mask, w, h);
    icon->alpha = dib.alpha;
    icon->width = w;
    icon->height = h;
    icon->hot_x = static_cast<DWORD>(w / 2);
    icon->hot_y = static_cast<DWORD>(h / 2);
    // Must be set for handles that are cached, since DestroyIcon removes an icon without this
    // mark.
    icon->stock = shared;
    return InsertIcon(icon);
}

// The group's image nearest cx x cy (the system's icon size for 0), scaled
// to cx x cy unless 0.
HICON LoadResourceIcon(HINSTANCE hInst, LPCWSTR name, int cx, int cy, bool shared = false) {
    host::resources::Found found = host::resources::FindIconImage(hInst, name, cx ? cx : GetSystemMetrics(SM_CXICON),
                                                                  cy ? cy : GetSystemMetrics(SM_CYICON));
    if (found.entry == nullptr) return host::Fail(found.error, HICON{});
    return IconFromDib(found.entry->data.data(), found.entry->data.size(), cx, cy, shared);
}

// An .ico file: a directory of images, each chosen as a resource group's would be.
HICON LoadIconFile(LPCWSTR path, int cx, int cy) {
    std::vector<uint8_t> bytes = ReadDeviceFile(path);
    if (bytes.empty()) return host::Fail(ERROR_FILE_NOT_FOUND, HICON{});
    std::vector<IcoImage> entries;
    if (!ReadIcoDirectory(bytes.data(), bytes.size(), &entries)) return host::Fail(ERROR_INVALID_DATA, HICON{});
    std::vector<host::resources::GroupImage> images;
    for (const IcoImage& e : entries) {
        host::resources::GroupImage image;
        image.width = e.width;
        image.height = e.height;
        image.bit_count = e.bit_count;
        // The id is the position in the directory, not a resource number, so the chosen image
        // leads straight back to its entry.
        image.id = static_cast<WORD>(images.size());
        images.push_back(image);
    }
    const IcoImage& e = entries[host::resources::ChooseImage(images, cx, cy)->id];
    return IconFromDib(bytes.data() + e.offset, e.size, cx, cy);
}

// The mark on a system icon's disc, 5 x 7 cells ('#' inked).
using Glyph = std::array<const char*, 7>;
// Rows run from top to bottom. DrawGlyph reads five characters from each of the seven strings, so
// a shorter string would be read past its end.
constexpr Glyph kHandGlyph = {".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "....."};
constexpr Glyph kQuestionGlyph = {".###.", "#...#", "....#", "..##.", "..#..", ".....", "..#.."};
constexpr Glyph kExclamationGlyph = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};
constexpr Glyph kAsteriskGlyph = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."};

// Inks `glyph` at the centre of a size x size picture.
void DrawGlyph(Surface* color, int size, const Glyph& glyph, Pixel ink) {
    // The mark is scaled in whole pixels. At size 32 a cell is 3 pixels, so the mark is 15 x 21
    // and starts at column 8, row 5. Sizes under 10 use single pixels.
    const int cell = size >= 10 ? size / 10 : 1;
    const int left = (size - 5 * cell) / 2, top = (size - 7 * cell) / 2;
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column) {
            if (glyph[row][column] != '#') continue;
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x) color->Row(top + row * cell + y)[left + column * cell + x] = ink;
        }
}

// The platform's own icons (message boxes): a coloured disc with its mark
// (a cross, a question mark, an exclamation mark, an "i"); the
// application's is a plain grey disc.
HICON SystemIcon(LPCWSTR name) {
    static std::mutex lock;
    // Handles already made, by icon id and pixel size. Entries are not removed, which works
    // because these icons are stock.
    static std::map<std::pair<UINT_PTR, int>, HICON> made;
    // System icon names are small integers carried in the pointer, so the pointer's value is the
    // id and is not read as text.
    auto id = reinterpret_cast<UINT_PTR>(name);
    // One per size: the icon size follows the screen's DPI.
    const std::pair<UINT_PTR, int> key{id, GetSystemMetrics(SM_CXICON)};
    // Held until the icon is stored, so two threads asking for the same one cannot both make it.
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = made.find(key); it != made.end()) return it->second;
    struct Look {
        UINT_PTR id;
        Pixel fill, ink;
        const Glyph* glyph;
    };
    static constexpr Look kLooks[] = {
        {32513, 0xD02020, 0xFFFFFF, &kHandGlyph},         // hand: red
        {32515, 0xF0C000, 0x000000, &kExclamationGlyph},  // exclamation: yellow
        {32512, 0x808080, 0, nullptr},                    // application: grey
        {32514, 0x2050D0, 0xFFFFFF, &kQuestionGlyph},     // question: blue
        {32516, 0x2050D0, 0xFFFFFF, &kAsteriskGlyph},     // asterisk (information): blue
    };
    const Look* look = nullptr;
    for (const Look& l : kLooks)
        if (l.id == id) look = &l;
    // Unknown ids fail before anything is cached.
    if (look == nullptr) return host::Fail(ERROR_RESOURCE_NAME_NOT_FOUND, HICON{});
    const Pixel fill = look->fill;
    int size = GetSystemMetrics(SM_CXICON);
    auto icon = std::make_shared<Icon>();
    icon->color = Surface::Make(size, size, 0);
    // Starts fully transparent; the loop below opens the mask only inside the disc.
    icon->mask = Surface::Make(size, size, 0xFFFFFF);
    // The radius is one pixel short of half the size, which leaves a margin: 15 for a 32-pixel
    // icon.
    double r = size / 2.0 - 1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distances run from pixel centres, which keeps the disc symmetric: at size 32,
            // columns 15 and 16 give -0.5 and 0.5.
            double u = x + 0.5 - size / 2.0, v = y + 0.5 - size / 2.0;
            if (u * u + v * v > r * r) continue;
            icon->color->Row(y)[x] = fill;
            icon->mask->Row(y)[x] = 0;
        }
    }
    if (look->glyph != nullptr) DrawGlyph(icon->color.get(), size, *look->glyph, look->ink);
    icon->width = icon->height = size;
    icon->stock = true;
    HICON h = InsertIcon(icon);
    made[key] = h;
    return h;
}

HBITMAP BitmapFromDib(const DecodedDib& dib, int cx, int cy, UINT fuLoad) {
    // This shares the decoded surface rather than copying it, so the colour changes below edit
    // dib's own picture unless Scale has made a new one.
    auto surface = dib.color;
    if (fuLoad & LR_LOADTRANSPARENT) {
        // The colour of the first pixel becomes the window colour.
        Pixel key = surface->At(0, 0);
        Pixel window = ToPixel(SystemColor(COLOR_WINDOW & 0xFF));
        for (int y = 0; y < surface->height; ++y) {
            Pixel* row = surface->Row(y);
            for (int x = 0; x < surface->width; ++x)
                if (row[x] == key) row[x] = window;
        }
    }
    if (!SurfaceSizeOk(cx, cy)) return host::Fail(ERROR_INVALID_PARAMETER, HBITMAP{});
    // A zero side keeps its own length, so 0 x 32 asked of a 16 x 16 picture gives 16 x 32.
    if ((cx > 0 && cx != surface->width) || (cy > 0 && cy != surface->height))
        surface = Scale(*surface, cx > 0 ? cx : surface->width, cy > 0 ? cy : surface->height);
    // One-bit pictures stay monochrome unless a DIB section is wanted; LR_MONOCHROME forces it for
    // any picture.
    bool mono = (dib.bits_pixel == 1 && !(fuLoad & LR_CREATEDIBSECTION)) || (fuLoad & LR_MONOCHROME);
    if (mono) {
        // The pixels are reduced to match the depth of 1 passed to InsertBitmap.
        for (int y = 0; y < surface->height; ++y) {
            Pixel* row = surface->Row(y);
            for (int x = 0; x < surface->width; ++x) row[x] = ToMono(row[x]);
        }
    }
    HBITMAP h = InsertBitmap(surface, mono ? 1 : 32, (fuLoad & LR_CREATEDIBSECTION) != 0);
    // The resolution is written through the new handle, after insertion, and skipped if no bitmap
    // was made.
    if (auto b = FindAs<Bitmap>(h, OBJ_BITMAP)) {
        b->x_pels_per_meter = dib.x_pels_per_meter;
        b->y_pels_per_meter = dib.y_pels_per_meter;
    }
    return h;
}

HBITMAP LoadBitmapImage(HINSTANCE hInst, LPCWSTR name, int cx, int cy, UINT fuLoad) {
    DecodedDib dib;
    if (fuLoad & LR_LOADFROMFILE) {
        std::vector<uint8_t> bytes = ReadDeviceFile(name);
        if (bytes.empty()) return host::Fail(ERROR_FILE_NOT_FOUND, HBITMAP{});
        if (!DecodeBmpFile(bytes.data(), bytes.size(), &dib)) return host::Fail(ERROR_INVALID_DATA, HBITMAP{});
    } else {
        host::resources::Found found = host::resources::FindInModule(hInst, RT_BITMAP, name);
        if (found.entry == nullptr) return host::Fail(found.error, HBITMAP{});
        // A bitmap resource has no file header, so it is decoded as a bare DIB, unlike the file
        // above.
        if (!DecodeDib(found.entry->data.data(), found.entry->data.size(), false, &dib))
            return host::Fail(ERROR_INVALID_DATA, HBITMAP{});
    }
    return BitmapFromDib(dib, cx, cy, fuLoad);
}

// Icons loaded with LR_SHARED (and by LoadIconW) are loaded once and live on.
struct SharedIcons {
    std::mutex lock;
    // The size is part of the key, so one name loaded at two sizes gives two icons.
    std::map<std::tuple<HINSTANCE, std::u16string, int, int>, HICON> icons;
};

// Builds a key that outlives the caller's string. An ordinal becomes "#" and one character with
// its value, so ordinal 101 gives "#e" and stays apart from the name "e".
std::u16string NameKey(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<UINT_PTR>(name)));
    return name;
}

HICON LoadIconImage(HINSTANCE hInst, LPCWSTR name, int cx, int cy, UINT fuLoad) {
    // Default sizes are filled in before any branch, so the file loader and the cache key see the
    // real size.
    if (cx == 0 && (fuLoad & LR_DEFAULTSIZE)) cx = GetSystemMetrics(SM_CXICON);
    if (cy == 0 && (fuLoad & LR_DEFAULTSIZE)) cy = GetSystemMetrics(SM_CYICON);
    if (fuLoad & LR_LOADFROMFILE) return LoadIconFile(name, cx, cy);
    // Without a module the name is taken as a system icon, whatever size was asked for.
    if (hInst == nullptr) return SystemIcon(name);
    if (!(fuLoad & LR_SHARED)) return LoadResourceIcon(hInst, name, cx, cy);
    // Never deleted, so the cache remains usable while other static objects are being destroyed.
    static SharedIcons* shared = new SharedIcons;
    auto key = std::make_tuple(hInst, NameKey(name), cx, cy);
    // Held during the load as well, so one key cannot be loaded twice at the same time.
    std::lock_guard<std::mutex> guard(shared->lock);
    // A cached handle is looked up again before use; if it no longer names an icon, the icon is
    // loaded afresh and the entry replaced.
    if (auto it = shared->icons.find(key); it != shared->icons.end() && FindIcon(it->second)) return it->second;
    HICON h = LoadResourceIcon(hInst, name, cx, cy, true);
    // Failures are not remembered, so a later call tries again.
    if (h != nullptr) shared->icons[key] = h;
    return h;
}

}  // namespace

HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
    if (name == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HANDLE{});
    switch (type) {
        case IMAGE_BITMAP:
            return LoadBitmapImage(hInst, name, cx, cy, fuLoad);
        case IMAGE_ICON:
        // Cursors take the same path as icons, including the lookup of an icon image in the
        // module.
        case IMAGE_CURSOR:
            return LoadIconImage(hInst, name, cx, cy, fuLoad);
        default:
            return host::Fail(ERROR_INVALID_PARAMETER, HANDLE{});
    }
}

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
    if (lpBitmapName == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HBITMAP{});
    return LoadBitmapImage(hInstance, lpBitmapName, 0, 0, 0);
}

// Goes through the shared cache at the system's icon size, so repeated calls return one handle.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    if (lpIconName == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HICON{});
    return LoadIconImage(hInstance, lpIconName, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
}

HICON CreateIconIndirect(PICONINFO piconinfo) {
    if (piconinfo == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HICON{});
    auto mask = FindAs<Bitmap>(piconinfo->hbmMask, OBJ_BITMAP);
    auto color = FindAs<Bitmap>(piconinfo->hbmColor, OBJ_BITMAP);
    // Without a colour bitmap the mask holds the AND and XOR halves one above the other, so it
    // needs at least two rows.
    if (!mask || mask->surface->width == 0 || mask->surface->height < (color ? 1 : 2))
        return host::Fail(ERROR_INVALID_PARAMETER, HICON{});
    auto icon = std::make_shared<Icon>();
    // Surfaces are copied, so the caller keeps its bitmaps and may delete them afterwards.
    icon->mask = CopySurface(*mask->surface);
    icon->width = mask->surface->width;
    // A 32 x 64 mask with no colour bitmap makes a 32 x 32 icon.
    icon->height = color ? mask->surface->height : mask->surface->height / 2;
    if (color) {
        icon->color = CopySurface(*color->surface);
        // The icon's size comes from the mask, and drawing reads the colour surface over that
        // whole area, so a smaller one is refused.
        if (icon->color->width < icon->width || icon->color->height < icon->height)
            return host::Fail(ERROR_INVALID_PARAMETER, HICON{});
        // One pixel with a non-zero top byte is enough to treat the icon as having alpha. If all
        // are zero, the mask decides what shows.
        for (int y = 0; y < icon->color->height && !icon->alpha; ++y)
            for (int x = 0; x < icon->color->width; ++x)
                if (icon->color->At(x, y) >> 24) icon->alpha = true;
    }
    icon->is_icon = piconinfo->fIcon != FALSE;
    // Only cursors keep the caller's hot spot; icons get their centre.
    icon->hot_x = piconinfo->fIcon ? static_cast<DWORD>(icon->width / 2) : piconinfo->xHotspot;
    icon->hot_y = piconinfo->fIcon ? static_cast<DWORD>(icon->height / 2) : piconinfo->yHotspot;
    return InsertIcon(icon);
}

BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
    auto icon = FindIcon(hIcon);
    if (!icon || piconinfo == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    piconinfo->fIcon = icon->is_icon ? TRUE : FALSE;
    piconinfo->xHotspot = icon->hot_x;
    piconinfo->yHotspot = icon->hot_y;
    // The caller owns (and deletes) copies of both bitmaps.
    piconinfo->hbmMask = InsertBitmap(CopySurface(*icon->mask), 1);
    // A mask-only icon returns no colour bitmap, and its mask copy still holds both halves, the
    // form CreateIconIndirect takes.
    piconinfo->hbmColor = icon->color ? InsertBitmap(CopySurface(*icon->color), 32) : nullptr;
    return TRUE;
}

BOOL DestroyIcon(HICON hIcon) {
    auto icon = FindIcon(hIcon);
    if (!icon) return host::Fail(ERROR_INVALID_HANDLE);
    if (icon->stock) return TRUE;  // shared icons live on
    return Remove(hIcon) ? TRUE : FALSE;
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH, UINT diFlags) {
    auto dc = FindDc(hdc);
    auto icon = FindIcon(hIcon);
    if (!dc || !icon) return host::Fail(ERROR_INVALID_HANDLE);
    int w = cxWidth, h = cyWidth;
    // A zero side means the system size with DI_DEFAULTSIZE, else the icon's own.
    if (w == 0) w = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon->width;
    if (h == 0) h = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon->height;
    // With neither mask nor image asked for, both are drawn, so flags of 0 do not leave the target
    // blank.
    if ((diFlags & DI_NORMAL) == 0) diFlags |= DI_NORMAL;
    return DrawIconOn(*dc, xLeft, yTop, *icon, w, h, diFlags) ? TRUE : FALSE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) { return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL); }
