// The drawing objects' handle table, stock objects, brushes and pens, system
// colours and the screen's DPI.
#include "gdi/objects.h"

#include <array>
#include <map>
#include <mutex>
#include <unordered_map>

#include "core/win_result.h"
#include "gdi/gdi_services.h"
#include "window/screen.h"

namespace host::gdi {
namespace {

// Maps handle values to shared objects and builds the create, query and delete calls on that map.
// Creators fill in an object and pass it to Insert; Find hands out a shared reference that
// outlives the handle; DeleteObject ends in Remove. Stock objects, the default bitmap and system
// colour brushes are made on first use and cached beside the map. One non-recursive mutex guards
// the map and the caches, so nothing that takes it may be called while it is held.
constexpr UINT_PTR kFirstHandle = 0x00800000;
constexpr UINT_PTR kLastHandle = 0x00FFFFFC;

// The caches hold handles that are also keys in objects, so a cached object must stay in the map.
// DeleteObject sees to that by leaving objects marked stock alone.
struct Table {
    std::mutex lock;
    std::unordered_map<UINT_PTR, std::shared_ptr<Object>> objects;
    std::map<UINT, size_t> live;  // per type, stock objects not counted
    UINT_PTR next = kFirstHandle;
    std::map<int, HGDIOBJ> stock;
    HBITMAP default_bitmap = nullptr;
    std::map<int, HBRUSH> sys_brushes;
};

// Allocated once and not freed, so the table is still usable by destructors that run while the
// process exits.
Table& Objects() {
    static Table* table = new Table;
    return *table;
}

// Classic platform colours, with the Pocket PC's white dialogs (COLOR_STATIC);
// the scroll track is the light grey that the classic dithered track shows.
std::array<COLORREF, 29>& SysColors() {
    // The position is the COLOR_ index, so the order matters: entry 5, COLOR_WINDOW, is white and
    // entry 15, COLOR_BTNFACE, is RGB(192, 192, 192). Callers get a reference, through which
    // SetSysColors changes the entries.
    static std::array<COLORREF, 29> colors = {
        RGB(224, 224, 224), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(16, 132, 208),  RGB(181, 181, 181)};
    return colors;
}

// Only builds the object; Stock marks it as stock and gives it a handle. An index without a case
// gives null.
std::shared_ptr<Object> MakeStock(int index) {
    auto brush = [](COLORREF c, bool hollow = false) {
        auto b = std::make_shared<Brush>();
        b->type = OBJ_BRUSH;
        b->color = c;
        b->hollow = hollow;
        return std::shared_ptr<Object>(b);
    };
    auto pen = [](COLORREF c, int style = PS_SOLID) {
        auto p = std::make_shared<Pen>();
        p->type = OBJ_PEN;
        p->color = c;
        p->style = style;
        return std::shared_ptr<Object>(p);
    };
    switch (index) {
        case WHITE_BRUSH:
            return brush(RGB(255, 255, 255));
        case LTGRAY_BRUSH:
            return brush(RGB(192, 192, 192));
        case GRAY_BRUSH:
            return brush(RGB(128, 128, 128));
        case DKGRAY_BRUSH:
            return brush(RGB(64, 64, 64));
        case BLACK_BRUSH:
            return brush(RGB(0, 0, 0));
        case NULL_BRUSH:
            return brush(0, true);
        case WHITE_PEN:
            return pen(RGB(255, 255, 255));
        case BLACK_PEN:
            return pen(RGB(0, 0, 0));
        case NULL_PEN:
            return pen(0, PS_NULL);
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT: {
            auto f = std::make_shared<Font>();
            f->type = OBJ_FONT;
            f->log = DefaultFontLog();
            // Makes Log() work out the size afresh at each call, so the copy in log isn't what
            // callers see.
            f->system = true;
            return f;
        }
        default:
            return nullptr;
    }
}

}  // namespace

// Searches onward from the last value given out, so a freed handle isn't reused until the counter
// has gone round the range. Returns null when the search finds no free value.
HGDIOBJ Insert(std::shared_ptr<Object> object) {
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    for (UINT_PTR tries = 0; tries < (kLastHandle - kFirstHandle) / 4; ++tries) {
        // After 0x00FFFFFC is given out, next is 0x01000000, and the following call starts again
        // at 0x00800000.
        if (t.next < kFirstHandle || t.next > kLastHandle) t.next = kFirstHandle;
        UINT_PTR value = t.next;
        t.next += 4;
        if (t.objects.count(value)) continue;
        // Read before the move below empties object. The stock flag must be set before Insert and
        // stay unchanged, because Remove tests it again to keep the count balanced.
        if (!object->stock) ++t.live[object->type];
        t.objects.emplace(value, std::move(object));
        return reinterpret_cast<HGDIOBJ>(value);
    }
    return nullptr;
}

// The reference is copied under the lock, so the object stays alive for the caller even if another
// thread removes the handle meanwhile.
std::shared_ptr<Object> Find(HGDIOBJ handle) {
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

// Checks the type before the cast, since any kind of object may lie behind the handle.
std::shared_ptr<Dc> FindDc(HDC hdc) {
    auto o = Find(hdc);
    if (!o || (o->type != OBJ_DC && o->type != OBJ_MEMDC)) return nullptr;
    return std::static_pointer_cast<Dc>(o);
}

// Locals are destroyed in reverse order, so doomed, declared before the guard, drops its reference
// after the mutex is unlocked. A destructor that comes back to this table then can't deadlock.
bool Remove(HGDIOBJ handle) {
    std::shared_ptr<Object> doomed;  // released outside the lock
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
    if (it == t.objects.end()) return false;
    doomed = std::move(it->second);
    if (!doomed->stock) --t.live[doomed->type];
    t.objects.erase(it);
    return true;
}

// The lock is dropped between lookup and store because Insert takes it too. Two threads may thus
// both build the object; emplace keeps the first handle and the loser's is erased. Live counts
// need no correction, as stock objects aren't counted.
HGDIOBJ Stock(int index) {
    Table& t = Objects();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.stock.find(index);
        if (it != t.stock.end()) return it->second;
    }
    auto object = MakeStock(index);
    if (!object) return nullptr;
    object->stock = true;
    HGDIOBJ h = Insert(object);
    std::lock_guard<std::mutex> guard(t.lock);
    auto [it, fresh] = t.stock.emplace(index, h);
    if (!fresh) t.objects.erase(reinterpret_cast<UINT_PTR>(h));  // another thread made it first
    return it->second;
}

// Follows the same steps as Stock. Being stock, the bitmap can be selected into several contexts
// at once, as Claim lets it through.
HBITMAP DefaultBitmap() {
    Table& t = Objects();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (t.default_bitmap) return t.default_bitmap;
    }
    auto b = std::make_shared<Bitmap>();
    b->type = OBJ_BITMAP;
    b->stock = true;
    b->bits_pixel = 1;
    b->surface = Surface::Make(1, 1, 0xFFFFFF);
    HBITMAP h = static_cast<HBITMAP>(Insert(b));
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.default_bitmap) {
        t.objects.erase(reinterpret_cast<UINT_PTR>(h));
        return t.default_bitmap;
    }
    return t.default_bitmap = h;
}

bool Bitmap::Claim(HDC hdc) {
    if (stock) return true;
    HDC expected = nullptr;
    // A failed exchange puts the current holder in expected. If A holds the bitmap, a second claim
    // by A therefore succeeds and one by B fails.
    return selected_in.compare_exchange_strong(expected, hdc) || expected == hdc;
}

// Clears the claim only if hdc is the holder, so a release by another context changes nothing.
void Bitmap::Release(HDC hdc) {
    HDC expected = hdc;
    selected_in.compare_exchange_strong(expected, nullptr);
}

std::shared_ptr<Brush> BrushFromHandle(HBRUSH h) {
    if (auto brush = FindAs<Brush>(h, OBJ_BRUSH)) return brush;
    // Real handles start at 0x00800000, far above the shorthand values 1 to 29, so the two can't
    // be confused. COLOR_WINDOW + 1 is 6, which gives colour 5, with or without the flag; 0 gives
    // null.
    auto value = reinterpret_cast<UINT_PTR>(h) & ~static_cast<UINT_PTR>(SYS_COLOR_INDEX_FLAG);
    if (value >= 1 && value <= SysColors().size())
        return FindAs<Brush>(GetSysColorBrush(static_cast<int>(value - 1)), OBJ_BRUSH);
    return nullptr;
}

// The sides alone would allow 2^28 pixels; the area limit is 2^26, so 16384 x 4096 just passes and
// 16384 x 4097 doesn't. Zero sizes pass.
bool SurfaceSizeOk(int width, int height) {
    return width >= 0 && height >= 0 && width <= 16384 && height <= 16384 &&
           static_cast<int64_t>(width) * height <= (int64_t{1} << 26);
}

// An index outside the table gives 0, which is black, and sets no error.
COLORREF SystemColor(int index) {
    auto& colors = SysColors();
    if (index < 0 || index >= static_cast<int>(colors.size())) return 0;
    return colors[static_cast<size_t>(index)];
}

LOGFONTW Font::Log() const { return system ? DefaultFontLog() : log; }

// Adding 36, half of 72, rounds to the nearest pixel: at 96 DPI, (768 + 36) / 72 is 11. The minus
// sign asks for character height instead of cell height. The zeroed struct also supplies the
// terminator after the copied face name.
LOGFONTW DefaultFontLog() {
    LOGFONTW lf{};
    // 8 points, as the platform's dialog font.
    lf.lfHeight = -((8 * ScreenDpi() + 36) / 72);
    lf.lfWeight = FW_NORMAL;
    std::u16string face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return lf;
}

}  // namespace host::gdi

namespace host {

int ScreenDpi() { return CurrentScreen().dpi; }

// Counts open handles of one type, without stock objects. It uses find so that asking about an
// unknown type adds no entry.
size_t LiveGdiObjects(UINT kind) {
    gdi::Table& t = gdi::Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.live.find(kind);
    return it == t.live.end() ? 0 : it->second;
}

}  // namespace host

using namespace host::gdi;

HGDIOBJ GetStockObject(int i) {
    HGDIOBJ h = Stock(i);
    return h ? h : host::Fail(ERROR_INVALID_PARAMETER, HGDIOBJ{});
}

// Types from kGdiIcon up are the host's own kinds in the same table and are reported as invalid
// handles.
DWORD GetObjectType(HGDIOBJ h) {
    auto o = Find(h);
    if (!o || o->type >= host::kGdiIcon) return host::Fail(ERROR_INVALID_HANDLE, DWORD{0});
    return o->type;
}

// Contexts and the host's own kinds share the table but are refused here. Deleting a stock object
// succeeds and leaves it in place.
BOOL DeleteObject(HGDIOBJ ho) {
    auto o = Find(ho);
    if (!o || o->type == OBJ_DC || o->type == OBJ_MEMDC || o->type >= host::kGdiIcon)
        return host::Fail(ERROR_INVALID_HANDLE);
    if (o->stock) return TRUE;
    // A bitmap selected into a memory context stays until it is selected out.
    if (o->type == OBJ_BITMAP && static_cast<Bitmap*>(o.get())->selected_in.load() != nullptr)
        return host::Fail(ERROR_BUSY);
    // Another thread may have removed the handle since Find, so the result of Remove still counts.
    return Remove(ho) ? TRUE : host::Fail(ERROR_INVALID_HANDLE);
}

int GetObjectW(HANDLE h, int c, LPVOID pv) {
    auto o = Find(h);
    if (!o) return host::Fail(ERROR_INVALID_HANDLE, 0);
    // A null buffer asks for the size needed. Otherwise the data is cut to c bytes, and a c of 0
    // or less copies nothing and returns 0.
    auto copy = [&](const void* data, int size) {
        if (pv == nullptr) return size;
        int n = std::min(c, size);
        if (n <= 0) return 0;
        std::memcpy(pv, data, static_cast<size_t>(n));
        return n;
    };
    switch (o->type) {
        case OBJ_PEN: {
            auto* p = static_cast<Pen*>(o.get());
            LOGPEN lp{static_cast<UINT>(p->style), {p->width, 0}, p->color};
            return copy(&lp, sizeof lp);
        }
        case OBJ_BRUSH: {
            auto* b = static_cast<Brush*>(o.get());
            LOGBRUSH lb{b->hollow ? static_cast<UINT>(BS_NULL) : static_cast<UINT>(BS_SOLID), b->color, 0};
            return copy(&lb, sizeof lb);
        }
        case OBJ_FONT: {
            LOGFONTW log = static_cast<Font*>(o.get())->Log();
            return copy(&log, sizeof log);
        }
        case OBJ_BITMAP: {
            auto* b = static_cast<Bitmap*>(o.get());
            DIBSECTION ds{};
            ds.dsBm.bmWidth = b->surface->width;
            ds.dsBm.bmHeight = b->surface->height;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bits_pixel);
            // Monochrome rows are padded to 16 bits: a width of 17 gives 2 words, or 4 bytes.
            // Other rows take 4 bytes a pixel.
            ds.dsBm.bmWidthBytes = b->bits_pixel == 1 ? ((b->surface->width + 15) / 16) * 2 : b->surface->width * 4;
            if (b->dib) {
                ds.dsBm.bmBits = b->surface->bits;
                ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
                ds.dsBmih.biWidth = b->surface->width;
                // A positive height means the rows run bottom-up, a negative one top-down.
                ds.dsBmih.biHeight = b->surface->bottom_up ? b->surface->height : -b->surface->height;
                ds.dsBmih.biPlanes = 1;
                ds.dsBmih.biBitCount = 32;
                ds.dsBmih.biSizeImage = static_cast<DWORD>(b->surface->width * b->surface->height * 4);
                ds.dsBmih.biXPelsPerMeter = b->x_pels_per_meter;
                ds.dsBmih.biYPelsPerMeter = b->y_pels_per_meter;
                // A smaller buffer gets just the leading BITMAP, with bmBits set for a DIB
                // section.
                if (c >= static_cast<int>(sizeof(DIBSECTION))) return copy(&ds, sizeof ds);
            }
            return copy(&ds.dsBm, sizeof(BITMAP));
        }
        default:
            return host::Fail(ERROR_INVALID_HANDLE, 0);
    }
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->type = OBJ_BRUSH;
    b->color = color;
    return static_cast<HBRUSH>(Insert(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
    if (plbrush == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HBRUSH{});
    if (plbrush->lbStyle == BS_NULL) {
        auto b = std::make_shared<Brush>();
        b->type = OBJ_BRUSH;
        b->hollow = true;
        return static_cast<HBRUSH>(Insert(b));
    }
    return CreateSolidBrush(plbrush->lbColor);
}

// Widths below 1 become 1, so PS_DASH with width 0 stays dashed, while width 3 makes it solid.
// PS_NULL is exempt, or a wide null pen would start to draw.
HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
    auto p = std::make_shared<Pen>();
    p->type = OBJ_PEN;
    p->style = iStyle & PS_STYLE_MASK;
    p->width = std::max(cWidth, 1);
    // Only cosmetic (one-pixel) pens are dashed, as on the platform.
    if (p->width > 1 && p->style != PS_NULL) p->style = PS_SOLID;
    p->color = color;
    return static_cast<HPEN>(Insert(p));
}

HPEN CreatePenIndirect(const LOGPEN* plpen) {
    if (plpen == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HPEN{});
    return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

// The low byte is the index, which drops SYS_COLOR_INDEX_FLAG.
DWORD GetSysColor(int nIndex) { return SystemColor(nIndex & 0xFF); }

HBRUSH GetSysColorBrush(int nIndex) {
    int index = nIndex & 0xFF;
    if (index >= static_cast<int>(SysColors().size())) return host::Fail(ERROR_INVALID_PARAMETER, HBRUSH{});
    Table& t = Objects();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.sys_brushes.find(index);
        if (it != t.sys_brushes.end()) return it->second;
    }
    // A system colour brush follows SetSysColors and is never deleted.
    auto b = std::make_shared<Brush>();
    b->type = OBJ_BRUSH;
    b->stock = true;
    // Stores the index in place of an RGB value; a fixed colour would go stale after SetSysColors.
    // Whoever paints with it has to look the colour up at that moment.
    b->color = static_cast<COLORREF>(index) | SYS_COLOR_INDEX_FLAG;
    HBRUSH h = static_cast<HBRUSH>(Insert(b));
    std::lock_guard<std::mutex> guard(t.lock);
    auto [it, fresh] = t.sys_brushes.emplace(index, h);
    if (!fresh) t.objects.erase(reinterpret_cast<UINT_PTR>(h));
    return it->second;
}

// Null arrays are accepted when the count is 0. Unknown indexes are skipped without failing the
// call, and the top byte is masked off so that a stored colour can't carry the index flag.
BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
    if (cElements < 0 || (cElements > 0 && (lpaElements == nullptr || lpaRgbValues == nullptr)))
        return host::Fail(ERROR_INVALID_PARAMETER);
    auto& colors = SysColors();
    for (int i = 0; i < cElements; ++i) {
        int index = lpaElements[i] & 0xFF;
        if (index < static_cast<int>(colors.size())) colors[static_cast<size_t>(index)] = lpaRgbValues[i] & 0xFFFFFF;
    }
    return TRUE;
}
