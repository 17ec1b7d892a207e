// Drawing objects and their handle table. Handles are small multiples of 4
// in a range of their own, so they fit 32-bit fields. Objects are shared:
// a device context keeps what is selected into it alive, so deleting a
// selected object never leaves a dangling pointer.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdi/gdi_services.h"
#include "gdi/surface.h"

namespace host::gdi {

struct Object {
    virtual ~Object() = default;
    UINT type = 0;  // OBJ_* or kGdiIcon / kGdiImageList
    bool stock = false;
};

struct Brush : Object {
    bool hollow = false;
    COLORREF color = 0;  // may carry SYS_COLOR_INDEX_FLAG
};

struct Pen : Object {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Font : Object {
    LOGFONTW log{};
    bool system = false;  // the system font: its size follows the DPI
    LOGFONTW Log() const;
};

struct Bitmap : Object {
    std::shared_ptr<Surface> surface;
    int bits_pixel = 32;  // 1 (monochrome: black and white only) or 32
    bool dib = false;
    LONG x_pels_per_meter = 0;  // as the image's header gave them
    LONG y_pels_per_meter = 0;
    std::atomic<HDC> selected_in{nullptr};  // the memory context it is selected into

    // Claims the bitmap for a context (stock bitmaps serve any number);
    // false when another context has it.
    bool Claim(HDC hdc);
    void Release(HDC hdc);
};

struct Region : Object {
    RectSet set;
};

struct Icon : Object {
    std::shared_ptr<Surface> color;  // may be null for a monochrome icon (mask holds both halves)
    std::shared_ptr<Surface> mask;   // white = transparent
    bool alpha = false;              // colour carries per-pixel alpha in its top byte
    bool is_icon = true;
    DWORD hot_x = 0;
    DWORD hot_y = 0;
    int width = 0;
    int height = 0;
};

// One saved or current drawing state of a device context.
struct DcState {
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Font> font;
    std::shared_ptr<Bitmap> bitmap;  // memory contexts
    HGDIOBJ brush_handle = nullptr;
    HGDIOBJ pen_handle = nullptr;
    HGDIOBJ font_handle = nullptr;
    HGDIOBJ bitmap_handle = nullptr;
    COLORREF text = 0;
    COLORREF bk = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT align = TA_LEFT | TA_TOP;
    POINT pos{};
    POINT viewport{};
    std::optional<RectSet> clip;  // device-context coordinates
};

struct Dc : Object {
    enum class Kind { Memory, Window, WindowWhole };
    Kind kind = Kind::Memory;
    HWND hwnd = nullptr;
    std::shared_ptr<Surface> target;  // the screen, or the selected bitmap's surface
    POINT origin{};                   // where (0,0) of the context lies on the target
    RectSet visible;                  // context coordinates; for memory contexts the bitmap
    bool monochrome = false;
    DcState state;
    std::vector<DcState> saved;
};

// The handle table.
HGDIOBJ Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(HGDIOBJ handle);
template <typename T>
std::shared_ptr<T> FindAs(HGDIOBJ handle, UINT type) {
    auto o = Find(handle);
    if (!o || o->type != type) return nullptr;
    return std::static_pointer_cast<T>(o);
}
std::shared_ptr<Dc> FindDc(HDC hdc);  // OBJ_DC or OBJ_MEMDC
// Removes a handle; false when it was not open.
bool Remove(HGDIOBJ handle);
// A stock object by its index, created on first use.
HGDIOBJ Stock(int index);
// The memory context's default bitmap (1 x 1, monochrome).
HBITMAP DefaultBitmap();

// A brush handle, or the platform's shorthand for a system colour brush:
// (HBRUSH)(COLOR_x + 1). Null when it is neither.
std::shared_ptr<Brush> BrushFromHandle(HBRUSH h);

// Whether a surface of this size may be made (each side up to 16384, at
// most 64 million pixels).
bool SurfaceSizeOk(int width, int height);

// System colours (index without SYS_COLOR_INDEX_FLAG).
COLORREF SystemColor(int index);

// The platform's default font for dialogs and controls at the current DPI.
LOGFONTW DefaultFontLog();

}  // namespace host::gdi
