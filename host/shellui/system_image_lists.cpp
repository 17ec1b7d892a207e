// The system image lists: one pair per icon size the screen has had, made
// on first use and kept for the process, as programs never destroy them
// (list views share them with LVS_SHAREIMAGELISTS).
#include <commctrl.h>

#include <map>
#include <mutex>

#include "gdi/gdi_services.h"
#include "shellui/system_icons.h"

namespace host::shellui {
namespace {

// Every icon side by side on a strip of the mask colour; null when the
// strip cannot be drawn.
HBITMAP DrawStrip(int size) {
    HBITMAP strip = CreateBitmap(size * kSystemIconCount, size, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    if (strip == nullptr || dc == nullptr) {
        if (dc != nullptr) DeleteDC(dc);
        if (strip != nullptr) DeleteObject(strip);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, strip);
    const RECT all{0, 0, size * kSystemIconCount, size};
    HBRUSH background = CreateSolidBrush(kIconMaskColor);
    FillRect(dc, &all, background);
    DeleteObject(background);
    for (int i = 0; i < kSystemIconCount; ++i) DrawSystemIcon(dc, i * size, size, i);
    SelectObject(dc, old);
    DeleteDC(dc);
    return strip;
}

HIMAGELIST MakeList(int size) {
    HBITMAP strip = DrawStrip(size);
    if (strip == nullptr) return nullptr;
    HIMAGELIST list = host::MakeLastingImageList(size, size, ILC_COLOR32 | ILC_MASK);
    if (list != nullptr) ImageList_AddMasked(list, strip, kIconMaskColor);
    DeleteObject(strip);
    return list;
}

struct Lists {
    std::mutex lock;
    std::map<int, HIMAGELIST> by_size;
};

Lists& TheLists() {
    static Lists* lists = new Lists;  // lives for the process, as the lists do
    return *lists;
}

}  // namespace

HIMAGELIST SystemImageList(bool small) {
    const int size = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    Lists& lists = TheLists();
    std::lock_guard<std::mutex> hold(lists.lock);
    HIMAGELIST& list = lists.by_size[size];
    if (list == nullptr) list = MakeList(size);
    return list;
}

}  // namespace host::shellui
