// Test hooks of the drawing service: live object counts for leak checks,
// pictures of the screen and of windows, written under the build folder and
// compared with stored reference pictures.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host_testing/screen_driver.h"
#include "picture.h"

namespace host_testing {

// Pictures and the kinds of drawing objects counted are the drawing
// service's own (picture.h).
using host::kGdiIcon;
using host::kGdiImageList;
using host::Picture;

// Live drawing objects per kind (OBJ_*, kGdiIcon, kGdiImageList).
using GdiCounts = std::map<UINT, size_t>;
GdiCounts CountGdiObjects();
// "bitmap +2, dc +1" for what `after` has more (or less) of than `before`.
std::string DescribeGdiChange(const GdiCounts& before, const GdiCounts& after);

// The whole screen as drawn so far.
Picture CaptureScreen();
// Draws the screen afresh: the desktop, then every visible top-level window
// with its children, bottom of the Z order first.
void RepaintScreen();
// One window and its children, each repainted in full first (on its own
// thread). False when the window is gone.
bool CaptureWindow(HWND hwnd, Picture* out);
// PNG files (8-bit RGB); writing makes the file's folder where it is
// missing. False on failure.
bool WritePng(const std::string& path, const Picture& picture);
bool ReadPng(const std::string& path, Picture* out);

// The build folder's pictures folder, <build>/pictures.
std::string PictureRoot();

// Where the picture of a program's dialog (or window, or page) at a screen
// profile goes: <build>/pictures/<program>/<dialog>-<W>x<H>@<dpi>.png, one
// naming for every program so the pictures of a profile sort together.
std::string PicturePath(const std::string& program, const std::string& dialog, const ScreenProfile& profile);

// Takes a picture of a window with its children and writes it to
// PicturePath(program, dialog, profile). Returns the path, or "" on failure.
std::string WriteWindowPicture(HWND hwnd, const std::string& program, const std::string& dialog,
                               const ScreenProfile& profile);

// Whether a picture matches the stored reference within `tolerance` per
// colour channel, allowing up to `max_differing` pixels beyond it. On a
// mismatch (or a missing reference) the actual picture is written to
// <build>/pictures/mismatch/<name>.png and `*report` says why.
bool MatchesReference(const Picture& actual, const std::string& reference_png, const std::string& name, int tolerance,
                      size_t max_differing, std::string* report);

// Texts drawn over a picture's lines while the watch lives: each run of text
// (on any surface, off-screen ones included) whose strokes fall where the
// ground shows sharp contrast, such as a picture's stroke or another text,
// is noted with the place it was drawn. One watch at a time.
class TextOverPictureWatch {
public:
    TextOverPictureWatch();
    ~TextOverPictureWatch();
    TextOverPictureWatch(const TextOverPictureWatch&) = delete;
    TextOverPictureWatch& operator=(const TextOverPictureWatch&) = delete;
    // One line per run noted so far; empty when every text lies on plain ground.
    std::vector<std::string> Noted() const;
    // Forgets what was noted so far.
    void Clear();
};

}  // namespace host_testing
