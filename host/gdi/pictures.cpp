// Pictures of the screen and of windows, and PNG files of them.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "gdi/desktop.h"
#include "gdi/gdi_services.h"
#include "gdi/window_dc.h"
#include "window/window_hooks.h"

namespace host {
namespace {

// Copies pixels from the shared screen surface into Pictures and converts Pictures to and from
// PNG. A window is captured by repainting it with its visible descendants and then cutting its
// rectangle out of the screen, clipped to the screen's bounds. Pixels are kept as 0xRRGGBB with
// the top byte cleared, both here and in ReadPng, and EncodePng splits them in that order.
Picture Crop(const gdi::Surface& s, const RECT& r) {
    Picture p;
    RECT c = gdi::RectIntersect(r, RECT{0, 0, s.width, s.height});
    p.width = c.right - c.left;
    p.height = c.bottom - c.top;
    p.pixels.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) p.pixels.push_back(s.At(x, y) & 0xFFFFFF);
    return p;
}

// Repaints a window and its descendants in full, each on its own thread.
void RepaintFamily(HWND hwnd) {
    // The parent is asked to repaint before its children, which draw over it on the same surface.
    RunOnWindowThread(hwnd, [hwnd] {
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    });
    // A hidden child is skipped along with everything below it.
    for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) RepaintFamily(c);
    }
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

// Takes the surface as it stands, without repainting; RepaintScreen is a separate call.
Picture CaptureScreen() {
    auto screen = gdi::Screen();
    return Crop(*screen, RECT{0, 0, screen->width, screen->height});
}

void RepaintScreen() {
    auto screen = gdi::Screen();
    gdi::PaintDesktop(gdi::RectSet::Of(RECT{0, 0, screen->width, screen->height}));
    std::vector<HWND> tops;
    for (const WindowSnapshot& w : SnapshotWindows())
        if (w.parent == nullptr && (w.style & WS_VISIBLE)) tops.push_back(w.hwnd);
    // Goes through the list backwards, after the desktop, so the window listed first is painted
    // last and ends up on top.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) RepaintFamily(*it);
}

bool CaptureWindow(HWND hwnd, Picture* out) {
    if (out == nullptr || !IsWindow(hwnd)) return false;
    RepaintFamily(hwnd);
    RECT r{};
    // The window may have been destroyed during the repaint, so this can fail although IsWindow
    // succeeded. The caller's picture is then left unchanged.
    if (!GetWindowRect(hwnd, &r)) return false;
    *out = Crop(*gdi::Screen(), r);
    return true;
}

bool EncodePng(const Picture& picture, std::vector<uint8_t>* out, PngPacking packing) {
    if (out == nullptr || picture.width <= 0 || picture.height <= 0) return false;
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is also null when png is, so one test covers both failures.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Created before setjmp, so that an error jump can't skip its destructor and leak the buffer.
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    // With no error handler given, libpng reports a failure by jumping back here with a nonzero
    // value. out may then hold part of an image.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(
        png, out,
        [](png_structp p, png_bytep data, png_size_t length) {
            // The io pointer is the out vector passed above; libpng hands over its output in
            // pieces, which are appended in order.
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    if (packing == PngPacking::kFast) {
        // Screens are flat colour and text: unfiltered rows pack nearly as
        // well, and choosing a filter per row is most of the default's cost.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            uint32_t p = picture.At(x, y);
            // PNG wants red first: 0x336699 becomes the bytes 33, 66, 99.
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Encodes in memory first, so a picture that can't be encoded leaves an existing file untouched.
// The flush brings out write errors that the closer, which ignores the result of fclose, would
// hide.
bool WritePng(const std::string& path, const Picture& picture) {
    std::vector<uint8_t> bytes;
    if (!EncodePng(picture, &bytes)) return false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() && std::fflush(file.get()) == 0;
}

bool ReadPng(const std::string& path, Picture* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Bytes in the order B, G, R, A read as 0xAARRGGBB in a little-endian uint32_t, so masking off
    // the alpha later is all the conversion needed.
    image.format = PNG_FORMAT_BGRA;
    // Checked before the pixels are allocated. This exit has to free the image itself, which
    // png_image_finish_read otherwise does whether it succeeds or fails.
    if (image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return false;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    out->pixels = std::move(pixels);
    return true;
}

}  // namespace host
