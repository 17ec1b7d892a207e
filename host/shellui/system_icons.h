// The shell's system image lists: the icons SHGetFileInfo gives files and
// folders, drawn by the shell itself at the screen's icon sizes.
#pragma once

#include <windows.h>

namespace host::shellui {

// Indexes in the system image lists.
enum SystemIcon : int {
    kFolderIcon = 0,
    kOpenFolderIcon = 1,
    kFileIcon = 2,
    kApplicationIcon = 3,
    kTextIcon = 4,
    kVCardIcon = 5,
    kVCalendarIcon = 6,
    kSoundIcon = 7,
    kImageIcon = 8,
    kHtmlIcon = 9,
    kSetupIcon = 10,
};
inline constexpr int kSystemIconCount = 11;

// The colour left around the icons' shapes, where their masks are clear.
inline constexpr COLORREF kIconMaskColor = RGB(255, 0, 255);

// Draws icon `index` in a square of `size` pixels at (x, 0) of `dc`, on a
// background already filled with kIconMaskColor.
void DrawSystemIcon(HDC dc, int x, int size, int index);

// The system image list of small (SM_CXSMICON) or large (SM_CXICON) icons
// at the screen's current icon sizes: made once per size on first use, the
// same from every thread, never destroyed. Null when it cannot be made.
HIMAGELIST SystemImageList(bool small);

}  // namespace host::shellui
