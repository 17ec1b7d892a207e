/*
 * Looks over a live dialog for controls and texts that do not show whole, and returns each finding
 * as a line of text. ShownClientRect gives the visible part of the window in screen coordinates;
 * the collectors compare each visible child's rectangle with it and narrow it on the way into a
 * child dialog. A window with WS_VSCROLL is scrolled by messages while it is looked at, then sent
 * back to its earlier position. The text checks measure against the control's own client area
 * instead, so scrolling does not matter to them. LayoutFaults joins these results but leaves out
 * ControlsCutAtTheFoot, which has to be called by itself.
 */
#include "host_testing/dialog_layout.h"

#include <aygshell.h>

#include <cctype>

#include "host_testing/dialog_driver.h"
#include "host_testing/text.h"
#include "window_class.h"

namespace host_testing {
namespace {

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The top of the first visible menu bar on the way up from `window`.
bool MenuBarTop(HWND window, LONG* top) {
    for (HWND w = window; w != nullptr;) {
        HWND bar = SHFindMenuBar(w);
        if (bar != nullptr && IsWindowVisible(bar)) {
            RECT r{};
            GetWindowRect(bar, &r);
            *top = r.top;
            return true;
        }
        HWND up = GetParent(w);
        // GetParent gives null for a top-level window without WS_POPUP even when it has an owner,
        // so the owner is asked for separately; the climb ends when there is neither.
        w = up != nullptr ? up : GetWindow(w, GW_OWNER);
    }
    return false;
}

std::string ClassOf(HWND hwnd) { return LowerClassName(hwnd); }

// The text's extent in the control's own font: wrapped at `width` when
// `wrap`, else on one line.
SIZE TextExtent(HWND control, const std::u16string& text, int width, bool wrap, UINT prefix) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    // With DT_CALCRECT nothing is drawn: DrawTextW only resizes this rectangle. The width given
    // matters when wrapping, where it sets the line breaks; on one line the right edge moves to
    // fit the text.
    RECT rect{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), -1, &rect, DT_CALCRECT | prefix | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
    // The control's font must be out of the DC before the DC is released, and the font stays the
    // control's to delete.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Why the text of `control` does not show whole, or empty when it does.
std::string CutText(HWND control) {
    const std::u16string text = ControlText(control);
    if (text.empty()) return {};
    RECT client{};
    GetClientRect(control, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    const std::string kind = ClassOf(control);
    if (kind == "static") {
        const DWORD type = style & SS_TYPEMASK;
        // Only these three types wrap their text at the control's width as the measurement does;
        // icons, frames, SS_LEFTNOWORDWRAP and the rest are passed over.
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) return {};
        const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        // Wrapped text is judged by height alone: text that wraps to 39 pixels in a control 26
        // high gives "39 pixels of text in 26".
        const SIZE need = TextExtent(control, text, client.right, true, prefix);
        if (need.cy <= client.bottom) return {};
        return std::to_string(need.cy) + " pixels of text in " + std::to_string(client.bottom);
    }
    if (kind == "button") {
        const DWORD type = style & BS_TYPEMASK;
        const bool mark = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                          type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
        // Only single-line check boxes and radio buttons are measured; push buttons, group boxes
        // and multi-line buttons count as having no fault.
        if (!mark || (style & BS_MULTILINE)) return {};
        HDC dc = GetDC(control);
        // Scaled from 96 dpi with integer division: 17 pixels at 96 dpi, 34 at 192. With 17 for
        // the mark, a text 60 wide needs 77 and is reported in a client area 70 wide.
        const int box = (13 + 4) * GetDeviceCaps(dc, LOGPIXELSX) / 96;  // the mark and the gap after it
        ReleaseDC(control, dc);
        const SIZE need = TextExtent(control, text, client.right, false, 0);
        if (box + need.cx <= client.right) return {};
        return std::to_string(box + need.cx) + " pixels wide in " + std::to_string(client.right);
    }
    return {};
}

// A dialog inside the window (a page of a sheet or a wizard): its controls
// are looked at as the window's own.
bool IsChildDialog(HWND hwnd) {
    const std::string kind = ClassOf(hwnd);
    return kind == "dialog" || kind == "#32770";
}

std::string Describe(HWND control) {
    return "control " + std::to_string(GetDlgCtrlID(control)) + " \"" + Narrow(ControlText(control)) + "\"";
}

bool HasOwnScrollBar(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0; }

void CollectOutOfSight(HWND parent, const RECT& shown, std::vector<std::string>* out);

// `why` for each visible control of `window` that lies outside `shown` and
// that `fails` picks out by its rectangle.
template <typename Fails>
void CollectOutside(HWND window, const RECT& shown, const char* why, Fails fails, std::vector<std::string>* out) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT rect{}, inside{};
        GetWindowRect(child, &rect);
        // An empty rectangle has an empty intersection, which would not equal a rectangle placed
        // away from the origin, so a control of no size would be reported.
        if (IsRectEmpty(&rect)) continue;
        IntersectRect(&inside, &rect, &shown);
        if (!EqualRect(&inside, &rect) && fails(rect))
            out->push_back(Describe(child) + " at " + RectText(rect) + " outside " + RectText(shown) + why);
    }
}

// A window that scrolls with a bar of its own: looked at scrolled to its top
// (nothing may stick out above or to a side) and to its bottom (nothing may
// stick out below); the bar is put back where it was.
void CollectOutOfReach(HWND window, const RECT& shown, std::vector<std::string>* out) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    // When the bar gives no position, the window is put back to 0 at the end.
    const int was = GetScrollInfo(window, SB_VERT, &info) ? info.nPos : 0;
    SendMessageW(window, WM_VSCROLL, SB_TOP, 0);
    // A control below the foot passes here because scrolling can still bring it up. With 26 to 294
    // shown, one at 500-520 passes now; if the window then scrolls by 230 it sits at 270-290 and
    // passes the second look too.
    CollectOutside(
        window, shown, " (scrolled to the top)",
        [&](const RECT& r) { return r.top < shown.top || r.left < shown.left || r.right > shown.right; }, out);
    SendMessageW(window, WM_VSCROLL, SB_BOTTOM, 0);
    CollectOutside(
        window, shown, " (scrolled to the bottom)", [&](const RECT& r) { return r.bottom > shown.bottom; }, out);
    SendMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, was), 0);
}

void CollectOutOfSight(HWND parent, const RECT& shown, std::vector<std::string>* out) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT rect{}, inside{};
        GetWindowRect(child, &rect);
        if (IsRectEmpty(&rect)) continue;  // a control of no size shows nothing
        IntersectRect(&inside, &rect, &shown);
        // A child dialog is not reported for its own rectangle, even when that reaches outside;
        // only the controls in it count.
        if (IsChildDialog(child)) {
            RECT client{};
            GetClientRect(child, &client);
            // A RECT is two POINTs, so both corners are turned into screen coordinates in one
            // call, to match what GetWindowRect gives.
            MapWindowPoints(child, nullptr, reinterpret_cast<POINT*>(&client), 2);
            RECT inner{};
            // Cutting the page's client area by what its parent shows means a control must be
            // visible through every level above it, not just within its own page.
            IntersectRect(&inner, &client, &shown);
            if (HasOwnScrollBar(child)) {
                CollectOutOfReach(child, inner, out);
            } else {
                CollectOutOfSight(child, inner, out);
            }
            continue;
        }
        if (!EqualRect(&inside, &rect))
            out->push_back(Describe(child) + " at " + RectText(rect) + " outside " + RectText(shown));
    }
}

}  // namespace

// What can be seen of the client area, in screen coordinates: cut first to the screen, then at the
// top of a menu bar found on the window or on a parent or owner.
RECT ShownClientRect(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT shown{};
    IntersectRect(&shown, &client, &screen);
    LONG bar_top = 0;
    // With 26 to 320 shown and a bar at 294, the bottom becomes 294. A bar above the shown top
    // gives an empty rectangle rather than an inverted one, and then each visible control that has
    // a size counts as out of sight.
    if (MenuBarTop(window, &bar_top) && bar_top < shown.bottom)
        shown.bottom = bar_top > shown.top ? bar_top : shown.top;
    return shown;
}

std::vector<std::string> ControlsOutOfSight(HWND window) {
    std::vector<std::string> out;
    if (HasOwnScrollBar(window)) {
        CollectOutOfReach(window, ShownClientRect(window), &out);
    } else {
        CollectOutOfSight(window, ShownClientRect(window), &out);
    }
    return out;
}

// Finds controls that straddle the lower edge while the window is scrolled to its top. A window
// without its own scroll bar gives an empty list, since ControlsOutOfSight already reports such
// controls there.
std::vector<std::string> ControlsCutAtTheFoot(HWND window) {
    std::vector<std::string> out;
    if (!HasOwnScrollBar(window)) return out;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    const int was = GetScrollInfo(window, SB_VERT, &info) ? info.nPos : 0;
    SendMessageW(window, WM_VSCROLL, SB_TOP, 0);
    const RECT shown = ShownClientRect(window);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT rect{};
        GetWindowRect(child, &rect);
        // Both comparisons are strict: with the foot at 294, a control at 285-305 is reported,
        // while one ending at 294 or starting there is not.
        if (rect.top < shown.bottom && rect.bottom > shown.bottom)
            out.push_back(Describe(child) + " at " + RectText(rect) + " cut by the foot of " + RectText(shown));
    }
    // Sent after the loop, because the rectangles above hold only while the window stays at its
    // top.
    SendMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, was), 0);
    return out;
}

std::vector<std::string> TextsCutOff(HWND window) {
    std::vector<std::string> out;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        if (IsChildDialog(child)) {
            // Lines from a nested page join the list as they are, with nothing to say which page
            // they came from.
            for (std::string& line : TextsCutOff(child)) out.push_back(std::move(line));
            continue;
        }
        const std::string why = CutText(child);
        if (!why.empty()) out.push_back(Describe(child) + ": " + why);
    }
    return out;
}

// Lines come in a fixed order: controls out of sight, then cut texts, then what ListFaults gives.
// An empty result means that none of the three had anything to report.
std::vector<std::string> LayoutFaults(HWND window) {
    std::vector<std::string> out = ControlsOutOfSight(window);
    for (std::string& line : TextsCutOff(window)) out.push_back(std::move(line));
    for (std::string& line : ListFaults(window)) out.push_back(std::move(line));
    return out;
}

}  // namespace host_testing
