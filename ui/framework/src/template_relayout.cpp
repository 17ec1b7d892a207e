#include "template_relayout.h"

#include <vector>

#include "app_state.h"
#include "dialog_template_reader.h"
#include "nrvnapp.h"

namespace nrvn {
namespace {

constexpr WORD kButtonClass = 0x80;
constexpr WORD kStaticClass = 0x82;
constexpr WORD kListBoxClass = 0x83;
constexpr WORD kComboBoxClass = 0x85;
constexpr DWORD kBitmapBits = 0xE;  // bits 1 to 3: a bitmap static (SS_BITMAP)

// The bitmaps this build gave controls, freed with their dialog: a control
// does not free an image it was given.
struct GivenBitmap {
    HWND control;
    UINT message;
    HBITMAP bitmap;
};
std::vector<GivenBitmap> g_given;

void RememberGiven(HWND control, UINT message, HBITMAP bitmap) {
    for (GivenBitmap& given : g_given) {
        if (given.control == control) {
            given = GivenBitmap{control, message, bitmap};
            return;
        }
    }
    g_given.push_back(GivenBitmap{control, message, bitmap});
}

struct Relayout {
    HWND dialog;
    HDWP positions;
    std::vector<std::pair<WORD, int>> seen;  // items per id so far
};

// The control of the template's item: the n-th child with the item's id for
// the n-th item with it, so that items sharing an id (the labels' -1) each
// find their own control, in the order the dialog made them.
HWND ControlOf(Relayout* relayout, WORD id) {
    int wanted = 0;
    for (auto& [seen_id, count] : relayout->seen) {
        if (seen_id == id) wanted = count++;
    }
    if (wanted == 0) relayout->seen.emplace_back(id, 1);
    for (HWND child = GetWindow(relayout->dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (static_cast<WORD>(GetDlgCtrlID(child)) == id && wanted-- == 0) return child;
    }
    return nullptr;
}

bool IsBitmapControl(const TemplateItem& item) {
    const WORD kind = item.window_class.ordinal;
    return item.window_class.is_ordinal && (kind == kButtonClass || kind == kStaticClass) && item.title.is_ordinal &&
           (item.style & kBitmapBits) == kBitmapBits;
}

// The control's bitmap for a screen above 96 dots per inch: the
// high-resolution one its user data names, else its own at twice the size.
HBITMAP HighResolutionBitmap(HWND control, WORD own_id) {
    HINSTANCE resources = ResourceInstance();
    auto high_id = static_cast<DWORD>(GetWindowLongW(control, GWL_USERDATA));
    if (high_id != 0) {
        if (HBITMAP high = LoadBitmapW(resources, MAKEINTRESOURCEW(high_id))) return high;
    }
    HBITMAP own = LoadBitmapW(resources, MAKEINTRESOURCEW(own_id));
    if (own == nullptr) return nullptr;
    BITMAP info{};
    GetObjectW(own, sizeof(info), &info);
    HBITMAP doubled = own;
    if (!StretchBitmapTiles(own, &doubled, info.bmWidth * 2, info.bmHeight * 2, 1, 1)) return own;
    if (doubled != own) DeleteObject(own);
    return doubled;
}

// Gives a bitmap control its picture for this screen; the new size of the
// control (its bitmap's), or false when it keeps its own.
bool SetBitmapFor(HWND control, const TemplateItem& item, SIZE* size) {
    HBITMAP bitmap = HighResolutionBitmap(control, item.title.ordinal);
    if (bitmap == nullptr) return false;
    UINT message = item.window_class.ordinal == kButtonClass ? BM_SETIMAGE : STM_SETIMAGE;
    auto previous =
        reinterpret_cast<HGDIOBJ>(SendMessageW(control, message, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (previous != nullptr && previous != bitmap) DeleteObject(previous);
    RememberGiven(control, message, bitmap);
    BITMAP info{};
    GetObjectW(bitmap, sizeof(info), &info);
    *size = SIZE{info.bmWidth, info.bmHeight};
    return true;
}

void PlaceItem(const TemplateItem& item, void* context) {
    auto* relayout = static_cast<Relayout*>(context);
    HWND control = ControlOf(relayout, item.id);
    if (control == nullptr || relayout->positions == nullptr) return;
    RECT rect{item.x, item.y, item.x + item.cx, item.y + item.cy};
    if (!MapDialogRect(relayout->dialog, &rect)) return;
    SIZE size{rect.right - rect.left, rect.bottom - rect.top};
    if (item.window_class.is_ordinal) {
        switch (item.window_class.ordinal) {
            case kStaticClass:
                SetWindowLongW(control, GWL_STYLE, static_cast<LONG>(item.style));
                SetWindowLongW(control, GWL_EXSTYLE, static_cast<LONG>(item.ex_style));
                break;
            case kListBoxClass:
                SendMessageW(control, LB_SETCURSEL, SendMessageW(control, LB_GETCURSEL, 0, 0), 0);
                break;
            case kComboBoxClass:
                SendMessageW(control, CB_SETCURSEL, SendMessageW(control, CB_GETCURSEL, 0, 0), 0);
                break;
            default:
                break;
        }
    }
    // The control sized to its bitmap keeps that size: the deferred move
    // below would otherwise put the template's size back.
    if (IsBitmapControl(item) && GetLogPixelsX() > 96) SetBitmapFor(control, item, &size);
    relayout->positions =
        DeferWindowPos(relayout->positions, control, nullptr, rect.left, rect.top, size.cx, size.cy, SWP_NOZORDER);
}

}  // namespace

void ReleaseGivenBitmaps(HWND dialog) {
    for (auto it = g_given.begin(); it != g_given.end();) {
        if (GetParent(it->control) != dialog) {
            ++it;
            continue;
        }
        SendMessageW(it->control, it->message, IMAGE_BITMAP, 0);
        DeleteObject(it->bitmap);
        it = g_given.erase(it);
    }
}

void RelayoutFromTemplate(HWND dialog, LPCWSTR name) {
    HINSTANCE resources = ResourceInstance();
    HRSRC found = FindResourceW(resources, name, RT_DIALOG);
    if (found == nullptr) return;
    HGLOBAL loaded = LoadResource(resources, found);
    const auto* bytes = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const size_t size = SizeofResource(resources, found);
    int count = DialogTemplateItemCount(bytes, size);
    if (count < 0) return;
    Relayout relayout{dialog, BeginDeferWindowPos(count), {}};
    ReadDialogTemplateItems(bytes, size, PlaceItem, &relayout);
    if (relayout.positions != nullptr) EndDeferWindowPos(relayout.positions);
}

}  // namespace nrvn
