// Test hooks of the drawing service: live object counts for leak checks,
// pictures of windows written under the build folder and compared with
// stored reference pictures.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "gdi/gdi_services.h"

namespace host_testing {

// Live drawing objects per kind (OBJ_*, host::kGdiIcon, host::kGdiImageList).
using GdiCounts = std::map<UINT, size_t>;
GdiCounts CountGdiObjects();
// "bitmap +2, dc +1" for what `after` has more (or less) of than `before`.
std::string DescribeGdiChange(const GdiCounts& before, const GdiCounts& after);

// The build folder's pictures folder, <build>/pictures.
std::string PictureRoot();

// Takes a picture of a window with its children and writes it to
// <build>/pictures/<program>/<dialog>-<profile>.png. Returns the path, or ""
// on failure.
std::string WriteWindowPicture(HWND hwnd, const std::string& program, const std::string& dialog,
                               const std::string& profile);

// Whether a picture matches the stored reference within `tolerance` per
// colour channel, allowing up to `max_differing` pixels beyond it. On a
// mismatch (or a missing reference) the actual picture is written to
// <build>/pictures/mismatch/<name>.png and `*report` says why.
bool MatchesReference(const host::Picture& actual, const std::string& reference_png, const std::string& name,
                      int tolerance, size_t max_differing, std::string* report);

}  // namespace host_testing
