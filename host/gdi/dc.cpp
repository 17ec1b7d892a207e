// Device contexts: memory contexts, selection, saved states, colours and
// modes, capabilities, regions and clipping.
#include <algorithm>

#include "core/win_result.h"
#include "gdi/gdi_services.h"
#include "gdi/objects.h"
#include "gdi/window_dc.h"

using namespace host::gdi;

namespace {

// Each tool is stored twice: the object, which drawing uses, and the handle, which SelectObject
// returns as the previous selection. The two must always change together. The bitmap is left
// alone, since only memory contexts choose one.
void SelectDefaults(Dc& dc) {
    dc.state.brush = FindAs<Brush>(Stock(WHITE_BRUSH), OBJ_BRUSH);
    dc.state.brush_handle = Stock(WHITE_BRUSH);
    dc.state.pen = FindAs<Pen>(Stock(BLACK_PEN), OBJ_PEN);
    dc.state.pen_handle = Stock(BLACK_PEN);
    dc.state.font = FindAs<Font>(Stock(SYSTEM_FONT), OBJ_FONT);
    dc.state.font_handle = Stock(SYSTEM_FONT);
}

// Points a memory context at its selected bitmap.
void TargetBitmap(Dc& dc, const std::shared_ptr<Bitmap>& bitmap) {
    // Target, depth and visible area all derive from the bitmap, so this has to run whenever the
    // selected bitmap changes.
    dc.target = bitmap->surface;
    dc.monochrome = bitmap->bits_pixel == 1;
    dc.visible = RectSet::Of(RECT{0, 0, bitmap->surface->width, bitmap->surface->height});
}

// The new bitmap is claimed before the old one is released, so a refused claim leaves the context
// exactly as it was.
HGDIOBJ SelectBitmap(Dc& dc, HDC hdc, HGDIOBJ h, const std::shared_ptr<Bitmap>& bitmap) {
    if (dc.kind != Dc::Kind::Memory) return host::Fail(ERROR_INVALID_PARAMETER, HGDIOBJ{});
    if (!bitmap->Claim(hdc)) return host::Fail(ERROR_BUSY, HGDIOBJ{});
    HGDIOBJ old = dc.state.bitmap_handle;
    // Selecting the current bitmap again must not release it, or the claim just made would be
    // dropped.
    if (dc.state.bitmap && dc.state.bitmap != bitmap) dc.state.bitmap->Release(hdc);
    dc.state.bitmap = bitmap;
    dc.state.bitmap_handle = h;
    TargetBitmap(dc, bitmap);
    return old;
}

}  // namespace

namespace host::gdi {

// Overwrites brush, pen and font with the stock ones, so a caller that wants others has to select
// them afterwards.
HDC InsertDc(std::shared_ptr<Dc> dc) {
    SelectDefaults(*dc);
    return static_cast<HDC>(Insert(std::move(dc)));
}

}  // namespace host::gdi

HDC CreateCompatibleDC(HDC hdc) {
    // The given context is only checked for validity. Nothing is taken from it, and null is
    // accepted.
    if (hdc != nullptr && !FindDc(hdc)) return host::Fail(ERROR_INVALID_HANDLE, HDC{});
    auto dc = std::make_shared<Dc>();
    dc->type = OBJ_MEMDC;
    dc->kind = Dc::Kind::Memory;
    // The default bitmap is set directly, without the Claim that SelectBitmap makes, as every new
    // memory context starts on it.
    auto bitmap = FindAs<Bitmap>(DefaultBitmap(), OBJ_BITMAP);
    dc->state.bitmap = bitmap;
    dc->state.bitmap_handle = DefaultBitmap();
    TargetBitmap(*dc, bitmap);
    return InsertDc(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE);
    // Contexts of other kinds are handed back through ReleaseDC with the window they record.
    if (dc->kind != Dc::Kind::Memory) return ReleaseDC(dc->hwnd, hdc) ? TRUE : FALSE;
    // Gives up the claim while the handle is still known, so that the bitmap can be selected into
    // another context.
    if (dc->state.bitmap) dc->state.bitmap->Release(hdc);
    Remove(hdc);
    return TRUE;
}

int SaveDC(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE, 0);
    // Stores a full copy of the state. Its shared pointers keep the selected objects alive while
    // the level exists, and the returned level counts from 1.
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE);
    int count = static_cast<int>(dc->saved.size());
    // Negative numbers count back from the newest level: with three saved, -1 means 3 and -3 means
    // 1. Zero stays zero and is rejected below.
    int level = nSavedDC < 0 ? count + nSavedDC + 1 : nSavedDC;
    if (level < 1 || level > count) return host::Fail(ERROR_INVALID_PARAMETER);
    // A copy is needed because the resize below destroys this entry before the state is put in
    // place.
    DcState state = dc->saved[static_cast<size_t>(level - 1)];
    if (state.bitmap != dc->state.bitmap && state.bitmap) {
        // The saved bitmap comes back unless another context took it meanwhile.
        if (!state.bitmap->Claim(hdc)) return host::Fail(ERROR_BUSY);
        // Reached only after the claim succeeded, so a busy bitmap makes the call fail with the
        // current state and all saved levels intact.
        if (dc->state.bitmap) dc->state.bitmap->Release(hdc);
        // The target and visible area are not part of the saved state, so they are set again from
        // the bitmap.
        TargetBitmap(*dc, state.bitmap);
    }
    // Drops the restored level and all newer ones. Restoring level 1 of 3 leaves none.
    dc->saved.resize(static_cast<size_t>(level - 1));
    dc->state = std::move(state);
    return TRUE;
}

// Stores object and handle side by side and returns the previous handle, which callers select
// again when done. Bitmaps take the longer path through SelectBitmap because they can be refused.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    auto dc = FindDc(hdc);
    auto o = Find(h);
    if (!dc || !o) return host::Fail(ERROR_INVALID_HANDLE, HGDIOBJ{});
    DcState& s = dc->state;
    HGDIOBJ old = nullptr;
    switch (o->type) {
        case OBJ_BRUSH:
            old = s.brush_handle;
            s.brush = std::static_pointer_cast<Brush>(o);
            s.brush_handle = h;
            return old;
        case OBJ_PEN:
            old = s.pen_handle;
            s.pen = std::static_pointer_cast<Pen>(o);
            s.pen_handle = h;
            return old;
        case OBJ_FONT:
            old = s.font_handle;
            s.font = std::static_pointer_cast<Font>(o);
            s.font_handle = h;
            return old;
        case OBJ_BITMAP:
            return SelectBitmap(*dc, hdc, h, std::static_pointer_cast<Bitmap>(o));
        case OBJ_REGION: {
            // A region is not kept as a selected object: its shape becomes the clip, and the
            // result is the clip's complexity cast to a handle, not a previous region.
            int kind = SelectClipRgn(hdc, static_cast<HRGN>(h));
            return reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(kind));
        }
        default:
            return host::Fail(ERROR_INVALID_HANDLE, HGDIOBJ{});
    }
}

// Reads the stored handles only. A region has no entry here, since selecting one records no
// handle.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE, HGDIOBJ{});
    switch (type) {
        case OBJ_BRUSH:
            return dc->state.brush_handle;
        case OBJ_PEN:
            return dc->state.pen_handle;
        case OBJ_FONT:
            return dc->state.font_handle;
        case OBJ_BITMAP:
            return dc->state.bitmap_handle;
        default:
            return host::Fail(ERROR_INVALID_PARAMETER, HGDIOBJ{});
    }
}

int GetDeviceCaps(HDC hdc, int index) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE, 0);
    int dpi = host::ScreenDpi();
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    // A memory context reports the size of its bitmap instead of the screen's, which also feeds
    // the millimetre sizes below.
    if (dc->kind == Dc::Kind::Memory && dc->target) {
        width = dc->target->width;
        height = dc->target->height;
    }
    switch (index) {
        case DRIVERVERSION:
            return 0x0500;
        case TECHNOLOGY:
            return DT_RASDISPLAY;
        case HORZSIZE:
            // Pixels to millimetres at 25.4 per inch, scaled by ten to stay in integers: 960
            // pixels at 96 dpi give 960 * 254 / 960 = 254.
            return width * 254 / (dpi * 10);
        case VERTSIZE:
            return height * 254 / (dpi * 10);
        case HORZRES:
            return width;
        case VERTRES:
            return height;
        case BITSPIXEL:
            // Follows the selected bitmap, so the answer changes when a bitmap of the other depth
            // is selected.
            return dc->monochrome ? 1 : 32;
        case PLANES:
            return 1;
        case NUMBRUSHES:
        case NUMPENS:
        case NUMCOLORS:
            return -1;
        case NUMFONTS:
            return 1;
        case RASTERCAPS:
            return RC_BITBLT | RC_STRETCHBLT;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return dpi;
        case SIZEPALETTE:
            return 0;
        default:
            return 0;
    }
}

// Defines a setter that returns the previous value and a matching getter. Values are stored
// unchecked; colours are resolved later, when something is drawn. The last argument is the failure
// result, needed because 0 is a valid colour and a valid alignment.
#define HOST_DC_FIELD(Name, Type, field, bad)                                                   \
    Type Set##Name(HDC hdc, Type value) {                                                       \
        auto dc = FindDc(hdc);                                                                  \
        if (!dc) return host::Fail(ERROR_INVALID_HANDLE, static_cast<Type>(bad));               \
        Type old = dc->state.field;                                                             \
        dc->state.field = value;                                                                \
        return old;                                                                             \
    }                                                                                           \
    Type Get##Name(HDC hdc) {                                                                   \
        auto dc = FindDc(hdc);                                                                  \
        return dc ? dc->state.field : host::Fail(ERROR_INVALID_HANDLE, static_cast<Type>(bad)); \
    }
HOST_DC_FIELD(TextColor, COLORREF, text, CLR_INVALID)
HOST_DC_FIELD(BkColor, COLORREF, bk, CLR_INVALID)
HOST_DC_FIELD(TextAlign, UINT, align, GDI_ERROR)
#undef HOST_DC_FIELD

int SetBkMode(HDC hdc, int mode) {
    auto dc = FindDc(hdc);
    // An unknown mode is refused and the old one stays. Neither mode has the value 0, so a result
    // of 0 can only mean failure.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    int old = dc->state.bk_mode;
    dc->state.bk_mode = mode;
    return old;
}

int GetBkMode(HDC hdc) {
    auto dc = FindDc(hdc);
    return dc ? dc->state.bk_mode : host::Fail(ERROR_INVALID_HANDLE, 0);
}

// The mode is stored as given. Canvas copies it when a drawing call begins, and Canvas::Span
// treats modes it does not list as a plain copy.
int SetROP2(HDC hdc, int rop2) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE, 0);
    int old = dc->state.rop2;
    dc->state.rop2 = rop2;
    return old;
}

// Moves logical coordinates only. The clip is kept without the viewport, so it stays in place on
// the surface while its logical position, as GetClipBox reports it, shifts the other way.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE);
    if (lppt) *lppt = dc->state.viewport;
    dc->state.viewport = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
    auto dc = FindDc(hdc);
    if (!dc || lppt == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    *lppt = dc->state.viewport;
    return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int, int, LPPOINT lppt) {
    if (!FindDc(hdc)) return host::Fail(ERROR_INVALID_HANDLE);
    if (lppt) *lppt = POINT{};
    return TRUE;  // solid brushes only: the origin changes nothing
}

// ---- Regions -----------------------------------------------------------------------------

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
    auto r = std::make_shared<Region>();
    r->type = OBJ_REGION;
    // The corners may come in any order; they are sorted so that left and top are the smaller
    // values.
    r->set = RectSet::Of(RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    return static_cast<HRGN>(Insert(r));
}

HRGN CreateRectRgnIndirect(const RECT* lprect) {
    if (lprect == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HRGN{});
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
    auto r = FindAs<Region>(hrgn, OBJ_REGION);
    if (!r) return host::Fail(ERROR_INVALID_HANDLE);
    r->set = RectSet::Of(RECT{left, top, right, bottom});
    return TRUE;
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    auto dst = FindAs<Region>(hrgnDst, OBJ_REGION);
    auto a = FindAs<Region>(hrgnSrc1, OBJ_REGION);
    // Copying uses only the first source, so the second handle is not looked up and may be null.
    auto b = iMode == RGN_COPY ? a : FindAs<Region>(hrgnSrc2, OBJ_REGION);
    if (!dst || !a || !b) return host::Fail(ERROR_INVALID_HANDLE, ERROR);
    // All work happens on a copy, and the destination is assigned last. It may therefore also be
    // one of the sources, and an unknown mode leaves it unchanged.
    RectSet result = a->set;
    switch (iMode) {
        case RGN_AND:
            result.Intersect(b->set);
            break;
        case RGN_OR:
            result.Unite(b->set);
            break;
        case RGN_DIFF:
            result.Subtract(b->set);
            break;
        case RGN_XOR: {
            // Exclusive or is built from two differences, b without a and a without b. The first
            // is taken from a's stored set, as result is about to change.
            RectSet other = b->set;
            other.Subtract(a->set);
            result.Subtract(b->set);
            result.Unite(other);
            break;
        }
        case RGN_COPY:
            break;
        default:
            return host::Fail(ERROR_INVALID_PARAMETER, ERROR);
    }
    dst->set = std::move(result);
    return dst->set.Complexity();
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
    auto r = FindAs<Region>(hrgn, OBJ_REGION);
    if (!r || lprc == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, ERROR);
    *lprc = r->set.Bounds();
    return r->set.Complexity();
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
    auto r = FindAs<Region>(hrgn, OBJ_REGION);
    // An invalid handle gives FALSE, the same answer as a point outside.
    return r && r->set.Contains(x, y) ? TRUE : FALSE;
}

int OffsetRgn(HRGN hrgn, int x, int y) {
    auto r = FindAs<Region>(hrgn, OBJ_REGION);
    if (!r) return host::Fail(ERROR_INVALID_HANDLE, ERROR);
    r->set.Offset(x, y);
    return r->set.Complexity();
}

namespace {

// The clip as the caller sees it: in logical coordinates.
RectSet EffectiveClip(const Dc& dc) {
    RectSet clip = dc.visible;
    if (dc.state.clip) clip.Intersect(*dc.state.clip);
    // The inverse of ToContext: with the viewport at x 10, a clip edge at 30 is reported as 20.
    clip.Offset(-dc.state.viewport.x, -dc.state.viewport.y);
    return clip;
}

int ClipResult(const Dc& dc) { return EffectiveClip(dc).Complexity(); }

// Adds the viewport, bringing a caller's rectangle into the coordinates that the visible area and
// the clip use.
RECT ToContext(const Dc& dc, int left, int top, int right, int bottom) {
    return RECT{left + dc.state.viewport.x, top + dc.state.viewport.y, right + dc.state.viewport.x,
                bottom + dc.state.viewport.y};
}

}  // namespace

int SelectClipRgn(HDC hdc, HRGN hrgn) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE, ERROR);
    if (hrgn == nullptr) {
        // Having no clip differs from an empty one: drawing is then limited by the visible area
        // alone, while an empty clip would hide everything.
        dc->state.clip.reset();
        return ClipResult(*dc);
    }
    auto r = FindAs<Region>(hrgn, OBJ_REGION);
    if (!r) return host::Fail(ERROR_INVALID_HANDLE, ERROR);
    // The shape is copied, so the caller may change or delete the region afterwards without
    // touching the clip.
    dc->state.clip = r->set;  // regions are in context (device) coordinates
    return ClipResult(*dc);
}

int GetClipRgn(HDC hdc, HRGN hrgn) {
    auto dc = FindDc(hdc);
    auto r = FindAs<Region>(hrgn, OBJ_REGION);
    if (!dc || !r) return host::Fail(ERROR_INVALID_HANDLE, -1);
    // Three outcomes: 1 with the clip copied out, 0 when none is set and the region is left
    // untouched, -1 for a bad handle.
    if (!dc->state.clip) return 0;
    r->set = *dc->state.clip;
    return 1;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE, ERROR);
    RECT r = ToContext(*dc, left, top, right, bottom);
    // With no clip set yet, the visible area serves as the starting shape, and from then on the
    // context has a clip of its own.
    if (!dc->state.clip) dc->state.clip = dc->visible;
    dc->state.clip->Intersect(r);
    return ClipResult(*dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE, ERROR);
    RECT r = ToContext(*dc, left, top, right, bottom);
    // Subtraction needs a shape to cut from, so an unset clip first becomes the visible area.
    if (!dc->state.clip) dc->state.clip = dc->visible;
    dc->state.clip->Subtract(r);
    return ClipResult(*dc);
}

int GetClipBox(HDC hdc, LPRECT lprect) {
    auto dc = FindDc(hdc);
    if (!dc || lprect == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, ERROR);
    // Reports the clip and the visible area combined, in logical coordinates. The box may cover
    // more than can be drawn on, and the complexity returned tells a single rectangle from a more
    // involved shape.
    RectSet clip = EffectiveClip(*dc);
    *lprect = clip.Bounds();
    return clip.Complexity();
}
